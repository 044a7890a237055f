/*
 * Drives the TForm3 bar window through Qt Test: it starts the bar, moves it, fades it with the
 * wheel and closes it, then checks what the bar wrote to kovalt05.ini in a temporary program
 * directory. Each test first builds that directory with freshDir, which also points the
 * program-directory override at it. It then creates a bar with makeBar, shows it and waits in
 * AwaitTest until the connection test and build have ended, since earlier input would meet a bar
 * still starting. Message boxes are recorded rather than shown, so tests queue answers and count
 * MessageBox::shown(). Screen geometry comes from SetScreensOverride where a test needs one or two
 * specific monitors, and init and cleanup reset both overrides and the box record.
 */
#include "app/application.h"
#include "app/notice.h"
#include "app/picture.h"
#include "app/unit3.h"
#include "servers/mariadbinfo.h"
#include "tests/support/barcontrols.h"
#include "tiles/gradientpanel.h"
#include "tiles/tilewidgets.h"
#include "util/fileutil.h"
#include "util/ini.h"

#include <QDir>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include <memory>

using kovalt::MessageBox;

// Module mode shows the bar once its connection test, which runs on a thread of its own, has ended.
static bool AwaitTest(TForm3* bar) {
    // qWaitFor keeps processing events while it polls, so the bar's signals and timers can run; it
    // gives false if Testing or Building is still true after 15 seconds.
    return QTest::qWaitFor([bar] { return !bar->Testing() && !bar->Building(); }, 15000);
}

// Each private slot is a test, and a slot ending in _data supplies the rows for the test of the
// same name. That test runs once per row, with init before it and cleanup after it.
class TestWindow : public QObject {
    Q_OBJECT

private:
    // Each freshDir replaces this, and the old QTemporaryDir deletes its folder when destroyed, so
    // no test sees another test's files.
    std::unique_ptr<QTemporaryDir> dir;

    // The optional ini becomes the whole settings file, after a generated [LogON] block when it
    // has none of its own.
    void freshDir(const QByteArray& ini = QByteArray()) {
        dir = std::make_unique<QTemporaryDir>();
        // The developer marker: the update check asks no server.
        QFile(dir->filePath("unit3.cpp")).open(QIODevice::WriteOnly);
        // The marker file above is opened before this check, so on an invalid directory that write
        // fails quietly and the test fails here.
        QVERIFY(dir->isValid());
        // Module mode needs a reachable database: the active block names the fixture server
        // unless the test brings its own.
        QByteArray content = ini;
        // A caller's own [LogON] is kept verbatim, which is how
        // failedModuleStart_keepsStoredAppearance gets a block with only an IP. Any [TForm3]
        // section the caller passes follows the prepended block.
        if (!content.contains("[LogON]")) {
            // When the connection details cannot be loaded, the test fails with db.error as its
            // message.
            const MariaDbInfo db = MariaDbInfo::load();
            QVERIFY2(db.valid(), qPrintable(db.error));
            // The three string fields go through one arg call and the numeric port through a
            // second, with CRLF line ends as in the other settings text.
            content.prepend(QStringLiteral("[LogON]\r\n;Alfa\r\nIP=127.0.0.1\r\nUser=%1\r\nPassword=%2\r\n"
                                           "Database=%3\r\nSQLport=%4\r\n")
                                .arg(db.user, db.password, db.database)
                                .arg(db.port)
                                .toUtf8());
        }
        // f stays open until freshDir returns, and its destructor then flushes the content to
        // disk.
        QFile f(dir->filePath("kovalt05.ini"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
        // One module, so the column has a tile and the bar its working width of 230 pixels.
        QFile(dir->filePath("alfa.exe")).open(QIODevice::WriteOnly);
        // A single [01] entry named Alfa, whose Modulexe refers to the alfa.exe created just
        // above.
        QFile modules(dir->filePath("moduly.ini"));
        QVERIFY(modules.open(QIODevice::WriteOnly));
        modules.write("[Moduly]\r\n[01]\r\nModulnazev=Alfa\r\nModulexe={path}alfa.exe\r\n");
        modules.close();
        // The trailing slash matches the directory string given to PlacementStore in makeBar;
        // cleanup clears the override again.
        kovalt::SetProgramDirOverride(dir->path() + "/");
    }

    // After the start: a folder in the settings file's place, so reads give the defaults and every
    // write fails. Module mode needs the file at the start for its connection test.
    void makeStoreUnwritable() {
        // Removing the file first is needed because mkdir fails when a file of that name exists.
        QVERIFY(QFile::remove(dir->filePath("kovalt05.ini")));
        QVERIFY(QDir(dir->path()).mkdir("kovalt05.ini"));
    }

    // A bar of the program directory dir; module mode unless arguments say otherwise.
    std::unique_ptr<TForm3> makeBar(const QStringList& args = {}) {
        // The caller owns the bar, so destroying it at the end of a scope runs its destructor's
        // save path, which several tests check.
        auto bar = std::make_unique<TForm3>();
        // The placement store reads and writes kovalt05.ini in the same directory that freshDir
        // filled.
        bar->FormStorage1 = kovalt::PlacementStore(dir->path() + "/", "kovalt05.exe");
        // The argument list starts with the program name, as argv does, so extra arguments follow
        // it.
        bar->SetArguments(QStringList{"kovalt05.exe"} + args);
        // The probe always answers false, so the real keyboard state cannot change how the bar
        // starts.
        bar->SetControlKeyProbe([] { return false; });
        return bar;
    }

    QString stored(const QString& key) const {
        return kovalt::IniFileReadString(dir->filePath("kovalt05.ini"), "TForm3", key, "<none>");
    }

    // The pointer sits 100 pixels from the bar's left and yBelowTop below its top. One notch is an
    // angle of 120, negative toward the user, and sendEvent delivers the event before returning.
    static void wheel(TForm3* bar, int yBelowTop, int angle) {
        const QPoint global(bar->x() + 100, bar->y() + yBelowTop);
        QWheelEvent ev(QPointF(100, yBelowTop), QPointF(global), QPoint(), QPoint(0, angle), Qt::NoButton,
                       Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(bar, &ev);
    }

    // Polls for up to 5 seconds. The close and minimise images do nothing before Ready, as
    // minimiseAndClose_onlyWhenReady shows.
    static void makeReady(TForm3* bar) { QTRY_VERIFY_WITH_TIMEOUT(bar->Ready(), 5000); }

private slots:
    // Runs before every test and every data row, so shown() counts only the current run's boxes.
    void init() { MessageBox::clearShown(); }

    // The screen override is cleared too, because screens_areTheAttachedOnesUnlessOverridden
    // expects the real screens after earlier tests set their own.
    void cleanup() {
        MessageBox::clearShown();
        kovalt::SetProgramDirOverride(QString());
        SetScreensOverride({});
    }

    // The bar lives in an inner scope so the second bar reads only what the close and the
    // destructor left in the file.
    void closeSequence_storesPlaceOpacityAndColour_nextStartShowsThem() {
        freshDir();
        {
            auto bar = makeBar();
            bar->show();
            QVERIFY(AwaitTest(bar.get()));
            bar->move(300, 400);
            for (int i = 0; i < 14; ++i)
                wheel(bar.get(), 5, -120);
            // Each notch in the top strip lowers opacity by 5: 255 - 14 × 5 = 185, where the text
            // turns black (FontColor 0).
            QCOMPARE(bar->Opacity(), 185);
            makeReady(bar.get());
            // With the bar ready, a click on JvImage2 closes it and saves the placement, opacity
            // and colour.
            QTest::mouseClick(barcontrols::JvImage2(bar), Qt::LeftButton);
            QVERIFY(!bar->isVisible());
        }
        // NormPos is left,top,right,bottom: 300 + 230 = 530 and 400 + 82 = 482, also stored under
        // a key that names the 1920x1080 screen.
        QCOMPARE(stored("NormPos(1920x1080)"), QString("300,400,530,482"));
        QCOMPARE(stored("NormPos"), QString("300,400,530,482"));
        QCOMPARE(stored("MinMaxPos"), QString("-1,-1,-1,-1"));
        // The stored value is the primary screen's logical DPI, rounded to a whole number.
        QCOMPARE(stored("PixelsPerInch"),
                 QString::number(qRound(QGuiApplication::primaryScreen()->logicalDotsPerInch())));
        QCOMPARE(stored("ShowCmd"), QString("1"));
        // Destruction does not save again after the close did.
        QCOMPARE(stored("Visible"), QString("0"));
        QCOMPARE(stored("AlphaBlendValue"), QString("185"));
        QCOMPARE(stored("FontColor"), QString("0"));
        QVERIFY(MessageBox::shown().isEmpty());

        // A new bar on the same directory has to restore the saved position, size, opacity and
        // text colour.
        auto again = makeBar();
        again->show();
        QVERIFY(AwaitTest(again.get()));
        QCOMPARE(again->pos(), QPoint(300, 400));
        QCOMPARE(again->size(), QSize(230, 82));
        QCOMPARE(again->Opacity(), 185);
        // windowOpacity is a fraction from 0 to 1, so 185 / 255 scaled back and rounded gives 185
        // again.
        QCOMPARE(qRound(again->windowOpacity() * 255), 185);
        QCOMPARE(again->TextColor(), 0);
        QCOMPARE(again->palette().color(QPalette::WindowText), QColor(Qt::black));
    }

    // 300 keeps its low byte, 300 - 256 = 44, and -1 gives 0xFF = 255. A missing or non-numeric
    // value falls back to opaque 255 and white 16777215 (0xFFFFFF), and so does a missing
    // FontColor.
    void storedOpacity_takesItsLowEightBits_data() {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<int>("opacity");
        QTest::addColumn<int>("colour");
        QTest::newRow("300 gives 44") << QByteArray("[TForm3]\r\nAlphaBlendValue=300\r\nFontColor=0\r\n") << 44 << 0;
        QTest::newRow("-1 gives 255") << QByteArray("[TForm3]\r\nAlphaBlendValue=-1\r\n") << 255 << 16777215;
        QTest::newRow("no file: opaque, white") << QByteArray() << 255 << 16777215;
        QTest::newRow("not a number: the defaults")
            << QByteArray("[TForm3]\r\nAlphaBlendValue=x\r\nFontColor=y\r\n") << 255 << 16777215;
    }

    void storedOpacity_takesItsLowEightBits() {
        QFETCH(QByteArray, ini);
        QFETCH(int, opacity);
        QFETCH(int, colour);
        freshDir(ini);
        auto bar = makeBar();
        bar->show();
        QVERIFY(AwaitTest(bar.get()));
        QCOMPARE(bar->Opacity(), opacity);
        QCOMPARE(qRound(bar->windowOpacity() * 255), opacity);
        QCOMPARE(bar->TextColor(), colour);
    }

    // The bar is 230 × 82. On one 1920 × 1080 screen, x = 3000 becomes 1920 - 230 = 1690, and y =
    // 1050 becomes 1080 - 82 = 998. -225 moves right to 0, and a place already on a screen stays.
    // With a second screen spanning 1920 to 3200, 2500 stays and 3000 becomes 3200 - 230 = 2970.
    void storedPlace_titleStripOffTheScreens_movesTheLeastDistance_data() {
        QTest::addColumn<QList<QRect>>("screens");
        QTest::addColumn<QPoint>("storedAt");
        QTest::addColumn<QPoint>("placed");
        const QList<QRect> one{QRect(0, 0, 1920, 1080)};
        const QList<QRect> two{QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024)};
        QTest::newRow("3000,100 right of the only screen") << one << QPoint(3000, 100) << QPoint(1690, 100);
        QTest::newRow("-500,-500 above and left of it") << one << QPoint(-500, -500) << QPoint(0, 0);
        QTest::newRow("1800,1050 partly on it") << one << QPoint(1800, 1050) << QPoint(1690, 998);
        QTest::newRow("-225,300 icons showing, no title") << one << QPoint(-225, 300) << QPoint(0, 300);
        QTest::newRow("300,400 wholly on it") << one << QPoint(300, 400) << QPoint(300, 400);
        QTest::newRow("2500,100 on a second screen that is there") << two << QPoint(2500, 100) << QPoint(2500, 100);
        QTest::newRow("3000,100 its right end off the second screen") << two << QPoint(3000, 100) << QPoint(2970, 100);
    }

    void storedPlace_titleStripOffTheScreens_movesTheLeastDistance() {
        QFETCH(QList<QRect>, screens);
        QFETCH(QPoint, storedAt);
        QFETCH(QPoint, placed);
        SetScreensOverride(screens);
        // The stored rectangle has the bar's own size, 230 × 82, and PixelsPerInch is fixed at 96.
        freshDir(QStringLiteral("[TForm3]\r\nPixelsPerInch=96\r\nNormPos=%1,%2,%3,%4\r\n")
                     .arg(storedAt.x())
                     .arg(storedAt.y())
                     .arg(storedAt.x() + 230)
                     .arg(storedAt.y() + 82)
                     .toLatin1());
        auto bar = makeBar();
        bar->show();
        QVERIFY(AwaitTest(bar.get()));
        QCOMPARE(bar->pos(), placed);
        // The next close saves the place the bar has then, as always.
        makeReady(bar.get());
        QTest::mouseClick(barcontrols::JvImage2(bar), Qt::LeftButton);
        QVERIFY(!bar->isVisible());
        // The first two fields of NormPos are left and top; the saved place must equal where the
        // bar stood at the close.
        QCOMPARE(stored("NormPos").section(u',', 0, 1),
                 QStringLiteral("%1,%2").arg(bar->pos().x()).arg(bar->pos().y()));
        QVERIFY(MessageBox::shown().isEmpty());
    }

    // Expects the attached screens to be one 1920 × 1080 screen, the geometry the other tests
    // assume; an empty override list brings the attached screens back.
    void screens_areTheAttachedOnesUnlessOverridden() {
        QCOMPARE(ScreenRects(), QList<QRect>{QRect(0, 0, 1920, 1080)});
        SetScreensOverride({QRect(-1280, 0, 1280, 1024)});
        QCOMPARE(ScreenRects(), QList<QRect>{QRect(-1280, 0, 1280, 1024)});
        SetScreensOverride({});
        QCOMPARE(ScreenRects(), QList<QRect>{QRect(0, 0, 1920, 1080)});
    }

    // The [LogON] here has only an IP, so the generated block is not added, and NormPos holds just
    // two values.
    void failedModuleStart_keepsStoredAppearance() {
        freshDir("[LogON]\r\nIP=127.0.0.1\r\n[TForm3]\r\nNormPos=100,200\r\nAlphaBlendValue=100\r\nFontColor=0\r\n");
        auto bar = makeBar();
        // What show does before a module fill that finds no database.
        bar->RestorePlacement();
        QCOMPARE(bar->pos(), QPoint(100, 200));
        // The view is marked as not connected, so NaplnExe takes its path for a missing database,
        // and the queued Yes answers its box.
        bar->Tiles.data.view.Connected = false;
        MessageBox::setNextAnswer(MessageBox::ResultYes);
        bar->NaplnExe();
        QVERIFY(bar->Ending());
        QCOMPARE(stored("AlphaBlendValue"), QString("100"));
        QCOMPARE(stored("FontColor"), QString("0"));
        // The position is still written back.
        QCOMPARE(stored("NormPos"), QString("100,200,380,247"));
        QCOMPARE(stored("Visible"), QString("0"));
    }

    // The store is made unwritable only after the start, because module mode reads the file for
    // its connection test.
    void unwritableStore_isReportedOnce_andTheBarCloses() {
        freshDir();
        const QString path = QDir::toNativeSeparators(dir->filePath("kovalt05.ini"));
        auto bar = makeBar();
        bar->show();
        QVERIFY(AwaitTest(bar.get()));
        makeStoreUnwritable();
        makeReady(bar.get());
        // Answers are queued for up to four boxes, yet the count below requires that exactly one
        // was shown.
        for (int i = 0; i < 4; ++i)
            MessageBox::setNextAnswer(MessageBox::ResultOk);
        // The session-end save, the close and later the destructor each try to write to the
        // unwritable store.
        bar->WMQueryEndSession();
        QTest::mouseClick(barcontrols::JvImage2(bar), Qt::LeftButton);
        QVERIFY(!bar->isVisible());
        QCOMPARE(bar->State(), TForm3::RunState::Ending);
        // Destroying the bar here runs its destructor's save attempt before the boxes are counted.
        bar.reset();
        QCOMPARE(MessageBox::shown().size(), 1);
        const MessageBox::Shown& report = MessageBox::shown().first();
        // The title is derived from the running executable's file name, not from kovalt05.exe.
        QCOMPARE(report.title, kovalt::Application::TitleFromProgramFile(
                                   QFileInfo(QCoreApplication::applicationFilePath()).fileName()));
        // The path appears with native separators, as computed before the store was made
        // unwritable.
        QCOMPARE(report.text, "Unable to write to " + path + ".");
        QCOMPARE(report.icon, MessageBox::Icon::Error);
    }

    // A close from the window system has to be accepted even when the save fails, and it too
    // reports the failure once.
    void windowSystemClose_withUnwritableStore_closesToo() {
        freshDir();
        auto bar = makeBar();
        bar->show();
        QVERIFY(AwaitTest(bar.get()));
        makeStoreUnwritable();
        MessageBox::setNextAnswer(MessageBox::ResultOk);
        // close returns true only if the close event was accepted.
        QVERIFY(bar->close());
        QVERIFY(!bar->isVisible());
        QCOMPARE(MessageBox::shown().size(), 1);
    }

    // Only the place and visibility are written: the opacity set to 80 is not stored, so 120 from
    // the file remains.
    void sessionEnd_savesThePositionOnly() {
        freshDir("[TForm3]\r\nAlphaBlendValue=120\r\n");
        auto bar = makeBar();
        bar->show();
        QVERIFY(AwaitTest(bar.get()));
        // The store listens to the session's end.
        QVERIFY(disconnect(qApp, &QGuiApplication::commitDataRequest, bar.get(), nullptr));
        bar->move(500, 600);
        bar->SetOpacity(80);
        bar->WMQueryEndSession();
        // 500 + 230 = 730 and 600 + 82 = 682.
        QCOMPARE(stored("NormPos"), QString("500,600,730,682"));
        QCOMPARE(stored("Visible"), QString("0"));
        QCOMPARE(stored("AlphaBlendValue"), QString("120"));
    }

    // Here nothing closes the bar, so its destructor saves the place while the bar is still
    // visible, and the opacity is never written.
    void destruction_savesWhenNothingWasSavedSinceTheRestore() {
        freshDir();
        {
            auto bar = makeBar();
            bar->show();
            QVERIFY(AwaitTest(bar.get()));
            bar->move(40, 50);
            // The installer hand-off ends the run without closing the bar.
            bar->EndRun(0);
        }
        // 40 + 230 = 270 and 50 + 82 = 132; Visible is 1 because the bar was never hidden.
        QCOMPARE(stored("NormPos"), QString("40,50,270,132"));
        QCOMPARE(stored("Visible"), QString("1"));
        QCOMPARE(stored("AlphaBlendValue"), QString("<none>"));
    }

    // The snap distance is under 15 pixels. Left 14 goes to 0 while 15 stays, and a right end at
    // 1676 + 230 = 1906 lies 14 from 1920, so it goes to 1690, while 1675 stays. The top snaps but
    // the bottom does not, and a drop past the right edge ends at 1690.
    void move_endsWithSnapping_data() {
        QTest::addColumn<bool>("byTitle");
        QTest::addColumn<QPoint>("dropped");
        QTest::addColumn<QPoint>("expected");
        // The bar is 230 pixels wide on a 1920-pixel screen.
        QTest::newRow("left 14 snaps to 0") << true << QPoint(14, 300) << QPoint(0, 300);
        QTest::newRow("left 15 stays") << true << QPoint(15, 300) << QPoint(15, 300);
        QTest::newRow("left 1676 snaps to the right edge") << true << QPoint(1676, 300) << QPoint(1690, 300);
        QTest::newRow("left 1675 stays") << true << QPoint(1675, 300) << QPoint(1675, 300);
        QTest::newRow("top 14 snaps to 0") << true << QPoint(600, 14) << QPoint(600, 0);
        QTest::newRow("top -40 snaps to 0") << true << QPoint(600, -40) << QPoint(600, 0);
        QTest::newRow("near the bottom stays") << true << QPoint(600, 1070) << QPoint(600, 1070);
        QTest::newRow("past the right edge") << true << QPoint(2500, 300) << QPoint(1690, 300);
        QTest::newRow("by the bar's own surface") << false << QPoint(10, 5) << QPoint(0, 0);
    }

    void move_endsWithSnapping() {
        QFETCH(bool, byTitle);
        QFETCH(QPoint, dropped);
        QFETCH(QPoint, expected);
        freshDir();
        auto bar = makeBar();
        bar->show();
        QVERIFY(AwaitTest(bar.get()));
        // A height of 47 sets the bar's extent for these rows; the size check after the release
        // confirms that snapping moves the bar without resizing it.
        bar->resize(230, 47);
        bar->move(800, 500);
        // Left of Panel1 lies the bar's own surface.
        QWidget* grip = byTitle ? static_cast<QWidget*>(barcontrols::Label1(bar)) : bar.get();
        const QPoint at = byTitle ? QPoint(40, 8) : QPoint(10, 20);
        // The pointer must travel as far as the bar should, so the target is the press point plus
        // dropped - pos, in the grip's coordinates before the move.
        const QPoint to = at + dropped - bar->pos();
        QTest::mousePress(grip, Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseMove(grip, to);
        // During the drag the bar follows the pointer exactly, and snapping happens only on
        // release.
        QCOMPARE(bar->pos(), dropped);
        QTest::mouseRelease(grip, Qt::LeftButton, Qt::NoModifier, to);
        QCOMPARE(bar->pos(), expected);
        QCOMPARE(bar->size(), QSize(230, 47));
        // The move is over: the pointer no longer drags the bar.
        QTest::mouseMove(grip, to + QPoint(30, 30));
        QCOMPARE(bar->pos(), expected);
    }

    // Snapping uses the edges of the monitor the bar is on. Leftmost of these, 1290 lies 10 from
    // the second monitor's edge at 1280, and 2320 + 230 = 2550 lies 10 from 2560. With the primary
    // listed first on the right, 1040 + 230 = 1270 snaps to 1280 - 230 = 1050.
    void move_onTwoMonitors_snapsToTheBarsMonitorAndComesBackThere_data() {
        QTest::addColumn<QList<QRect>>("screens");
        QTest::addColumn<QPoint>("dropped");
        QTest::addColumn<QPoint>("expected");
        // Two 1280-pixel monitors side by side; the primary one (first) on the left or on the right.
        const QList<QRect> leftPrimary{QRect(0, 0, 1280, 1024), QRect(1280, 0, 1280, 1024)};
        const QList<QRect> rightPrimary{QRect(1280, 0, 1280, 1024), QRect(0, 0, 1280, 1024)};
        QTest::newRow("dropped at 2000 on the second: stays") << leftPrimary << QPoint(2000, 300) << QPoint(2000, 300);
        QTest::newRow("the second's left edge") << leftPrimary << QPoint(1290, 300) << QPoint(1280, 300);
        QTest::newRow("the second's right edge") << leftPrimary << QPoint(2320, 10) << QPoint(2330, 0);
        QTest::newRow("primary on the right: a move on it stays")
            << rightPrimary << QPoint(1800, 300) << QPoint(1800, 300);
        QTest::newRow("primary on the right: the other's right edge")
            << rightPrimary << QPoint(1040, 300) << QPoint(1050, 300);
    }

    void move_onTwoMonitors_snapsToTheBarsMonitorAndComesBackThere() {
        QFETCH(QList<QRect>, screens);
        QFETCH(QPoint, dropped);
        QFETCH(QPoint, expected);
        SetScreensOverride(screens);
        freshDir();
        {
            auto bar = makeBar();
            bar->show();
            QVERIFY(AwaitTest(bar.get()));
            bar->resize(230, 82);
            bar->move(800, 500);
            const QPoint at(40, 8);
            const QPoint to = at + dropped - bar->pos();
            QTest::mousePress(barcontrols::Label1(bar), Qt::LeftButton, Qt::NoModifier, at);
            QTest::mouseMove(barcontrols::Label1(bar), to);
            QTest::mouseRelease(barcontrols::Label1(bar), Qt::LeftButton, Qt::NoModifier, to);
            QCOMPARE(bar->pos(), expected);
            makeReady(bar.get());
            QTest::mouseClick(barcontrols::JvImage2(bar), Qt::LeftButton);
            QVERIFY(!bar->isVisible());
        }
        auto again = makeBar();
        again->show();
        QVERIFY(AwaitTest(again.get()));
        QCOMPARE(again->pos(), expected);
    }

    // A drag starts only from the title or from the bar's own surface, so pressing and moving over
    // Panel1 leaves the bar where it was.
    void pressOnPanel1_doesNotMoveTheBar() {
        freshDir();
        auto bar = makeBar();
        bar->show();
        QVERIFY(AwaitTest(bar.get()));
        bar->move(800, 500);
        QTest::mousePress(barcontrols::Panel1(bar), Qt::LeftButton, Qt::NoModifier, QPoint(100, 40));
        QTest::mouseMove(barcontrols::Panel1(bar), QPoint(20, 40));
        QTest::mouseRelease(barcontrols::Panel1(bar), Qt::LeftButton, Qt::NoModifier, QPoint(20, 40));
        QCOMPARE(bar->pos(), QPoint(800, 500));
    }

    // The cursor is first set to an arrow, so the move event is what has to put Cursor_1 back.
    void title_getsItsCursorBackAtEveryMove() {
        freshDir();
        auto bar = makeBar();
        bar->show();
        QVERIFY(AwaitTest(bar.get()));
        barcontrols::Label1(bar)->setCursor(Qt::ArrowCursor);
        QMouseEvent move(QEvent::MouseMove, QPointF(10, 5), barcontrols::Label1(bar)->mapToGlobal(QPointF(10, 5)),
                         Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(barcontrols::Label1(bar), &move);
        QCOMPARE(barcontrols::Label1(bar)->cursor().shape(), Qt::BitmapCursor);
        // Copies of one QPixmap share a cacheKey, so the same key means the title uses Cursor_1's
        // own pixmap, not merely a similar one.
        QCOMPARE(barcontrols::Label1(bar)->cursor().pixmap().cacheKey(), Cursor_1().pixmap().cacheKey());
    }

    void wheelOverTitle_fadesAndSwitchesTextColour() {
        freshDir();
        auto bar = makeBar();
        bar->show();
        QVERIFY(AwaitTest(bar.get()));
        // A panel and caption installed at index 3 give the colour switch tile widgets whose
        // heading and text it must recolour.
        auto* panel = new kovalt::GradientPanel(bar.get());
        auto* caption = new kovalt::TileCaption(panel);
        bar->Tiles.controls[3].panel = panel;
        bar->Tiles.controls[3].caption = caption;
        QCOMPARE(bar->Opacity(), 255);
        for (int i = 1; i <= 13; ++i)
            wheel(bar.get(), 0, -120);
        // 255 - 13 × 5 = 190 is still white text; the next notch reaches 185 and turns the text
        // and both tile widgets black.
        QCOMPARE(bar->Opacity(), 190);
        QCOMPARE(bar->TextColor(), 16777215);
        wheel(bar.get(), 0, -120); // the fourteenth notch
        QCOMPARE(bar->Opacity(), 185);
        QCOMPARE(bar->TextColor(), 0);
        QCOMPARE(bar->palette().color(QPalette::WindowText), QColor(Qt::black));
        QCOMPARE(panel->HeadingColor(), QColor(Qt::black));
        QCOMPARE(caption->TextColor(), QColor(Qt::black));
        QCOMPARE(qRound(bar->windowOpacity() * 255), 185);
        for (int i = 0; i < 40; ++i)
            wheel(bar.get(), 0, -120);
        // 40 more notches would take 185 below 50, but the test expects opacity to stop at 50.
        QCOMPARE(bar->Opacity(), 50);
        // Up the other way: white again from 190, no higher than 245.
        for (int i = 0; i < 27; ++i)
            wheel(bar.get(), 0, 120);
        // 50 + 27 × 5 = 185 keeps black text; one more notch reaches 190 and turns it white again.
        QCOMPARE(bar->Opacity(), 185);
        QCOMPARE(bar->TextColor(), 0);
        wheel(bar.get(), 0, 120);
        QCOMPARE(bar->Opacity(), 190);
        QCOMPARE(bar->TextColor(), 16777215);
        QCOMPARE(caption->TextColor(), QColor(Qt::white));
        QCOMPARE(panel->HeadingColor(), QColor(Qt::white));
        for (int i = 0; i < 20; ++i)
            wheel(bar.get(), 0, 120);
        // 190 + 20 × 5 would be 290, but the test expects a cap of 245.
        QCOMPARE(bar->Opacity(), 245);
        // Two notches in one event step twice; a half notch waits for its other half.
        bar->SetOpacity(53);
        wheel(bar.get(), 3, -240);
        // An angle of -240 counts as two notches, yet from 53 the test expects 48: one step of 5,
        // then no further step below 50.
        QCOMPARE(bar->Opacity(), 48);
        // -60 is half a notch, which alone moves nothing and is held until its other half arrives.
        wheel(bar.get(), 3, -60);
        QCOMPARE(bar->Opacity(), 48);
        QCOMPARE(bar->TextColor(), 0);
    }

    // Only the strip from 0 to 15 pixels below the top fades: 200 ± 5 gives 195 or 205. From 16
    // pixels down, and over the tiles, the wheel scrolls and opacity stays at 200.
    void wheelZone_data() {
        QTest::addColumn<int>("below");
        QTest::addColumn<int>("angle");
        QTest::addColumn<int>("opacity");
        QTest::newRow("15 below the top, toward the user: fades") << 15 << -120 << 195;
        QTest::newRow("15 below the top, away: fades up") << 15 << 120 << 205;
        QTest::newRow("16 below the top, toward the user: scrolls") << 16 << -120 << 200;
        QTest::newRow("16 below the top, away: scrolls") << 16 << 120 << 200;
        QTest::newRow("over the tiles: scrolls") << 40 << -120 << 200;
    }

    void wheelZone() {
        QFETCH(int, below);
        QFETCH(int, angle);
        QFETCH(int, opacity);
        freshDir();
        auto bar = makeBar();
        bar->show();
        QVERIFY(AwaitTest(bar.get()));
        bar->move(100, 300);
        bar->SetOpacity(200);
        bar->NastavBarvuPisma(16777215);
        wheel(bar.get(), below, angle);
        QCOMPARE(bar->Opacity(), opacity);
        // 195 and 205 are both above 185, so the text stays white in every row.
        QCOMPARE(bar->TextColor(), 16777215);
    }

    void minimiseAndClose_onlyWhenReady_data() {
        QTest::addColumn<bool>("ready");
        QTest::addColumn<bool>("minimise");
        QTest::newRow("minimise before ready: nothing") << false << true;
        QTest::newRow("close before ready: nothing") << false << false;
        QTest::newRow("minimise when ready") << true << true;
        QTest::newRow("close when ready") << true << false;
    }

    // Before ShowReadyIndicator both images ignore clicks. Once ready, JvImage5 minimises the bar
    // and JvImage2 closes it and stores its place.
    void minimiseAndClose_onlyWhenReady() {
        QFETCH(bool, ready);
        QFETCH(bool, minimise);
        freshDir();
        auto bar = makeBar();
        barcontrols::Timer1(bar)->setInterval(60000); // the update check waits; only the test opens the gate
        bar->show();
        QVERIFY(AwaitTest(bar.get()));
        QVERIFY(!bar->Ready());
        if (ready) bar->ShowReadyIndicator();
        QTest::mouseClick(minimise ? barcontrols::JvImage5(bar) : barcontrols::JvImage2(bar), Qt::LeftButton);
        if (minimise) {
            // QTRY_COMPARE polls, because the window system may report the minimised state only
            // after the click returns.
            QTRY_COMPARE(bar->isMinimized(), ready);
            QVERIFY(bar->isVisible());
        } else {
            QCOMPARE(bar->isVisible(), !ready);
            QCOMPARE(stored("NormPos") != "<none>", ready);
        }
    }
};

int main(int argc, char** argv) {
    // The program's own application object, so failures reach the general error report.
    kovalt::Application app(argc, argv);
    // qExec runs the private slots in declaration order, with init and cleanup around each test
    // and data row.
    TestWindow test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_window.moc"
