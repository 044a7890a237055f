// Module mode on the real bar: the column, scrolling, the connection gate, launching.
#include "app/notice.h"
#include "app/picture.h"
#include "app/unit3.h"
#include "servers/mariadbinfo.h"
#include "tests/support/barcontrols.h"
#include "tiles/gradientpanel.h"
#include "tiles/icons.h"
#include "tiles/tilewidgets.h"
#include "util/fileutil.h"
#include "util/ini.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

// Module mode shows the bar once its connection test, which runs on a thread of its own, has ended.
static bool AwaitTest(TForm3* bar) {
    // Polls for up to 15 seconds until neither the connection test nor the tile building is
    // running; it returns false on timeout, so QVERIFY fails the test.
    return QTest::qWaitFor([bar] { return !bar->Testing() && !bar->Building(); }, 15000);
}

class TestModuleMode : public QObject {
    Q_OBJECT

private:
    // Fixture server credentials, loaded once in initTestCase and written by logon into every
    // LogON block.
    MariaDbInfo db;
    // Replaced by each makeDir; the unique_ptr deletes the previous temporary directory together
    // with its files.
    std::unique_ptr<QTemporaryDir> dir;
    QString dumpFile;

    static void writeFile(const QString& path, const QByteArray& bytes) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }

    // The LogON block of the fixture server, or of a port where nobody listens.
    QByteArray logon(bool reachable) const {
        int port = db.port;
        // For an unreachable server, a listener takes a free localhost port and is destroyed at
        // the end of this block, which leaves a port that nobody listens on.
        if (!reachable) {
            QTcpServer probe;
            probe.listen(QHostAddress::LocalHost);
            port = probe.serverPort();
        }
        // The ";Alfa" line is the label the unreachable-server notice is expected to show as
        // (ALFA); without the file the label is empty.
        return QStringLiteral(
                   "[LogON]\r\n;Alfa\r\nIP=127.0.0.1\r\nUser=%1\r\nPassword=%2\r\nDatabase=%3\r\nSQLport=%4\r\n")
            .arg(db.user, db.password, db.database)
            .arg(port)
            .toUtf8();
    }

    // A program directory with n modules, all started through the argdump program in it.
    void makeDir(int n, bool reachable = true) {
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
        // KOVALT_ARGDUMP must name the helper program, and its value goes into the failure message
        // if the copy fails.
        const QString argdump = qEnvironmentVariable("KOVALT_ARGDUMP");
        QVERIFY2(QFile::copy(argdump, dir->filePath("argdump.exe")), qPrintable(argdump));
        // The developer marker keeps the update check off the network.
        writeFile(dir->filePath("unit3.cpp"), "// marker\n");
        writeFile(dir->filePath("kovalt05.ini"), logon(reachable));
        QByteArray list;
        // Sections get two-digit numbers, so j = 7 gives [07] with Modulnazev=Modul 7 and
        // Modulpopis=Popis 7. The Modulexe value carries inner quotes after {path}argdump.exe, and
        // the launch test expects the helper to receive tile N and x as its last two arguments.
        for (int j = 1; j <= n; ++j)
            list += QStringLiteral("[%1]\r\nModulnazev=Modul %2\r\nModulexe={path}argdump.exe\" \"tile %2\" \"x\r\n"
                                   "Modulpopis=Popis %2\r\n")
                        .arg(j, 2, 10, QChar('0'))
                        .arg(j)
                        .toUtf8();
        writeFile(dir->filePath("moduly.ini"), list);
        // Points the program at the temporary directory so it reads these files; cleanup clears
        // the override.
        kovalt::SetProgramDirOverride(dir->path() + "/");
    }

    std::unique_ptr<TForm3> makeBar() {
        auto bar = std::make_unique<TForm3>();
        // Each bar's placement goes into the kovalt05.ini of its own temporary directory.
        bar->FormStorage1 = kovalt::PlacementStore(dir->path() + "/", "kovalt05.exe");
        bar->SetArguments({"kovalt05.exe"});
        // The probe always answers false, so no test depends on a key being held during the run.
        bar->SetControlKeyProbe([] { return false; });
        // The update check stays out of the way; tests open the gate themselves.
        barcontrols::Timer1(bar)->setInterval(600000);
        return bar;
    }

    static QStringList dump(const QString& path) {
        QFile f(path);
        // A missing dump means the helper never ran, and the empty list then fails the size check.
        if (!f.open(QIODevice::ReadOnly)) return {};
        return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
    }

    static QList<int> shownTops(const TForm3& bar) {
        QList<int> tops;
        // Tiles are numbered from 1 to Count.
        for (int j = 1; j <= bar.Tiles.data.view.Count; ++j)
            tops << bar.Tiles.data[j].top;
        return tops;
    }

private slots:
    void initTestCase() {
        // Every test needs the fixture server, so an invalid configuration fails the run at its
        // start with the loader's error.
        db = MariaDbInfo::load();
        QVERIFY2(db.valid(), qPrintable(db.error));
    }

    void init() {
        // Each test then counts only the notices it raised itself.
        kovalt::MessageBox::clearShown();
        dumpFile.clear();
    }

    void cleanup() {
        // Undoes the icon source and directory override a test may set, and removes the helper's
        // output variable, so the next test starts from the defaults.
        kovalt::SetShellIconSource({});
        kovalt::SetProgramDirOverride(QString());
        qunsetenv("ARGDUMP_OUT");
    }

    void column_at1080_showsTwentyOfTwentyFive() {
        // Twenty of the 25 tiles fit: tiles are 42 pixels high at a 47-pixel pitch from y = 20, so
        // tile 20 spans 913 to 955 inside the 975-pixel bar, while tile 21 would start at 960 and
        // end past the bottom.
        makeDir(25);
        auto bar = makeBar();
        bar->show();
        QVERIFY(AwaitTest(bar.get()));
        const auto& tiles = bar->Tiles;
        QVERIFY(tiles.data.view.Connected);
        QCOMPARE(tiles.data.view.Count, 25);
        QCOMPARE(tiles.data.view.First, 1);
        QCOMPARE(tiles.data.view.Last, 20);
        QCOMPARE(bar->size(), QSize(230, 975));
        // On a 1080-pixel-high screen, as the test name assumes, (1080 - 975) / 2 = 52.5 gives 52.
        QCOMPARE(bar->y(), 52);
        // At the first tile only the lower arrow shows, as the scroll rows also expect.
        QVERIFY(barcontrols::JvImage3(bar)->isHidden());
        QVERIFY(!barcontrols::JvImage4(bar)->isHidden());
        for (int j = 1; j <= 25; ++j) {
            kovalt::GradientPanel* panel = tiles.controls[j].panel;
            QVERIFY(panel);
            QCOMPARE(panel->objectName(), QStringLiteral("but%1").arg(j, 2, 10, QChar('0')));
            QCOMPARE(panel->geometry(), QRect(0, 20 + (j - 1) * 47, 230, 42));
            // Tiles past the shown window keep their panels but are not children of the bar, and
            // their top is 0.
            QCOMPARE(panel->parentWidget() == bar.get(), j <= 20);
            QCOMPARE(tiles.data[j].top, j <= 20 ? 20 + (j - 1) * 47 : 0);
            QCOMPARE(panel->Heading(), QStringLiteral("Modul %1").arg(j));
            QCOMPARE(tiles.controls[j].caption->text(), QStringLiteral("Popis %1").arg(j));
            QVERIFY(!tiles.controls[j].image->Picture().isNull());
        }
        // The slot after the last module is expected to keep -1.
        QCOMPARE(tiles.data[26].top, -1);
        // The icons' scratch files are gone once the column is built.
        QVERIFY(!QFile::exists(dir->filePath("icn.ico")));
        QVERIFY(!QFile::exists(dir->filePath("icn.bmp")));
        QVERIFY(barcontrols::Timer1(bar)->isActive());
    }

    // The stored NormPos 300,40,530,1015 spans 230 by 975, the size the bar computes, so the
    // expected geometry is 300,40,230,975. AlphaBlendValue 100 must give an opacity that rounds
    // back to 100 when multiplied by 255, and FontColor 255 is expected to give a red caption.
    void startup_showsWithTheFirstTileWhereAndAsTheFilledBarWillBe_data() {
        QTest::addColumn<QByteArray>("stored");
        QTest::newRow("nothing stored: centred, opaque, white") << QByteArray();
        QTest::newRow("stored place and look")
            << QByteArray("[TForm3]\r\nNormPos=300,40,530,1015\r\nAlphaBlendValue=100\r\nFontColor=255\r\n");
    }

    void startup_showsWithTheFirstTileWhereAndAsTheFilledBarWillBe() {
        QFETCH(QByteArray, stored);
        makeDir(25);
        // The stored section is appended after the LogON block that makeDir wrote.
        QFile ini(dir->filePath("kovalt05.ini"));
        QVERIFY(ini.open(QIODevice::Append));
        ini.write(stored);
        ini.close();
        auto bar = makeBar();
        // Runs at the first event round of the fill, the one that paints the first tile (the
        // connection test before it lets events run too, with no tile yet).
        bool seen = false, visible = false, onlyFirstTile = false;
        QRect geometry;
        qreal opacity = 0;
        QColor heading, caption;
        QTimer probe;
        // With a zero interval the probe runs on every event round; it returns until tile 1's
        // panel exists, then stops itself so it records the state only once.
        probe.setInterval(0);
        QObject::connect(&probe, &QTimer::timeout, bar.get(), [&] {
            const auto& tiles = bar->Tiles;
            if (!tiles.controls[1].panel) return;
            probe.stop();
            seen = true;
            visible = bar->isVisible();
            // True only while the fill is still going and just the first panel has been made.
            onlyFirstTile = tiles.controls[1].panel && !tiles.controls[2].panel && bar->Building();
            geometry = bar->geometry();
            opacity = bar->windowOpacity();
            heading = tiles.controls[1].panel ? tiles.controls[1].panel->HeadingColor() : QColor();
            caption = tiles.controls[1].caption ? tiles.controls[1].caption->TextColor() : QColor();
        });
        probe.start();
        bar->show();
        QVERIFY(AwaitTest(bar.get()));
        QVERIFY(seen);
        QVERIFY(visible);
        QVERIFY(onlyFirstTile);
        // The recorded state must equal the final one, so the bar first appeared at its final
        // place, opacity and colours.
        QCOMPARE(geometry, bar->geometry());
        QCOMPARE(opacity, bar->windowOpacity());
        QCOMPARE(heading, bar->Tiles.controls[1].panel->HeadingColor());
        QCOMPARE(caption, bar->Tiles.controls[1].caption->TextColor());
        if (stored.isEmpty()) {
            QCOMPARE(geometry, QRect(0, 52, 230, 975));
            QCOMPARE(caption, QColor(Qt::white));
        } else {
            QCOMPARE(geometry, QRect(300, 40, 230, 975));
            QCOMPARE(qRound(opacity * 255), 100);
            QCOMPARE(caption, QColor(Qt::red));
        }
    }

    void scroll_data() {
        QTest::addColumn<int>("downs");
        QTest::addColumn<int>("ups");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("last");
        QTest::addColumn<bool>("upArrow");
        QTest::addColumn<bool>("downArrow");
        // Each PosunDolu moves the window of 20 shown tiles one tile further, stopping at First 6
        // and Last 25; each PosunNahoru moves it back, stopping at First 1. The up arrow is hidden
        // only at First 1, and the down arrow only at Last 25.
        QTest::newRow("one step down") << 1 << 0 << 2 << 21 << true << true;
        QTest::newRow("five steps down reach the end") << 5 << 0 << 6 << 25 << true << false;
        QTest::newRow("a sixth step down does nothing") << 6 << 0 << 6 << 25 << true << false;
        QTest::newRow("five down, two up") << 5 << 2 << 4 << 23 << true << true;
        QTest::newRow("five down, five up restore the start") << 5 << 5 << 1 << 20 << false << true;
        QTest::newRow("a step up at the start does nothing") << 0 << 1 << 1 << 20 << false << true;
    }

    void scroll() {
        QFETCH(int, downs);
        QFETCH(int, ups);
        QFETCH(int, first);
        QFETCH(int, last);
        QFETCH(bool, upArrow);
        QFETCH(bool, downArrow);
        makeDir(25);
        auto bar = makeBar();
        bar->show();
        QVERIFY(AwaitTest(bar.get()));
        // Tops at the start, kept to check that scrolling back to First 1 restores them exactly.
        const QList<int> start = shownTops(*bar);
        for (int i = 0; i < downs; ++i)
            bar->PosunDolu();
        for (int i = 0; i < ups; ++i)
            bar->PosunNahoru();
        const auto& tiles = bar->Tiles;
        QCOMPARE(tiles.data.view.First, first);
        QCOMPARE(tiles.data.view.Last, last);
        QCOMPARE(barcontrols::JvImage3(bar)->isHidden(), !upArrow);
        QCOMPARE(barcontrols::JvImage4(bar)->isHidden(), !downArrow);
        for (int j = 1; j <= 25; ++j) {
            const bool shown = j >= first && j <= last;
            QCOMPARE(tiles.controls[j].panel->parentWidget() == bar.get(), shown);
            // A shown tile's top counts from First: with First 4, tile 10 sits at 20 + 6 * 47 =
            // 302.
            QCOMPARE(tiles.data[j].top, shown ? 20 + (j - first) * 47 : 0);
            if (shown) QCOMPARE(tiles.controls[j].panel->y(), tiles.data[j].top);
        }
        if (first == 1) QCOMPARE(shownTops(*bar), start);
        QCOMPARE(bar->size(), QSize(230, 975));
    }

    void arrows_waitForTheReadyIndicator() {
        makeDir(25);
        auto bar = makeBar();
        bar->show();
        QVERIFY(AwaitTest(bar.get()));
        // Before ShowReadyIndicator, a click on the down arrow leaves the view as it was.
        bar->JvImage4Click();
        QCOMPARE(bar->Tiles.data.view.First, 1);
        bar->ShowReadyIndicator();
        bar->JvImage4Click();
        QCOMPARE(bar->Tiles.data.view.First, 2);
        bar->JvImage3Click();
        QCOMPARE(bar->Tiles.data.view.First, 1);
    }

    void downArrow_andReadyIndicator_doNotOverlap() {
        makeDir(25);
        auto bar = makeBar();
        bar->show();
        QVERIFY(AwaitTest(bar.get()));
        bar->ShowReadyIndicator();
        QVERIFY(barcontrols::JvImage4(bar)->isVisible());
        const QRect arrow = barcontrols::JvImage4(bar)->geometry();
        const QRect ready = barcontrols::JvImage1(bar)->geometry();
        QVERIFY2(!arrow.intersects(ready), qPrintable(QStringLiteral("arrow %1,%2 %3 wide, ready %4,%5 %6 wide")
                                                          .arg(arrow.x())
                                                          .arg(arrow.y())
                                                          .arg(arrow.width())
                                                          .arg(ready.x())
                                                          .arg(ready.y())
                                                          .arg(ready.width())));
        // Both at the panel's foot, the indicator wholly on the panel.
        QCOMPARE(ready.top(), arrow.top());
        QVERIFY(QRect(QPoint(0, 0), barcontrols::Panel1(bar)->size()).contains(ready));
        // A scroll step leaves them apart.
        bar->JvImage4Click();
        // First 2 shows tiles 2 to 21, so the down arrow stays visible and must still clear the
        // indicator.
        QCOMPARE(bar->Tiles.data.view.First, 2);
        QVERIFY(!barcontrols::JvImage4(bar)->geometry().intersects(barcontrols::JvImage1(bar)->geometry()));
    }

    void longModuleName_endsWithEllipsisAndShowsWholeAsTooltip() {
        makeDir(2);
        const QString name = QStringLiteral("Mzdy a personalistika cele firmy");
        // The list is rewritten with two modules; toLatin1 is enough because both names are ASCII.
        writeFile(dir->filePath("moduly.ini"),
                  QStringLiteral("[01]\r\nModulnazev=%1\r\nModulexe={path}argdump.exe\r\nModulpopis=Mzdy\r\n"
                                 "[02]\r\nModulnazev=Sklad\r\nModulexe={path}argdump.exe\r\nModulpopis=Sklad\r\n")
                      .arg(name)
                      .toLatin1());
        auto bar = makeBar();
        bar->show();
        QVERIFY(AwaitTest(bar.get()));
        const auto& tiles = bar->Tiles;
        QCOMPARE(tiles.data.view.Count, 2);
        QCOMPARE(tiles.controls[1].panel->Heading(), name);
        // The shown heading is cut short and ends in U+2026, while Heading and the tooltip keep
        // the whole name; a name that fits gets no tooltip.
        QVERIFY(tiles.controls[1].panel->ShownHeading().endsWith(QChar(0x2026)));
        QCOMPARE(tiles.controls[1].panel->toolTip(), name);
        QCOMPARE(tiles.controls[2].panel->ShownHeading(), QStringLiteral("Sklad"));
        QCOMPARE(tiles.controls[2].panel->toolTip(), QString());
    }

    void emptyList_noTilesNoArrows() {
        makeDir(0);
        auto bar = makeBar();
        bar->show();
        QVERIFY(AwaitTest(bar.get()));
        const auto& tiles = bar->Tiles;
        QCOMPARE(tiles.data.view.Count, 0);
        // With no modules the view is the empty range First 1, Last 0, and the bar is 47 pixels
        // high; both scroll calls must leave this unchanged.
        QCOMPARE(tiles.data.view.First, 1);
        QCOMPARE(tiles.data.view.Last, 0);
        QCOMPARE(bar->height(), 47);
        QVERIFY(barcontrols::JvImage3(bar)->isHidden());
        QVERIFY(barcontrols::JvImage4(bar)->isHidden());
        bar->PosunDolu();
        bar->PosunNahoru();
        QCOMPARE(tiles.data.view.First, 1);
        QCOMPARE(tiles.data.view.Last, 0);
    }

    void noLaunchableModule_titleStripShowsAndClosesTheBar_data() {
        QTest::addColumn<int>("modules");
        QTest::newRow("no module in the file") << 0;
        QTest::newRow("every module's program missing") << 3;
    }

    void noLaunchableModule_titleStripShowsAndClosesTheBar() {
        QFETCH(int, modules);
        makeDir(modules);
        // With the helper removed, no module's program exists, so even the 3 listed modules give
        // no tile.
        QVERIFY(QFile::remove(dir->filePath("argdump.exe")));
        auto bar = makeBar();
        bar->show();
        QVERIFY(AwaitTest(bar.get()));
        QCOMPARE(bar->Tiles.data.view.Count, 0);
        // As wide as a bar of 32-pixel icons, as high as the bar before its first tile.
        QCOMPARE(bar->size(), QSize(230, 47));
        const QRect panel = barcontrols::Panel1(bar)->geometry();
        QVERIFY(panel.width() > 0);
        // Each of these controls must be visible, have a non-zero width and lie wholly inside
        // Panel1's area.
        for (QWidget* control :
             {static_cast<QWidget*>(barcontrols::Label1(bar)), static_cast<QWidget*>(barcontrols::JvImage2(bar)),
              static_cast<QWidget*>(barcontrols::JvImage5(bar))}) {
            QVERIFY2(control->isVisible(), qPrintable(control->objectName()));
            QVERIFY2(control->width() > 0 && QRect(QPoint(0, 0), panel.size()).contains(control->geometry()),
                     qPrintable(control->objectName()));
        }
        // The indicator is brought up first; the test then expects a click on JvImage2 to hide the
        // bar.
        bar->ShowReadyIndicator();
        QTest::mouseClick(barcontrols::JvImage2(bar), Qt::LeftButton);
        QVERIFY(!bar->isVisible());
    }

    void databaseDown_noticeOnceThenCloseAndExitZero() {
        // The false argument points LogON at a closed port.
        makeDir(3, false);
        auto bar = makeBar();
        // Exactly one answer is queued, for the single notice the test expects.
        kovalt::MessageBox::setNextAnswer(kovalt::MessageBox::ResultOk);
        bar->show();
        QVERIFY(AwaitTest(bar.get()));
        QCOMPARE(kovalt::MessageBox::shown().size(), 1);
        const auto& notice = kovalt::MessageBox::shown().first();
        // Matches the kovalt05.exe program name that makeBar passes in.
        QCOMPARE(notice.title, QString("Kovalt05"));
        QCOMPARE(notice.text, QString("Se serverem SQL (ALFA) se nelze spojit!"));
        QCOMPARE(notice.buttons, QStringList{"OK"});
        QVERIFY(!bar->Tiles.data.view.Connected);
        QVERIFY(bar->Ending());
        QCOMPARE(bar->ExitCode(), 0);
        QVERIFY(!bar->isVisible());
        QVERIFY(!barcontrols::Timer1(bar)->isActive());
        QCOMPARE(bar->Tiles.data.view.Count, 0);
        // The close sequence saved the placement.
        QCOMPARE(kovalt::IniFileReadInt(dir->filePath("kovalt05.ini"), "TForm3", "FormVersion", -1), 0);
    }

    void noSettingsFile_noticeWithEmptyLabelThenExitZero() {
        makeDir(3, false);
        // Without the settings file the label part of the notice is empty, which leaves two spaces
        // between SQL and se.
        QVERIFY(QFile::remove(dir->filePath("kovalt05.ini")));
        auto bar = makeBar();
        kovalt::MessageBox::setNextAnswer(kovalt::MessageBox::ResultOk);
        bar->show();
        QVERIFY(AwaitTest(bar.get()));
        QCOMPARE(kovalt::MessageBox::shown().size(), 1);
        QCOMPARE(kovalt::MessageBox::shown().first().text, QString("Se serverem SQL  se nelze spojit!"));
        QVERIFY(bar->Ending());
        QCOMPARE(bar->ExitCode(), 0);
    }

    void testCon_readsLogonThroughTheStoreThenTheStoreReadsTForm3_data() {
        QTest::addColumn<bool>("reachable");
        QTest::newRow("fixture server") << true;
        QTest::newRow("closed port") << false;
    }

    void testCon_readsLogonThroughTheStoreThenTheStoreReadsTForm3() {
        QFETCH(bool, reachable);
        makeDir(0, reachable);
        QFile ini(dir->filePath("kovalt05.ini"));
        QVERIFY(ini.open(QIODevice::Append));
        ini.write("[TForm3]\r\nAlphaBlendValue=77\r\n");
        ini.close();
        auto bar = makeBar();
        // The finished signal's first argument tells whether the connection succeeded.
        QSignalSpy ended(&bar->ZConnection1, &kovalt::ConnectionTest::finished);
        bar->TestCon(TForm3::TestPurpose::Activation);
        QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, 15000);
        QCOMPARE(ended.first().first().toBool(), reachable);
        // The connection is closed again whether or not it succeeded.
        QVERIFY(!bar->ZConnection1.Connected());
        QCOMPARE(bar->ZConnection1.HostName(), QString("127.0.0.1"));
        QCOMPARE(bar->ZConnection1.User(), db.user);
        // After the test the store is on the TForm3 section: it sees AlphaBlendValue 77, and the
        // LogON key IP reads as the default none.
        QCOMPARE(bar->FormStorage1.Section(), QString("TForm3"));
        QCOMPARE(bar->FormStorage1.ReadInteger("AlphaBlendValue", 0), 77);
        QCOMPARE(bar->FormStorage1.ReadString("IP", "none"), QString("none"));
    }

    void launch_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<bool>("ready");
        QTest::addColumn<bool>("starts");
        // Panel clicks wait for the ready indicator, while caption and picture clicks launch at
        // once.
        QTest::newRow("panel before ready does nothing") << "panel" << false << false;
        QTest::newRow("panel when ready") << "panel" << true << true;
        QTest::newRow("caption before ready") << "caption" << false << true;
        QTest::newRow("picture before ready") << "picture" << false << true;
    }

    void launch() {
        QFETCH(QString, control);
        QFETCH(bool, ready);
        QFETCH(bool, starts);
        makeDir(3);
        auto bar = makeBar();
        bar->show();
        QVERIFY(AwaitTest(bar.get()));
        if (ready) bar->ShowReadyIndicator();
        const QString out = dir->filePath("dump.txt");
        // The helper writes its dump to the file this variable names, and the test reads the dump
        // back from there.
        qputenv("ARGDUMP_OUT", QFile::encodeName(out));
        // Moving the bar's own current directory to the temporary path lets the dump's first line,
        // the module's folder, be told apart from it.
        QDir::setCurrent(QDir::tempPath());
        const auto& tiles = bar->Tiles;
        QWidget* target = control == "panel"     ? static_cast<QWidget*>(tiles.controls[2].panel.data())
                          : control == "caption" ? static_cast<QWidget*>(tiles.controls[2].caption.data())
                                                 : static_cast<QWidget*>(tiles.controls[2].image.data());
        // The click lands at (2,2), inside the target control.
        QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(2, 2));
        if (!starts) {
            // The test gives a launch that must not happen 300 ms; the missing dump file and the
            // bar not being minimised show that nothing started.
            QTest::qWait(300);
            QVERIFY(!QFile::exists(out));
            QVERIFY(!bar->isMinimized());
            return;
        }
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(out), 5000);
        const QStringList lines = dump(out);
        // Four lines are expected: the helper's current folder first, a second line the test does
        // not check, then the two arguments from Modulexe.
        QCOMPARE(lines.size(), 4);
        QCOMPARE(QDir(lines[0]).canonicalPath(), QDir(dir->path()).canonicalPath());
        QCOMPARE(lines.mid(2), (QStringList{"tile 2", "x"}));
        // The module got its folder as its own current one; the bar's stays where it was.
        QCOMPARE(QDir(QDir::currentPath()).canonicalPath(), QDir(QDir::tempPath()).canonicalPath());
        // A launch minimises the bar.
        QVERIFY(bar->isMinimized());
    }

    // A program folder whose name holds a double quote would split {path}'s arguments there: the
    // click starts nothing and says why, and the bar stays as it is.
    void launch_fromFolderWithQuote_isRefusedWithAMessage() {
#ifdef Q_OS_WIN
        QSKIP("Windows file names cannot hold a double quote");
#else
        makeDir(3);
        // All four files move into a subfolder whose name holds double quotes, and both the
        // override and the placement store follow them there.
        const QString quoted = dir->filePath(QStringLiteral("Kovalt \"05\""));
        QVERIFY(QDir().mkpath(quoted));
        for (const QString& name : {QStringLiteral("argdump.exe"), QStringLiteral("unit3.cpp"),
                                    QStringLiteral("kovalt05.ini"), QStringLiteral("moduly.ini")})
            QVERIFY(QFile::rename(dir->filePath(name), quoted + u'/' + name));
        kovalt::SetProgramDirOverride(quoted + u'/');
        auto bar = makeBar();
        bar->FormStorage1 = kovalt::PlacementStore(quoted + u'/', "kovalt05.exe");
        bar->show();
        QVERIFY(AwaitTest(bar.get()));
        QCOMPARE(bar->Tiles.data.view.Count, 3);
        bar->ShowReadyIndicator();
        const QString out = dir->filePath("dump.txt");
        qputenv("ARGDUMP_OUT", QFile::encodeName(out));
        kovalt::MessageBox::setNextAnswer(kovalt::MessageBox::ResultOk);
        QTest::mouseClick(bar->Tiles.controls[2].caption, Qt::LeftButton, {}, QPoint(2, 2));
        QTest::qWait(300);
        QVERIFY(!QFile::exists(out));
        QVERIFY(!bar->isMinimized());
        // Exactly one error box, and its text must contain the given word; the failure message
        // prints the whole text.
        QCOMPARE(kovalt::MessageBox::shown().size(), 1);
        QCOMPARE(kovalt::MessageBox::shown().first().icon, kovalt::MessageBox::Icon::Error);
        QVERIFY2(kovalt::MessageBox::shown().first().text.contains(QStringLiteral("uvozovky")),
                 qPrintable(kovalt::MessageBox::shown().first().text));
#endif
    }

    void unlaunchableTile_panelDoesNothingOthersStillMinimise() {
        makeDir(3);
        const QString missing = dir->filePath("argdump.exe");
        int calls = 0;
        // The second tile's icon is unavailable; the others keep theirs.
        kovalt::SetShellIconSource([&calls, missing](const QString& path) -> std::optional<kovalt::ShellIcon> {
            ++calls;
            // Every call except the third returns a 32-pixel red icon, used for both images.
            if (calls == 3) return std::nullopt;
            Q_UNUSED(path);
            QImage icon(32, 32, QImage::Format_ARGB32);
            icon.fill(Qt::red);
            return kovalt::ShellIcon{icon, icon};
        });
        auto bar = makeBar();
        bar->show();
        QVERIFY(AwaitTest(bar.get()));
        const auto& tiles = bar->Tiles;
        QCOMPARE(tiles.controls[2].caption->text(), kovalt::UnlaunchableCaption);
        // The unlaunchable tile keeps its heading, but its command is empty and its caption is
        // UnlaunchableCaption.
        QVERIFY(tiles.data[2].command.isEmpty());
        QCOMPARE(tiles.controls[2].panel->Heading(), QString("Modul 2"));
        bar->ShowReadyIndicator();
        const QString out = dir->filePath("dump.txt");
        qputenv("ARGDUMP_OUT", QFile::encodeName(out));
        // With the indicator shown, a panel click on this tile still starts nothing and leaves the
        // bar as it was.
        QTest::mouseClick(tiles.controls[2].panel, Qt::LeftButton, {}, QPoint(2, 2));
        QTest::qWait(200);
        QVERIFY(!bar->isMinimized());
        // The label's click starts "" and fails quietly; the bar goes down all the same.
        QTest::mouseClick(tiles.controls[2].caption, Qt::LeftButton, {}, QPoint(2, 2));
        QVERIFY(bar->isMinimized());
        QTest::qWait(200);
        QVERIFY(!QFile::exists(out));
    }
};

QTEST_MAIN(TestModuleMode)
#include "tst_modulemode.moc"
