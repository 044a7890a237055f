/*
 * Tests for building tile icons for a column of program slots, run against a fresh temporary
 * program folder for each test. Column fills a TileColumn with programs, captions and pictures and
 * keeps the tile widgets it creates until cleanup. The tests drive the width probe, the per-tile
 * icon step, the unlaunchable mark and the bitmap name rule, and check the scratch files icn.ico
 * and icn.bmp that those steps leave in the program folder. A shell icon source swapped in through
 * SetShellIconSource stands in for the desktop's icons, and cleanup resets it. ReadOnlyDir
 * supplies a folder where no scratch file can be written.
 */
#include "tiles/icons.h"
#include "tiles/tilewidgets.h"

#include "util/fileutil.h"

#include <QDir>
#include <QFile>
#include <QIcon>
#include <QTemporaryDir>
#include <QtTest>

#ifndef Q_OS_WIN
#include <sys/mount.h>
#include <unistd.h>
#endif

using namespace kovalt;

namespace {
// The default bytes make a small program file. A failed open records the failure and returns from
// this helper only, so the calling test goes on.
void Touch(const QString& path, const QByteArray& bytes = "MZ") {
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    file.write(bytes);
}

// Builds a square fake shell icon of one colour.
QImage Square(int side, QColor color) {
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(color);
    return image;
}

// Adds a trailing native separator so callers can append file names directly, e.g. "/tmp/x"
// becomes "/tmp/x/".
QString WithSeparator(const QString& dir) {
    return QDir::toNativeSeparators(dir) + QDir::separator();
}

// A folder nobody may write to, root included: a read-only tmpfs for root, no write bits
// otherwise, and where mounting is not allowed a procfs folder, which takes no new files.
class ReadOnlyDir {
public:
    // The stale icon is always written while the folder still takes files, and only then is the
    // folder made read-only. If no read-only folder with a file can be made, a fallback folder
    // with no stale icon is used instead.
    explicit ReadOnlyDir(const QString& base, const QByteArray& staleIcon) {
        m_path = base + "/ro";
        QDir().mkpath(m_path);
#ifndef Q_OS_WIN
        // Root ignores permission bits, so for root only a read-only mount or procfs refuses new
        // files.
        if (geteuid() == 0) {
            if (::mount("kovalt-ro", m_path.toLocal8Bit().constData(), "tmpfs", 0, "size=1m") == 0) {
                m_mountPoint = m_path;
                // Written before the remount, while the tmpfs still accepts files.
                Touch(m_path + "/icn.ico", staleIcon);
                if (::mount(nullptr, m_path.toLocal8Bit().constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0)
                    return;
            }
            // Reached when either mount fails. A tmpfs that did mount stays in m_mountPoint, so
            // the destructor still detaches it.
            m_path = "/proc/self";
            // /proc/self holds no icn.ico, so the test must not expect the stale file here.
            m_staleIcon = false;
            return;
        }
#else
        // Windows ignores a folder's read-only attribute; under Wine the Linux /proc/self (drive Z:)
        // is a folder that refuses every new file, whoever asks.
        if (QFileInfo(QStringLiteral("Z:/proc/self")).isDir()) {
            m_path = QStringLiteral("Z:/proc/self");
            m_staleIcon = false;
            return;
        }
#endif
        // Without root the stale icon is written first, and then the owner's write bit is removed.
        Touch(m_path + "/icn.ico", staleIcon);
        QFile::setPermissions(m_path, QFile::ReadOwner | QFile::ExeOwner);
    }
    // Detaches the tmpfs lazily and gives the owner write access again, so QTemporaryDir can
    // delete the folder. Procfs paths are left untouched.
    ~ReadOnlyDir() {
#ifndef Q_OS_WIN
        if (!m_mountPoint.isEmpty()) ::umount2(m_mountPoint.toLocal8Bit().constData(), MNT_DETACH);
#endif
        if (!m_path.contains("/proc/self"))
            QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QString Path() const {
        return m_path;
    }
    bool HasStaleIcon() const {
        return m_staleIcon;
    }

private:
    QString m_path;
    QString m_mountPoint;
    // Stays true unless a fallback folder without the planted icon replaces the folder.
    bool m_staleIcon = true;
};

// Owns the caption and picture widgets that a slot's controls point at; Column allocates them and
// cleanup deletes them.
struct Tile {
    TileCaption caption;
    TileImage image;
};
} // namespace

class TestIcons : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_tmp;
    QString m_dir;
    // Tiles created by Column during the current test; cleanup deletes them all.
    QList<Tile*> m_tiles;

    // Slots 1 to n with programs p1.exe ... in the program directory, captions and pictures.
    TileColumn Column(int n, const QString& missing = QString()) {
        TileColumn list;
        for (int j = 1; j <= n; ++j) {
            const QString program = QStringLiteral("p%1.exe").arg(j);
            // The program named by missing is never created, so that slot exercises an absent
            // program.
            if (program != missing) Touch(m_dir + program);
            // The command is the program path followed by a quoted argument tail, e.g. for j = 2:
            // m_dir + p2.exe" "-x. Tests check that this exact string survives the icon steps.
            list.data[j].command = m_dir + program + "\" \"-x";
            list.data[j].name = QStringLiteral("Modul %1").arg(j);
            list.data[j].description = QStringLiteral("Popis %1").arg(j);
            // Allocated on the heap so the pointers stored in list.controls stay valid after the
            // list is returned by value.
            auto* tile = new Tile;
            m_tiles << tile;
            tile->caption.setText(list.data[j].description);
            tile->caption.setToolTip(list.data[j].description);
            list.controls[j].caption = &tile->caption;
            list.controls[j].image = &tile->image;
        }
        // Slots are used from 1 to n; Count is set once they are filled.
        list.data.view.Count = n;
        return list;
    }

private slots:
    // Removing and recreating the temporary folder gives each test an empty program folder, so
    // scratch files from an earlier test cannot affect the next one.
    void init() {
        QVERIFY(m_tmp.isValid());
        QDir dir(m_tmp.path());
        dir.removeRecursively();
        QDir().mkpath(m_tmp.path());
        m_dir = WithSeparator(m_tmp.path());
    }

    // The one mark: the tile shows it and the slot gives no command for this run; the list keeps it.
    void markUnlaunchable_marksTheTileAndDisablesTheSlot() {
        TileColumn list = Column(3);
        for (int j = 1; j <= 3; ++j)
            list.data[j].keptCommand = list.data[j].command;
        // Slot 3 has no caption (its tile was released): the slot is still disabled.
        list.controls[3].caption = nullptr;
        // Marking slots 2 and 3 must clear only their commands and change only slot 2's caption;
        // names, descriptions and keptCommand stay, and slot 1 is untouched.
        MarkUnlaunchable(list, 2);
        MarkUnlaunchable(list, 3);
        QCOMPARE(list.controls[2].caption->text(), QStringLiteral("NELZE SPUSTIT"));
        QCOMPARE(list.controls[2].caption->toolTip(), QString());
        for (int j : {2, 3}) {
            QCOMPARE(list.data[j].command, QString());
            QVERIFY(list.data[j].keptCommand.startsWith(m_dir + QStringLiteral("p%1.exe").arg(j)));
            QCOMPARE(list.data[j].name, QStringLiteral("Modul %1").arg(j));
            QCOMPARE(list.data[j].description, QStringLiteral("Popis %1").arg(j));
        }
        QCOMPARE(list.controls[1].caption->text(), QStringLiteral("Popis 1"));
        QCOMPARE(list.data[1].command, list.data[1].keptCommand);
    }
    // Resetting the icon source sends later tests back to the platform's own icons.
    void cleanup() {
        SetShellIconSource({});
        qDeleteAll(m_tiles);
        m_tiles.clear();
    }

    // Only the file name changes: every .ico in it, in any letter case, becomes .bmp, while .ico
    // in folder names stays as it is.
    void bitmapFileFor_data() {
        QTest::addColumn<QString>("iconame");
        QTest::addColumn<QString>("bitmap");
        QTest::newRow("program dir") << "/opt/k/icn.ico"
                                     << "/opt/k/icn.bmp";
        QTest::newRow("directory holding .ico untouched") << "/opt/x.icons/icn.ico"
                                                          << "/opt/x.icons/icn.bmp";
        QTest::newRow("Windows separators, any case") << "C:\\a.ICO\\ICN.ICO"
                                                      << "C:\\a.ICO\\ICN.bmp";
        QTest::newRow("every occurrence in the name") << "/k/a.ico.ico"
                                                      << "/k/a.bmp.bmp";
    }
    void bitmapFileFor() {
        QFETCH(QString, iconame);
        QFETCH(QString, bitmap);
        QCOMPARE(BitmapFileFor(iconame), bitmap);
    }

    // With no icon source set, the platform icon is used. The probe leaves both scratch files
    // behind, and each tile step then removes icn.ico and leaves a bitmap of side w.
    void desktopIcon_is32AndPassesThroughTemporaryFiles() {
        TileColumn list = Column(2);
        const int w = FirstIconWidth(list.data, m_dir);
#ifndef Q_OS_WIN
        QCOMPARE(w, 32);
#else
        QVERIFY(w > 0);
#endif
        QVERIFY(QFile::exists(m_dir + "icn.ico"));
        QVERIFY(QFile::exists(m_dir + "icn.bmp"));
        for (int j = 1; j <= 2; ++j) {
            QVERIFY(SetTileIcon(list, j, m_dir));
            QCOMPARE(list.controls[j].image->Picture().size(), QSize(w, w));
            QCOMPARE(list.data[j].command, m_dir + QStringLiteral("p%1.exe\" \"-x").arg(j));
            QCOMPARE(list.controls[j].caption->text(), list.data[j].description);
        }
        QVERIFY(!QFile::exists(m_dir + "icn.ico"));
        QCOMPARE(QImage(m_dir + "icn.bmp", "bmp").size(), QSize(w, w));
    }

    // Even when every slot shares one command and a build cache is alive, each tile step must
    // still delete a stale icn.ico and rewrite icn.bmp, and each slot gets the same picture.
    void buildCache_stillPassesEveryTileThroughTheFiles() {
        // Every tile starts the same program, as in most columns.
        TileColumn list = Column(3);
        for (int j = 2; j <= 3; ++j)
            list.data[j].command = list.data[1].command;
        const IconBuildCache cache;
        const int w = FirstIconWidth(list.data, m_dir);
        QVERIFY(w > 0);
        QVERIFY(SetTileIcon(list, 1, m_dir));
        for (int j = 2; j <= 3; ++j) {
            // A stale icon file must go and the bitmap come back for this tile too.
            QVERIFY(QFile::remove(m_dir + "icn.bmp"));
            Touch(m_dir + "icn.ico", "stale");
            QVERIFY(SetTileIcon(list, j, m_dir));
            QVERIFY(!QFile::exists(m_dir + "icn.ico"));
            QCOMPARE(QImage(m_dir + "icn.bmp", "bmp").size(), QSize(w, w));
            QCOMPARE(list.controls[j].image->Picture(), list.controls[1].image->Picture());
        }
        // A longer old bitmap is cut to the new one's length.
        {
            QFile bmp(m_dir + "icn.bmp");
            QVERIFY(bmp.open(QIODevice::Append));
            bmp.write(QByteArray(5000, 'x'));
        }
        // The bitmap is padded with 5000 bytes, e.g. an N-byte file becomes N + 5000; rewriting
        // must truncate it back to N.
        const qint64 before = QFileInfo(m_dir + "icn.bmp").size();
        QVERIFY(SetTileIcon(list, 1, m_dir));
        QCOMPARE(QFileInfo(m_dir + "icn.bmp").size(), before - 5000);
        QCOMPARE(QImage(m_dir + "icn.bmp", "bmp").size(), QSize(w, w));
    }

    // Rows read per slot: "-,48,16" gives slot 1 no icon and slots 2 and 3 sides 48 and 16. The
    // width is the first icon found, 48, and the launchable string is NYY. With "x", p1.exe is not
    // created at all.
    void widthAndUnlaunchableTiles_data() {
        QTest::addColumn<QString>("icons"); // per slot: icon side, "-" no icon, "x" program missing
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("launchable");
        QTest::newRow("first without icon, second with") << "-,48,16" << 48 << "NYY";
        QTest::newRow("first program missing") << "x,24" << 24 << "NY";
        QTest::newRow("no icon at all") << "-,-" << 0 << "NN";
        QTest::newRow("every icon") << "16,16" << 16 << "YY";
    }
    void widthAndUnlaunchableTiles() {
        QFETCH(QString, icons);
        QFETCH(int, width);
        QFETCH(QString, launchable);
        const QStringList sides = icons.split(u',');
        QString missing;
        for (int j = 1; j <= sides.size(); ++j) {
            // An "x" entry leaves that slot's program uncreated.
            if (sides[j - 1] == "x") missing = QStringLiteral("p%1.exe").arg(j);
        }
        TileColumn list = Column(int(sides.size()), missing);
        // The fake source takes the slot from the file name: p3.exe gives base name p3, then "3",
        // then 3. The side comes from sides[2]; "-" and "x" fail toInt and yield no icon.
        SetShellIconSource([sides](const QString& path) -> std::optional<ShellIcon> {
            const int j = QFileInfo(path).completeBaseName().mid(1).toInt();
            bool ok = false;
            const int side = sides.value(j - 1).toInt(&ok);
            if (!ok) return std::nullopt;
            return ShellIcon{Square(side, Qt::blue), {}};
        });
        // The width is read back from the bitmap file.
        QCOMPARE(FirstIconWidth(list.data, m_dir), width);
        for (int j = 1; j <= sides.size(); ++j) {
            const QString command = list.data[j].command;
            // The j-th letter of the launchable column, Y or N, is what SetTileIcon must return
            // for slot j.
            const bool yes = launchable[j - 1] == u'Y';
            QCOMPARE(SetTileIcon(list, j, m_dir), yes);
            QCOMPARE(list.data[j].name, QStringLiteral("Modul %1").arg(j));
            QCOMPARE(list.data[j].description, QStringLiteral("Popis %1").arg(j));
            if (yes) {
                QCOMPARE(list.data[j].command, command);
                QCOMPARE(list.controls[j].caption->text(), list.data[j].description);
                QCOMPARE(list.controls[j].caption->toolTip(), list.data[j].description);
                QVERIFY(!list.controls[j].image->Picture().isNull());
            } else {
                QCOMPARE(list.controls[j].caption->text(), QStringLiteral("NELZE SPUSTIT"));
                QCOMPARE(list.controls[j].caption->toolTip(), QString());
                QCOMPARE(list.data[j].command, QString());
                QVERIFY(list.controls[j].image->Picture().isNull());
            }
        }
        // The icon file never survives. The bitmap exists only when some slot had an icon, that is
        // when width is above 0.
        QVERIFY(!QFile::exists(m_dir + "icn.ico"));
        QCOMPARE(QFile::exists(m_dir + "icn.bmp"), width > 0);
    }

    // Scratch files planted before the cleanup object is created must be removed by it at scope
    // end too, along with the ones this build writes.
    void scratchFiles_goneWhenTheBuildEnds() {
        // Left by an earlier start, as every start used to leave its bitmap.
        Touch(m_dir + "icn.bmp", "old");
        Touch(m_dir + "icn.ico", "old");
        {
            // Declared first in the block, so it is destroyed last, after the column and its
            // build.
            const IconScratchCleanup scratch(m_dir);
            TileColumn list = Column(2);
            const int w = FirstIconWidth(list.data, m_dir);
            QVERIFY(w > 0);
            for (int j = 1; j <= 2; ++j)
                QVERIFY(SetTileIcon(list, j, m_dir));
        }
        QVERIFY(!QFile::exists(m_dir + "icn.ico"));
        QVERIFY(!QFile::exists(m_dir + "icn.bmp"));
        // Nothing else is left either: no temporary file of the writes.
        QCOMPARE(QDir(m_dir).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList({"p1.exe", "p2.exe"}));
    }

    // Links to the user's own files are planted under both scratch names. Both the width probe and
    // the tile step must replace a link rather than write through it: the targets keep their text
    // and neither name is a link afterwards.
    void scratchFiles_linkIsReplacedNotWrittenThrough() {
#ifdef Q_OS_WIN
        QSKIP("a symbolic link needs a privilege on Windows");
#else
        // Another user's links under the scratch names, pointing at files of the user's own.
        QTemporaryDir elsewhere;
        const QString bitmapVictim = elsewhere.filePath("notes.txt");
        const QString iconVictim = elsewhere.filePath("report.txt");
        Touch(bitmapVictim, "the user's notes");
        Touch(iconVictim, "the user's report");
        TileColumn list = Column(1);
        // The first round runs the probe and the second the tile step; the links are planted again
        // before each round.
        for (const bool probe : {true, false}) {
            QFile::remove(m_dir + "icn.bmp");
            QFile::remove(m_dir + "icn.ico");
            QVERIFY(QFile::link(bitmapVictim, m_dir + "icn.bmp"));
            QVERIFY(QFile::link(iconVictim, m_dir + "icn.ico"));
            if (probe)
                QCOMPARE(FirstIconWidth(list.data, m_dir), 32);
            else
                QVERIFY(SetTileIcon(list, 1, m_dir));
            for (const auto& [victim, text] : {std::pair{bitmapVictim, QByteArray("the user's notes")},
                                               std::pair{iconVictim, QByteArray("the user's report")}}) {
                QFile file(victim);
                QVERIFY(file.open(QIODevice::ReadOnly));
                QCOMPARE(file.readAll(), text);
            }
            QVERIFY(!QFileInfo(m_dir + "icn.bmp").isSymLink());
            QVERIFY(!QFileInfo(m_dir + "icn.ico").isSymLink());
        }
        QVERIFY(!list.controls[1].image->Picture().isNull());
#endif
    }

    void highRatio_widthStaysLogicalPictureHoldsEveryPixel_data() {
        QTest::addColumn<qreal>("ratio");
        QTest::newRow("100 %") << 1.0;
        QTest::newRow("150 %") << 1.5;
        QTest::newRow("200 %") << 2.0;
    }
    // The source returns images of qRound(32 * ratio) pixels, e.g. 1.5 gives 48 pixels at ratio
    // 1.5. The reported width must stay the logical 32, while the tile picture keeps all 48 pixels
    // and the ratio.
    void highRatio_widthStaysLogicalPictureHoldsEveryPixel() {
        QFETCH(qreal, ratio);
        const int pixels = qRound(32 * ratio);
        SetShellIconSource([ratio, pixels](const QString&) -> std::optional<ShellIcon> {
            QImage image = Square(pixels, Qt::blue);
            image.setDevicePixelRatio(ratio);
            return ShellIcon{image, {}};
        });
        TileColumn list = Column(1);
        QCOMPARE(FirstIconWidth(list.data, m_dir), 32);
        QVERIFY(SetTileIcon(list, 1, m_dir));
        const QImage picture = list.controls[1].image->Picture();
        QCOMPARE(picture.size(), QSize(pixels, pixels));
        QCOMPARE(picture.devicePixelRatio(), ratio);

        // The desktop's own icon is taken at the ratio too.
        const std::optional<ShellIcon> desktop = PlatformLargeIcon(m_dir + "p1.exe", ratio);
        // The platform icon taken at this ratio must also have a logical side of 32.
        QVERIFY(desktop);
        QCOMPARE(LogicalSide(desktop->icon), 32);
#ifndef Q_OS_WIN
        QCOMPARE(desktop->icon.size(), QSize(pixels, pixels));
        QCOMPARE(desktop->colour.size(), QSize(pixels, pixels));
#else
        // The shell's largest list short of the jumbo one holds 48-pixel icons at 96 dpi.
        QVERIFY2(desktop->icon.width() >= qMin(pixels, 48), qPrintable(QString::number(desktop->icon.width())));
#endif
    }

    // The theme settings are restored before any check, since a failing QVERIFY returns at once
    // and would otherwise leave later tests with no icon theme.
    void desktopWithoutIcons_existingProgramStillGetsOne() {
        // A desktop with no icon theme at all: no theme, no search path, no fallback.
        const QString theme = QIcon::themeName();
        const QStringList paths = QIcon::themeSearchPaths();
        const QStringList fallbackPaths = QIcon::fallbackSearchPaths();
        QIcon::setThemeSearchPaths({m_dir + "nowhere"});
        QIcon::setFallbackSearchPaths({});
        QIcon::setThemeName(QStringLiteral("nowhere"));
        TileColumn list = Column(1);
        const int w = FirstIconWidth(list.data, m_dir);
        const bool launchable = SetTileIcon(list, 1, m_dir);
        // A program that does not exist yields no platform icon, even though an existing one still
        // gets an icon.
        const std::optional<ShellIcon> missing = PlatformLargeIcon(m_dir + "missing.exe", 1.0);
        QIcon::setThemeSearchPaths(paths);
        QIcon::setFallbackSearchPaths(fallbackPaths);
        QIcon::setThemeName(theme);
        QVERIFY(w > 0);
        QVERIFY(launchable);
        QVERIFY(!list.controls[1].image->Picture().isNull());
        QVERIFY(!missing);
    }

    // The stale icon file must be deleted even though there is no program to take an icon from.
    void ikona_removesStaleIconFileEvenWithoutProgram() {
        Touch(m_dir + "icn.ico", "stale");
        const IconOutcome outcome = TakeProgramIcon(m_dir + "missing.exe", m_dir + "icn.ico");
        QVERIFY(!outcome.Taken());
        QVERIFY(!QFile::exists(m_dir + "icn.ico"));
    }

    // A red stale icon sits in a program folder nobody can write to. The green icon from the
    // source must be used, taken in memory: no bitmap appears, and a stale icon that was planted
    // stays where it is.
    void readOnlyProgramDir_iconTakenInMemory() {
        const QImage stale = Square(32, Qt::red);
        QByteArray staleBytes;
        {
            QBuffer buffer(&staleBytes);
            buffer.open(QIODevice::WriteOnly);
            QVERIFY(stale.save(&buffer, "ico"));
        }
        ReadOnlyDir readOnly(m_tmp.path(), staleBytes);
        const QString programDir = WithSeparator(readOnly.Path());
        TileColumn list = Column(1);
        SetShellIconSource([](const QString&) -> std::optional<ShellIcon> {
            return ShellIcon{Square(32, Qt::green), {}};
        });
        QCOMPARE(FirstIconWidth(list.data, programDir), 32);
        QVERIFY(SetTileIcon(list, 1, programDir));
        // The programs live in m_dir, not in the read-only folder, and the command must come
        // through unchanged.
        QCOMPARE(list.data[1].command, m_dir + "p1.exe\" \"-x");
        QCOMPARE(list.controls[1].caption->text(), QStringLiteral("Popis 1"));
        // The icon that could not be deleted is not taken for this module's.
        QCOMPARE(list.controls[1].image->Picture().pixelColor(16, 16), QColor(Qt::green));
        QVERIFY(!QFile::exists(programDir + "icn.bmp"));
        if (readOnly.HasStaleIcon()) QVERIFY(QFile::exists(programDir + "icn.ico"));
    }
};

// Creates the application the widget tests need and runs every private slot of TestIcons as a
// test, with init before each test and cleanup after it.
QTEST_MAIN(TestIcons)
#include "tst_icons.moc"
