/*
 * Checks that dropping one module tile's caption onto another moves modules between slots, and
 * that each drop rewrites the module list on disk with backups. Each test builds a temporary
 * program directory, with fill or by hand, and installs a fake shell-icon source that paints each
 * module's picture in a colour taken from its number. It then creates the bar with startBar and
 * buildColumn, and triggers drops by calling Panel1DragDrop directly, by emitting the caption's
 * signals, or by sending mouse events. expectSlot checks the tiles on screen and writtenOrder
 * checks the list on disk; cleanup resets the global icon source and program-directory override
 * between tests.
 */
#include "app/notice.h"
#include "app/unit3.h"
#include "modules/modulelist.h"
#include "tests/support/barcontrols.h"
#include "tiles/gradientpanel.h"
#include "tiles/icons.h"
#include "tiles/tilewidgets.h"
#include "util/codepage.h"
#include "util/error.h"
#include "util/fileutil.h"
#include "util/textfile.h"

#include "support/testfiles.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QDrag>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

using kovalt::TileCaption;

namespace {

// The module number of a program "mNN.exe".
int ModuleOf(const QString& path) {
    // completeBaseName of "m07.exe" is "m07"; mid(1) drops the first letter and toInt turns "07"
    // into 7, or into 0 if the rest is not a number.
    return QFileInfo(path).completeBaseName().mid(1).toInt();
}

// Each module's icon is one colour, so a picture tells which module it came from.
QColor ColourOf(int module) {
    // Only the red channel depends on the module: module 7 gives (35, 120, 200). For the at most
    // 30 modules the tests create, red stays at or below 150, so no two modules share a colour.
    return QColor(module * 5, 120, 200);
}

// A 32x32 picture in the module's colour; expectSlot reads its centre pixel (16, 16).
QImage IconOf(int module) {
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(ColourOf(module));
    return image;
}

// held is the button state during the event, so a press passes the button itself and a release
// passes NoButton. sendEvent delivers the event synchronously, so the caption's handler has run by
// the time this returns.
void SendMouse(QWidget* w, QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons held) {
    QMouseEvent event(type, pos, w->mapToGlobal(pos), button, held, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

} // namespace

class TestReorder : public QObject {
    Q_OBJECT

private:
    // Owns the temporary directory; reassigning it in fill or by hand destroys the previous one
    // along with its files.
    std::unique_ptr<QTemporaryDir> dir;
    // An absolute path ending in '/', so that file() and commandOf can append a name directly.
    QString programDir;
    std::unique_ptr<TForm3> bar;
    // The exact bytes of the list as the test first wrote it; both backups, moduly.ori and
    // moduly.old, are compared against it.
    QByteArray original;

    QString file(const QString& name) const { return programDir + name; }
    QString commandOf(int module) const {
        // The module number is padded to two digits: module 5 gives programDir + "m05.exe".
        return programDir + QStringLiteral("m%1.exe").arg(module, 2, 10, QChar(u'0'));
    }

    // A program directory with n modules "Modul k", program mNN.exe, description "Popis k"; the
    // modules in unlaunchable give no icon. Then the bar builds its module column.
    void fill(int n, const QList<int>& unlaunchable = {}) {
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
        programDir = QDir(dir->path()).absolutePath() + u'/';
        // CRLF line ends and a leading comment line; writtenOrder expects that comment as the
        // first line and removes it before counting sections.
        QString ini = QStringLiteral("; list of the suite\r\n");
        for (int k = 1; k <= n; ++k) {
            // Section numbers are two digits while names and descriptions are not: k = 3 gives
            // "[03]", "Modulnazev=Modul 3", "Modulexe={path}m03.exe", "Modulpopis=Popis 3". The
            // placeholder {path} is written literally.
            ini += QStringLiteral("[%1]\r\nModulnazev=Modul %2\r\nModulexe={path}m%1.exe\r\nModulpopis=Popis %2\r\n")
                       .arg(k, 2, 10, QChar(u'0'))
                       .arg(k);
            QFile program(commandOf(k));
            QVERIFY(program.open(QIODevice::WriteOnly));
            // Creates a file at each module's command path.
            program.write("MZ");
        }
        // The list is stored as ANSI code-page bytes, and original keeps those bytes for later
        // byte-for-byte comparisons.
        original = kovalt::EncodeAnsi(ini);
        QFile list(file("moduly.ini"));
        QVERIFY(list.open(QIODevice::WriteOnly));
        list.write(original);
        list.close();
        startBar(unlaunchable);
        // Every module gets a tile here, including those in unlaunchable.
        QCOMPARE(bar->Tiles.data.view.Count, n);
    }

    // The bar on programDir, its module column built; the modules in unlaunchable give no icon.
    void startBar(const QList<int>& unlaunchable = {}) {
        // The lambda captures unlaunchable by value, so the source still works after this call
        // returns. Unlaunchable modules get no icon; every other module gets IconOf of the number
        // taken from the program's name.
        kovalt::SetShellIconSource([unlaunchable](const QString& path) -> std::optional<kovalt::ShellIcon> {
            if (unlaunchable.contains(ModuleOf(path))) return std::nullopt;
            return kovalt::ShellIcon{IconOf(ModuleOf(path)), {}};
        });
        // Makes the bar read moduly.ini from the temporary directory; cleanup clears this override
        // again.
        kovalt::SetProgramDirOverride(programDir);
        bar = std::make_unique<TForm3>();
        // The form's placement store points at the same temporary directory.
        bar->FormStorage1 = kovalt::PlacementStore(programDir, "kovalt05.exe");
        buildColumn();
    }

    // The module build, connected; the update check is not wanted here.
    void buildColumn() {
        // Set before NaplnExe.
        bar->Tiles.data.view.Connected = true;
        bar->NaplnExe();
        // QTRY_VERIFY polls while processing events until the build finishes or the default
        // timeout ends.
        QTRY_VERIFY(!bar->Building());
        // The timer is stopped only after the build has finished.
        barcontrols::Timer1(bar)->stop();
    }

    // The handler takes the caption that receives the drop first and the dragged caption second.
    // Both are looked up by 1-based slot number, so drop(5, 2) drags slot 5's caption onto slot
    // 2's.
    void drop(int s, int d) { bar->Panel1DragDrop(bar->Tiles.controls[d].caption, bar->Tiles.controls[s].caption); }

    // Slot k shows module m: heading, caption text and hint, command and picture.
    void expectSlot(int k, int m, bool launchable = true) {
        const auto& tiles = bar->Tiles;
        const QString name = QStringLiteral("Modul %1").arg(m);
        const QString description = QStringLiteral("Popis %1").arg(m);
        QCOMPARE(tiles.data[k].name, name);
        QCOMPARE(tiles.controls[k].panel->Heading(), name);
        QCOMPARE(tiles.data[k].description, description);
        QCOMPARE(tiles.controls[k].caption->text(), description);
        QCOMPARE(tiles.controls[k].caption->toolTip(), description);
        QCOMPARE(tiles.data[k].command, launchable ? commandOf(m) : QString());
        // An unlaunchable module has no icon from the source, so its picture is not checked.
        if (launchable) QCOMPARE(tiles.controls[k].image->Picture().pixelColor(16, 16), ColourOf(m));
        // The controls stay where they are, with their slot numbers.
        QCOMPARE(kovalt::TagOf(tiles.controls[k].caption), k);
        QCOMPARE(tiles.controls[k].panel->Tag(), k);
    }

    // The module list on disk: module numbers in section order, sections numbered from 01, each
    // module's lines as the list had them, the comment line before the sections kept.
    QList<int> writtenOrder() {
        QStringList lines = kovalt::ReadTextFile(file("moduly.ini")).lines;
        // The negative results are sentinels: none is a module number, so comparing against an
        // expected order fails, and the value shows which check failed.
        if (lines.value(0) != QStringLiteral("; list of the suite")) return {-4};
        lines.removeFirst();
        QList<int> order;
        // Each section is exactly four lines; trailing lines that do not make a whole section are
        // left for the size check below.
        for (int i = 0; i + 3 < lines.size(); i += 4) {
            // The header must carry the next consecutive number: the third section found must read
            // "[03]", whatever module it holds.
            if (lines[i] != QStringLiteral("[%1]").arg(order.size() + 1, 2, 10, QChar(u'0'))) return {-1};
            // The module number is read from the name line after its fixed prefix, then used to
            // check that the command and description lines belong to the same module.
            const int m = lines[i + 1].mid(QStringLiteral("Modulnazev=Modul ").size()).toInt();
            if (lines[i + 2] != QStringLiteral("Modulexe={path}m%1.exe").arg(m, 2, 10, QChar(u'0')) ||
                lines[i + 3] != QStringLiteral("Modulpopis=Popis %1").arg(m))
                return {-2};
            order << m;
        }
        // With six modules, 6 * 4 + 1 = 25 lines must remain after the leading comment: the
        // sections plus one final line starting with ';'.
        if (lines.size() != order.size() * 4 + 1 || !lines.last().startsWith(u';')) return {-3};
        return order;
    }

    // Press with button on the caption of slot j, then move the pointer by (dx, dy) holding it.
    bool dragStarts(int j, Qt::MouseButton button, QPoint by) {
        TileCaption* caption = bar->Tiles.controls[j].caption;
        // (5, 5) lies inside the caption, so the press lands on it.
        const QPoint at(5, 5);
        SendMouse(caption, QEvent::MouseButtonPress, at, button, button);
        // Four moves, each a quarter further along, with the button held; the fourth lands exactly
        // on at + by.
        for (int step = 1; step <= 4; ++step)
            SendMouse(caption, QEvent::MouseMove, at + by * step / 4, Qt::NoButton, button);
        // The platform's drag object lives until the events after the drag are handled.
        const bool started = caption->findChild<QDrag*>() != nullptr;
        SendMouse(caption, QEvent::MouseButtonRelease, at + by, button, Qt::NoButton);
        // Flushes deferred deletions so that no drag object from this call survives into the next
        // check.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return started;
    }

private slots:
    // Runs after every test function: the bar is destroyed first, then both global overrides are
    // cleared so the next test starts with none.
    void cleanup() {
        bar.reset();
        kovalt::SetShellIconSource({});
        kovalt::SetProgramDirOverride(QString());
    }

    void drop_rotatesSlotsAndWritesTheList_data() {
        QTest::addColumn<int>("s");
        QTest::addColumn<int>("d");
        QTest::addColumn<QList<int>>("order");
        // Each order lists the module shown in slots 1 to 6 after the drop. Dragging 5 onto 2 puts
        // module 5 in slot 2 and shifts 2, 3 and 4 down by one, giving 1, 5, 2, 3, 4, 6.
        QTest::newRow("5 onto 2: 2 to 5 move down") << 5 << 2 << QList<int>{1, 5, 2, 3, 4, 6};
        // Dragging 2 onto 5 puts module 2 in slot 5 and moves 3, 4 and 5 up by one, giving 1, 3,
        // 4, 5, 2, 6.
        QTest::newRow("2 onto 5: 3 to 5 move up") << 2 << 5 << QList<int>{1, 3, 4, 5, 2, 6};
    }
    void drop_rotatesSlotsAndWritesTheList() {
        QFETCH(int, s);
        QFETCH(int, d);
        QFETCH(QList<int>, order);
        fill(6);
        const auto& tiles = bar->Tiles;
        // The tops are recorded before the drop, because modules change slots while each slot's
        // position must stay the same.
        QList<int> tops;
        for (int k = 1; k <= 6; ++k)
            tops << tiles.data[k].top;
        drop(s, d);
        for (int k = 1; k <= 6; ++k) {
            expectSlot(k, order[k - 1]);
            QCOMPARE(tiles.data[k].top, tops[k - 1]);
        }
        QCOMPARE(tiles.data.view.Count, 6);
        QCOMPARE(writtenOrder(), order);
        // After a first drop, both backups hold the list exactly as it was before.
        QCOMPARE(ReadBytes(file("moduly.ori")), original);
        // ReadModuleList is 0-based, so index d - 1 is slot d, which must now hold module s.
        QCOMPARE(ReadBytes(file("moduly.old")), original);
        // The next start reads the new order.
        QCOMPARE(kovalt::ReadModuleList(programDir).at(d - 1).Name, QStringLiteral("Modul %1").arg(s));
    }

    // A module on a share that is offline is not shown; a drop keeps it, and every module's lines.
    void drop_keepsModulesNotShownAndEveryLineOfTheList() {
        // This test builds its directory by hand because its list comes from a data file instead
        // of fill.
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
        programDir = QDir(dir->path()).absolutePath() + u'/';
        original = ReadBytes(TestData("modules/reorder/share-offline.ini"));
        WriteBytes(file("moduly.ini"), original);
        // Programs exist only for modules 1, 3 and 4.
        for (const int m : {1, 3, 4})
            WriteBytes(commandOf(m), "MZ");
        startBar();
        const auto& tiles = bar->Tiles;
        QCOMPARE(tiles.data.view.Count, 3);
        QCOMPARE(tiles.data[3].name, QStringLiteral("Fakturace"));
        drop(3, 1);
        QCOMPARE(tiles.data[1].name, QStringLiteral("Fakturace"));

        QStringList written = kovalt::ReadTextFile(file("moduly.ini")).lines;
        QStringList wanted = kovalt::DecodeText(ReadBytes(TestData("modules/reorder/share-offline-after.ini"))).lines;
        // The last written line must be ';' followed by a date and time in the form dddd-dd-dd
        // dd:dd:dd; takeLast removes it before the comparison.
        QVERIFY(
            QRegularExpression("^;\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$").match(written.takeLast()).hasMatch());
        // The expected file's last line is dropped as well, so the two lists are compared without
        // it.
        wanted.removeLast();
        QCOMPARE(written, wanted);
        QCOMPARE(ReadBytes(file("moduly.ori")), original);
        QCOMPARE(ReadBytes(file("moduly.old")), original);
        // A copy of the folder elsewhere starts its own programs: {path} stays in the list.
        QVERIFY(!ReadBytes(file("moduly.ini")).contains(programDir.toLocal8Bit()));
    }

    void dropOnItself_keepsSlotsButWritesAndRefreshesBackups() {
        fill(4);
        drop(3, 3);
        for (int k = 1; k <= 4; ++k)
            expectSlot(k, k);
        QCOMPARE(writtenOrder(), (QList<int>{1, 2, 3, 4}));
        QCOMPARE(ReadBytes(file("moduly.ori")), original);
        QCOMPARE(ReadBytes(file("moduly.old")), original);
        const QByteArray first = ReadBytes(file("moduly.ini"));
        // Even when the order is unchanged, the bytes written differ from the ones fill wrote.
        QVERIFY(first != original);

        drop(2, 2);
        QCOMPARE(ReadBytes(file("moduly.ori")), original);
        // moduly.ori keeps the list from before the first write, while moduly.old now holds what
        // the previous drop wrote.
        QCOMPARE(ReadBytes(file("moduly.old")), first);
        QCOMPARE(writtenOrder(), (QList<int>{1, 2, 3, 4}));
    }

    void scrolledColumn_lastShownOntoFirstShownRotatesOnlyThatRange() {
        fill(30);
        auto& tiles = bar->Tiles;
        // With 30 modules the column first shows slots 1 to 20.
        QCOMPARE(tiles.data.view.Last, 20);
        // Each PosunDolu call scrolls by one, so five calls show slots 6 to 25.
        for (int i = 0; i < 5; ++i)
            bar->PosunDolu();
        QCOMPARE(tiles.data.view.First, 6);
        QCOMPARE(tiles.data.view.Last, 25);
        // Only slots 6 to 25 rotate: slot 6 gets module 25 and slots 7 to 25 get k - 1, while
        // slots 1 to 5 and 26 to 30 keep their modules.
        drop(25, 6);
        for (int k = 1; k <= 5; ++k)
            expectSlot(k, k);
        expectSlot(6, 25);
        for (int k = 7; k <= 25; ++k)
            expectSlot(k, k - 1);
        for (int k = 26; k <= 30; ++k)
            expectSlot(k, k);
        QCOMPARE(tiles.data.view.First, 6);
        QCOMPARE(tiles.data.view.Last, 25);
        // Slot 1 is scrolled out of view and its top is 0; slot 6, the first slot shown, lies
        // below the title.
        QCOMPARE(tiles.data[1].top, 0);
        QVERIFY(tiles.data[6].top > 0);
        QList<int> order;
        for (int k = 1; k <= 30; ++k)
            order << (k == 6 ? 25 : k >= 7 && k <= 25 ? k - 1 : k);
        QCOMPARE(writtenOrder(), order);
    }

    void unlaunchableModule_showsItsDescriptionAfterMovingAndStaysInTheList() {
        // Module 2 gets no icon, so its caption shows UnlaunchableCaption instead of its
        // description, and its command stays empty.
        fill(4, {2});
        auto& tiles = bar->Tiles;
        QCOMPARE(tiles.controls[2].caption->text(), kovalt::UnlaunchableCaption);
        QVERIFY(tiles.data[2].command.isEmpty());
        // Slots 2 to 4 rotate up: they show modules 3, 4 and 2, and the moved module shows its
        // description "Popis 2" again.
        drop(2, 4);
        expectSlot(2, 3);
        expectSlot(3, 4);
        expectSlot(4, 2, false);
        QVERIFY(tiles.data[4].command.isEmpty());
        // Its command as read is written, so the next start still offers the module.
        QCOMPARE(writtenOrder(), (QList<int>{1, 3, 4, 2}));
        const QList<kovalt::ModuleEntry> back = kovalt::ReadModuleList(programDir);
        QCOMPARE(back.size(), 4);
        // The entry read back has programDir's full command path, even though the tile's command
        // is empty.
        QCOMPARE(back.at(3), (kovalt::ModuleEntry{"Modul 2", commandOf(2), "Popis 2"}));
        // A second drop moves it on with its command.
        drop(4, 1);
        // The drop of 4 onto 1 rotates slots 1 to 4 down, giving 2, 1, 3, 4.
        expectSlot(1, 2, false);
        QCOMPARE(writtenOrder(), (QList<int>{2, 1, 3, 4}));
    }

    void dragOver_acceptsOnlyModuleCaptions() {
        fill(3);
        auto& tiles = bar->Tiles;
        // The stray caption carries slot tag 2 but belongs to no tile, so the tag alone must not
        // make it acceptable.
        TileCaption stray;
        kovalt::SetTag(&stray, 2);
        struct Row {
            const char* what;
            QObject* source;
            bool accepted;
        };
        const Row rows[] = {
            {"another tile's caption", tiles.controls[1].caption, true},
            {"the same caption", tiles.controls[3].caption, true},
            {"a tile panel", tiles.controls[1].panel, false},
            {"a tile picture", tiles.controls[1].image, false},
            {"the title", barcontrols::Label1(bar), false},
            {"a caption of no tile", &stray, false},
            {"nothing", nullptr, false},
        };
        for (const Row& row : rows) {
            // accept starts at the opposite of the expected answer, so each row passes only if the
            // handler sets it.
            bool accept = !row.accepted;
            bar->Panel1DragOver(tiles.controls[3].caption, row.source, &accept);
            QVERIFY2(accept == row.accepted, row.what);
        }
        // A drop of anything else changes nothing and writes nothing.
        for (const Row& row : rows) {
            if (!row.accepted) bar->Panel1DragDrop(tiles.controls[3].caption, row.source);
        }
        for (int k = 1; k <= 3; ++k)
            expectSlot(k, k);
        QCOMPARE(ReadBytes(file("moduly.ini")), original);
        // No moduly.old exists, so no rejected drop reached the list-writing path.
        QVERIFY(!QFile::exists(file("moduly.old")));
    }

    void captionEvents_reachTheHandlers() {
        fill(3);
        auto& tiles = bar->Tiles;
        bool accept = false;
        // The caption's signals reach the bar's handlers: slot 1's caption receives caption 3.
        emit tiles.controls[1].caption->dragOver(tiles.controls[3].caption, &accept);
        QVERIFY(accept);
        emit tiles.controls[1].caption->dropped(tiles.controls[3].caption);
        // Module 3 moves to slot 1 and modules 1 and 2 shift down.
        expectSlot(1, 3);
        expectSlot(2, 1);
        expectSlot(3, 2);
        QCOMPARE(writtenOrder(), (QList<int>{3, 1, 2}));
    }

    void dragStart_needsTheRightButtonAndTenPixels_data() {
        QTest::addColumn<int>("button");
        QTest::addColumn<QPoint>("by");
        QTest::addColumn<bool>("starts");
        // Ten pixels along one axis start a drag, whichever axis it is.
        QTest::newRow("right, 10 to the right") << int(Qt::RightButton) << QPoint(10, 0) << true;
        QTest::newRow("right, 10 up") << int(Qt::RightButton) << QPoint(0, -10) << true;
        // Nine pixels on both axes do not start one, so the two axes' movements are not added
        // together.
        QTest::newRow("right, 9 along both axes") << int(Qt::RightButton) << QPoint(9, 9) << false;
        QTest::newRow("right, 9 to the left") << int(Qt::RightButton) << QPoint(-9, 0) << false;
        // Left and middle presses never start a drag, even after 30 pixels.
        QTest::newRow("left, 30 down") << int(Qt::LeftButton) << QPoint(0, 30) << false;
        QTest::newRow("middle, 30 to the right") << int(Qt::MiddleButton) << QPoint(30, 0) << false;
    }
    void dragStart_needsTheRightButtonAndTenPixels() {
        QFETCH(int, button);
        QFETCH(QPoint, by);
        QFETCH(bool, starts);
        fill(3);
        // DragThreshold must equal the platform's start-drag distance, so the rows' 9 and 10
        // pixels fall on either side of it.
        QCOMPARE(QApplication::startDragDistance(), DragThreshold);
        QCOMPARE(dragStarts(2, Qt::MouseButton(button), by), starts);
        // Starting (or not) a drag changes no slot.
        for (int k = 1; k <= 3; ++k)
            expectSlot(k, k);
        QCOMPARE(ReadBytes(file("moduly.ini")), original);
    }

    void contextMenuAtRightPress_opensNothing() {
        fill(3);
        TileCaption* caption = bar->Tiles.controls[2].caption;
        const QPoint at(5, 5);
        // A right press, then a context-menu event at the same point, in that order.
        SendMouse(caption, QEvent::MouseButtonPress, at, Qt::RightButton, Qt::RightButton);
        // X11 delivers the context menu at the press, before the pointer moves.
        QContextMenuEvent menu(QContextMenuEvent::Mouse, at, caption->mapToGlobal(at));
        QApplication::sendEvent(caption, &menu);
        QCoreApplication::processEvents();
        // Neither an active popup nor a visible QMenu may result.
        QVERIFY(!QApplication::activePopupWidget());
        for (QWidget* w : QApplication::topLevelWidgets())
            QVERIFY2(!qobject_cast<QMenu*>(w) || !w->isVisible(), "a menu opened");
        // The drag still starts.
        SendMouse(caption, QEvent::MouseMove, at + QPoint(0, 12), Qt::NoButton, Qt::RightButton);
        // The drag is checked while the right button is still held, 12 pixels below the press.
        QVERIFY(caption->findChild<QDrag*>());
        SendMouse(caption, QEvent::MouseButtonRelease, at + QPoint(0, 12), Qt::RightButton, Qt::NoButton);
    }

    void failedWrite_isReportedOnceNamingTheFile_andTilesKeepTheNewOrder() {
        fill(3);
        // A folder in the list's place cannot be replaced by the file.
        QVERIFY(QFile::remove(file("moduly.ini")));
        // A directory now has the list's name, so writing the list must fail.
        QVERIFY(QDir(programDir).mkdir("moduly.ini"));
        kovalt::MessageBox::clearShown();
        // The box's answer is queued in advance, so the error report does not wait for a click.
        kovalt::MessageBox::setNextAnswer(kovalt::MessageBox::ResultOk);
        // The drop handler runs inside the drag loop's event: nothing may leave it as an exception.
        try {
            drop(3, 1);
        } catch (...) {
            QFAIL("the error left the drop handler");
        }
        // The failure is reported in exactly one box, with an error icon, naming moduly.ini and
        // ending with a full stop.
        QCOMPARE(kovalt::MessageBox::shown().size(), 1);
        const auto& report = kovalt::MessageBox::shown().first();
        QCOMPARE(report.icon, kovalt::MessageBox::Icon::Error);
        QVERIFY2(report.text.contains("moduly.ini"), qPrintable(report.text));
        QVERIFY(report.text.endsWith(u'.'));
        // The tiles keep the new order, 3, 1, 2, even though it could not be saved.
        expectSlot(1, 3);
        expectSlot(2, 1);
        expectSlot(3, 2);
        kovalt::MessageBox::clearShown();
    }
};

QTEST_MAIN(TestReorder)
#include "tst_reorder.moc"
