/*
 * Tests the startup of the bar window TForm3. It covers the window's fixed properties and control
 * layout, the pictures drawn for each device pixel ratio, and how the arguments and the Control
 * key choose server or module mode. It also covers the one-second timer that makes the bar ready,
 * the gate on close and minimise, and the appearance kept in kovalt05.ini. Each test builds its
 * bar through makeBar, which gives it a fresh temporary program directory holding the developer
 * marker, an optional data set and a LogON block from writeLogon; cleanup clears the directory
 * override afterwards. Notices are recorded by kovalt::MessageBox, init empties that record, and
 * shown bars are awaited with AwaitTest.
 */
#include "app/notice.h"
#include "app/picture.h"
#include "app/unit3.h"
#include "servers/mariadbinfo.h"
#include "tests/support/barcontrols.h"
#include "util/fileutil.h"
#include "util/ini.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <memory>

// Module mode shows the bar once its connection test, which runs on a thread of its own, has ended.
static bool AwaitTest(TForm3* bar) {
    // qWaitFor keeps processing events until neither the test nor the building is running, or
    // until 15 seconds pass; a timeout returns false, which fails the QVERIFY wrapped around each
    // call.
    return QTest::qWaitFor([bar] { return !bar->Testing() && !bar->Building(); }, 15000);
}

class TestStartup : public QObject {
    Q_OBJECT

private:
    // Replaced by every makeBar call, which deletes the previous temporary directory together with
    // the files copied into it.
    std::unique_ptr<QTemporaryDir> dir;
    // Filled once in initTestCase; its port, user, password and database go into every LogON block
    // this fixture writes.
    MariaDbInfo db;

    // kovalt05.ini with its LogON block on the fixture server, or on a port where nobody listens.
    void writeLogon(bool reachable) {
        int port = db.port;
        if (!reachable) {
            // The probe takes a free port from the system and stops listening when it leaves scope
            // at the end of this block, so the port written below has nobody behind it.
            QTcpServer probe;
            probe.listen(QHostAddress::LocalHost);
            port = probe.serverPort();
        }
        // The second arg call fills %4 with the port as a number, after the three strings have
        // taken %1 to %3; lines end in CRLF.
        QByteArray ini =
            QStringLiteral(
                "[LogON]\r\n;Alfa\r\nIP=127.0.0.1\r\nUser=%1\r\nPassword=%2\r\nDatabase=%3\r\nSQLport=%4\r\n")
                .arg(db.user, db.password, db.database)
                .arg(port)
                .toUtf8();
        QFile old(dir->filePath("kovalt05.ini"));
        if (old.open(QIODevice::ReadOnly)) {
            // Keep the data set's other sections, drop its own LogON block.
            bool inLogon = false;
            // Lines are trimmed, blank ones dropped and CRLF written back, so the new file holds
            // the fresh LogON block first and then the data set's other sections; a LogON header
            // in any letter case starts the skipping, and the next bracketed header ends it.
            for (const QByteArray& line : old.readAll().split('\n')) {
                const QByteArray t = line.trimmed();
                if (t.startsWith('[')) inLogon = t.compare("[LogON]", Qt::CaseInsensitive) == 0;
                if (!inLogon && !t.isEmpty()) ini += t + "\r\n";
            }
            old.close();
        }
        QFile f(dir->filePath("kovalt05.ini"));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(ini);
    }

    // A bar whose program directory is a fresh temporary one, holding the named data set.
    std::unique_ptr<TForm3> makeBar(const QStringList& args = {}, bool control = false, const QString& data = QString(),
                                    bool reachable = true) {
        dir = std::make_unique<QTemporaryDir>();
        // The developer marker: the update check asks no server.
        QFile(dir->filePath("unit3.cpp")).open(QIODevice::WriteOnly);
        if (!data.isEmpty()) {
            // Only files at the top level of KOVALT_TEST_DATA/app/<data> are copied; the directory
            // is fresh, so nothing is there to collide with them.
            const QDir from(qEnvironmentVariable("KOVALT_TEST_DATA") + "/app/" + data);
            for (const QString& f : from.entryList(QDir::Files))
                QFile::copy(from.filePath(f), dir->filePath(f));
        }
        // Runs after the copy, so a data set's own kovalt05.ini keeps its other sections while its
        // LogON block is replaced.
        writeLogon(reachable);
        // The override ends in a slash and is set before the bar is built; cleanup clears it, so
        // no later test inherits this directory.
        kovalt::SetProgramDirOverride(dir->path() + "/");
        auto bar = std::make_unique<TForm3>();
        bar->FormStorage1 = kovalt::PlacementStore(dir->path() + "/", "kovalt05.exe");
        bar->SetArguments(QStringList{"kovalt05.exe"} + args);
        // The bar asks this probe instead of the keyboard; the captured value gives the same
        // answer for the bar's whole life.
        bar->SetControlKeyProbe([control] { return control; });
        return bar;
    }

    // Reads an integer from the TForm3 section of the bar's ini; -12345 comes back when the key is
    // absent, which lets a test show that nothing was written yet.
    int stored(const QString& key) const {
        return kovalt::IniFileReadInt(dir->filePath("kovalt05.ini"), "TForm3", key, -12345);
    }

private slots:
    void initTestCase() {
        db = MariaDbInfo::load();
        QVERIFY2(db.valid(), qPrintable(db.error));
    }

    // Every test starts with an empty record of shown notices.
    void init() { kovalt::MessageBox::clearShown(); }

    void cleanup() { kovalt::SetProgramDirOverride(QString()); }

    void window_hasItsDefinedProperties() {
        auto bar = makeBar();
        // Without an active window the notices are owned by the bar, found without a global pointer.
        QCOMPARE(kovalt::MessageBox::owner(), bar.get());
        QCOMPARE(bar->windowTitle(), QString("Kovalt05"));
        QVERIFY(bar->windowFlags().testFlag(Qt::FramelessWindowHint));
        QVERIFY(bar->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QCOMPARE(bar->windowType(), Qt::Window);
        QVERIFY(bar->testAttribute(Qt::WA_TranslucentBackground));
        QCOMPARE(bar->size(), QSize(280, 47));
        QCOMPARE(bar->font().family(), QString("Verdana"));
        QCOMPARE(bar->font().pixelSize(), 12);
        QCOMPARE(bar->palette().color(QPalette::WindowText), QColor(Qt::white));
        // Panel1's background colour, a light green.
        QCOMPARE(barcontrols::Panel1(bar)->palette().color(QPalette::Window), QColor(183, 255, 183));
        QCOMPARE(barcontrols::Label1(bar)->text(), QString("Kovalt05"));
        QCOMPARE(barcontrols::Label1(bar)->font().family(), QString("Tahoma"));
        QCOMPARE(barcontrols::Label1(bar)->font().pixelSize(), 13);
        QVERIFY(barcontrols::Label1(bar)->font().bold());
        QCOMPARE(barcontrols::Timer1(bar)->interval(), 1000);
        // Timer1 is built with its one-second interval but starts only when showing selects the
        // mode, as modeSelection checks.
        QVERIFY(!barcontrols::Timer1(bar)->isActive());
        // FormCreate: the drag threshold and the title cursor.
        QCOMPARE(QApplication::startDragDistance(), 10);
        QCOMPARE(barcontrols::Label1(bar)->cursor().pixmap().size(), QSize(32, 32));
        QCOMPARE(barcontrols::Label1(bar)->cursor().hotSpot(), QPoint(0, 0));
    }

    void fixedControls_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("rect");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<QSize>("picture");
        // Children of Panel1 count from inside its one-pixel border.
        QTest::newRow("Panel1") << "Panel1" << QRect(20, 0, 200, 47) << true << QSize();
        QTest::newRow("Label1") << "Label1" << QRect(17, 1, 138, 16) << true << QSize();
        // JvImage1 is the ready indicator, hidden until the bar becomes ready, which is why it is
        // listed as not shown.
        QTest::newRow("JvImage1 ready") << "JvImage1" << QRect(51, 28, 83, 15) << false << QSize(83, 15);
        QTest::newRow("JvImage2 close") << "JvImage2" << QRect(161, 3, 16, 16) << true << QSize(16, 16);
        QTest::newRow("JvImage3 up") << "JvImage3" << QRect(3, 3, 16, 16) << false << QSize(16, 16);
        QTest::newRow("JvImage4 down") << "JvImage4" << QRect(3, 28, 16, 16) << false << QSize(16, 16);
        QTest::newRow("JvImage5 minimise") << "JvImage5" << QRect(181, 3, 16, 16) << true << QSize(16, 16);
        QTest::newRow("JvProgressBar1") << "JvProgressBar1" << QRect(25, 19, 143, 10) << false << QSize();
    }

    void fixedControls() {
        QFETCH(QString, name);
        QFETCH(QRect, rect);
        QFETCH(bool, shown);
        QFETCH(QSize, picture);
        auto bar = makeBar();
        QWidget* control = bar->findChild<QWidget*>(name);
        QVERIFY(control);
        // The design places; showing fills the column, which sets the bar's width from its tiles.
        QCOMPARE(control->geometry(), rect);
        QCOMPARE(control->isHidden(), !shown);
        // With a one-minute interval the timer cannot fire within the test, so the ready indicator
        // stays hidden after show as it was before.
        barcontrols::Timer1(bar)->setInterval(60000); // keep the ready indicator hidden
        bar->show();
        QVERIFY(AwaitTest(bar.get()));
        QCOMPARE(control->isHidden(), !shown);
        // Rows with an invalid QSize are not pictures and skip the pixmap check.
        if (picture.isValid()) {
            auto* p = qobject_cast<kovalt::Picture*>(control);
            QVERIFY(p);
            QCOMPARE(p->Pixmap().size(), picture);
            // The pictures must keep their transparency.
            QVERIFY(p->Pixmap().hasAlphaChannel());
        }
    }

    void pictures_drawnForTheDevicePixelRatio_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("art");
        QTest::addColumn<qreal>("ratio");
        const std::pair<const char*, const char*> pictures[] = {{"JvImage1", "ready.png"},
                                                                {"JvImage2", "close.png"},
                                                                {"JvImage3", "up.png"},
                                                                {"JvImage4", "down.png"},
                                                                {"JvImage5", "minimise.png"}};
        // Five pictures at three ratios make fifteen rows, named like "close.png 150 %".
        for (const auto& [name, art] : pictures) {
            for (const qreal ratio : {1.0, 1.5, 2.0})
                QTest::addRow("%s %d %%", art, int(ratio * 100)) << name << art << ratio;
        }
    }

    void pictures_drawnForTheDevicePixelRatio() {
        QFETCH(QString, name);
        QFETCH(QString, art);
        QFETCH(qreal, ratio);
        auto bar = makeBar();
        auto* picture = bar->findChild<kovalt::Picture*>(name);
        QVERIFY(picture);
        // The picture as a screen of that ratio shows it.
        QImage shown(picture->size() * ratio, QImage::Format_ARGB32_Premultiplied);
        shown.setDevicePixelRatio(ratio);
        shown.fill(Qt::transparent);
        picture->render(&shown, QPoint(), QRegion(), QWidget::DrawChildren);
        const QImage stored(QStringLiteral(":/kovalt05/") + art);
        // Pixels neither clear nor solid: the soft edge, one pixel wide when drawn for the ratio, about
        // as wide as the ratio when the stored picture is enlarged.
        const auto softEdge = [](const QImage& image) {
            int n = 0;
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    const int alpha = qAlpha(image.pixel(x, y));
                    // Alpha from 25 to 231 counts as soft; nearly clear or nearly solid pixels do
                    // not.
                    n += alpha > 24 && alpha < 232;
                }
            }
            return n;
        };
        // The same pixels, but for the rounding of premultiplied colours.
        const auto largestDifference = [](const QImage& a, const QImage& b) {
            // 256 is larger than any channel difference, so a size mismatch fails every "<= 2"
            // check.
            if (a.size() != b.size()) return 256;
            const QImage x = a.convertToFormat(QImage::Format_ARGB32_Premultiplied);
            const QImage y = b.convertToFormat(QImage::Format_ARGB32_Premultiplied);
            int most = 0;
            for (int row = 0; row < x.height(); ++row) {
                for (int col = 0; col < x.width(); ++col) {
                    const QRgb p = x.pixel(col, row);
                    const QRgb q = y.pixel(col, row);
                    most = std::max({most, qAbs(qRed(p) - qRed(q)), qAbs(qGreen(p) - qGreen(q)),
                                     qAbs(qBlue(p) - qBlue(q)), qAbs(qAlpha(p) - qAlpha(q))});
                }
            }
            return most;
        };
        if (ratio == 1.0) {
            // At 100 % the stored picture, as always.
            QVERIFY(largestDifference(shown, stored) <= 2);
            return;
        }
        const QImage drawn = kovalt::DrawnPicture(art, ratio).toImage();
        // A 16 by 16 picture drawn for 2.0 must be 32 by 32 pixels.
        QCOMPARE(drawn.size(), stored.size() * ratio);
        // At a whole ratio the drawn picture is shown as it is; at 150 % its pixels cannot all fall on
        // the screen's (a 15-pixel picture is 22.5 pixels high), which the soft edges below allow for.
        if (ratio == 2.0) QVERIFY(largestDifference(shown, drawn) <= 2);
        // Crisper than the stored picture enlarged, as the screen would show it otherwise.
        QImage enlarged(shown.size(), QImage::Format_ARGB32_Premultiplied);
        enlarged.setDevicePixelRatio(ratio);
        enlarged.fill(Qt::transparent);
        {
            QPainter painter(&enlarged);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawImage(QRect(QPoint(), picture->size()), stored);
        }
        // At 150 % an edge a whole number of pixels from the picture's corner falls between two of the
        // screen's pixels either way: there the drawn picture is only no softer.
        const int soft = softEdge(shown);
        // At 2.0 the drawn picture may have at most three quarters of the enlarged one's soft
        // pixels (soft * 4 <= enlarged * 3); at 1.5 up to 130 % (soft * 10 <= enlarged * 13). For
        // example, 40 enlarged soft pixels allow 30 at 200 % and 52 at 150 %.
        QVERIFY2(ratio == 2.0 ? soft * 4 <= softEdge(enlarged) * 3 : soft * 10 <= softEdge(enlarged) * 13,
                 qPrintable(
                     QStringLiteral("%1 soft pixels at %2, %3 enlarged").arg(soft).arg(ratio).arg(softEdge(enlarged))));
        // The same picture: drawn back at 100 %, it is the stored one within a soft edge's difference.
        const QImage small = kovalt::DrawnPicture(art, 1.0).toImage().convertToFormat(QImage::Format_ARGB32);
        const QImage reference = stored.convertToFormat(QImage::Format_ARGB32);
        int differ = 0;
        for (int y = 0; y < reference.height(); ++y) {
            for (int x = 0; x < reference.width(); ++x)
                differ += qAbs(qAlpha(small.pixel(x, y)) - qAlpha(reference.pixel(x, y))) > 128;
        }
        // At most one pixel in twenty may differ: 12 of the 256 in a 16 by 16 picture, or 62 of
        // the 1245 in the 83 by 15 one.
        QVERIFY2(differ <= reference.width() * reference.height() / 20, qPrintable(QString::number(differ)));
    }

    void anchoredControls_followTheBarsSize() {
        auto bar = makeBar();
        bar->show();
        QVERIFY(AwaitTest(bar.get()));
        // The width shrinks by 50, from 280 to 230, and the height grows from 47 to 100.
        bar->resize(230, 100);
        // Panel1 keeps its margins, so it loses the same 50 in width (200 to 150); Label1,
        // JvImage2 and JvImage5 follow its right edge, so each loses or moves by 50 as well.
        QCOMPARE(barcontrols::Panel1(bar)->geometry(), QRect(20, 0, 150, 100));
        QCOMPARE(barcontrols::Label1(bar)->geometry(), QRect(17, 1, 88, 16));
        QCOMPARE(barcontrols::JvImage2(bar)->geometry(), QRect(111, 3, 16, 16));
        QCOMPARE(barcontrols::JvImage5(bar)->geometry(), QRect(131, 3, 16, 16));
        QCOMPARE(barcontrols::JvImage3(bar)->geometry(), QRect(3, 3, 16, 16));
        // Their tops follow Panel1: its height - 20. The ready indicator, anchored to the right,
        // would start at 1, under the down arrow; it starts right of the arrow instead.
        QCOMPARE(barcontrols::JvImage1(bar)->geometry(), QRect(21, 81, 83, 15));
        QCOMPARE(barcontrols::JvImage4(bar)->geometry(), QRect(3, 81, 16, 16));
        // The progress bar keeps 18 pixels below it, 47 - (19 + 10) before and 100 - (72 + 10)
        // now, and it loses 50 in width like Panel1.
        QCOMPARE(barcontrols::JvProgressBar1(bar)->geometry(), QRect(25, 72, 93, 10));
    }

    void modeSelection_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("control");
        QTest::addColumn<bool>("serverMode");
        // Only the first argument counts, and it must be exactly /V in either letter case; the
        // Control key selects server mode whatever the arguments are.
        QTest::newRow("no argument") << QStringList{} << false << false;
        QTest::newRow("/V") << QStringList{"/V"} << false << true;
        QTest::newRow("small v") << QStringList{"/v"} << false << true;
        QTest::newRow("/V as the second argument") << QStringList{"x", "/V"} << false << false;
        QTest::newRow("minus instead of slash") << QStringList{"-V"} << false << false;
        QTest::newRow("a character after the V") << QStringList{"/VX"} << false << false;
        QTest::newRow("/V with more arguments") << QStringList{"/v", "x"} << false << true;
        QTest::newRow("Control alone") << QStringList{} << true << true;
        QTest::newRow("Control with /V") << QStringList{"/V"} << true << true;
        QTest::newRow("Control with another argument") << QStringList{"-V"} << true << true;
    }

    void modeSelection() {
        QFETCH(QStringList, args);
        QFETCH(bool, control);
        QFETCH(bool, serverMode);
        auto bar = makeBar(args, control);
        QSignalSpy selected(bar.get(), &TForm3::modeSelected);
        bar->show();
        QVERIFY(AwaitTest(bar.get()));
        QCOMPARE(selected.size(), 1);
        // modeSelected carries the chosen mode, true meaning server mode, as its first argument.
        QCOMPARE(selected.first().first().toBool(), serverMode);
        QCOMPARE(bar->Tiles.data.view.ServerMode, serverMode);
        // Module mode ran the connection test.
        QCOMPARE(bar->Tiles.data.view.Connected, !serverMode);
        QVERIFY(barcontrols::Timer1(bar)->isActive());
        QCOMPARE(bar->State(), TForm3::RunState::Waiting);

        // Hiding and showing the bar again must not select the mode a second time, so the spy
        // still holds one emission.
        bar->hide();
        bar->show();
        QVERIFY(AwaitTest(bar.get()));
        QCOMPARE(selected.size(), 1);
    }

    void timer_runsTheCheckOnceAfterOneSecond() {
        auto bar = makeBar();
        QElapsedTimer clock;
        clock.start();
        bar->show();
        QVERIFY(AwaitTest(bar.get()));
        // Right after the connection test, less than a second has passed, so the bar is not ready
        // yet.
        QVERIFY(!bar->Ready());
        QTRY_VERIFY_WITH_TIMEOUT(bar->Ready(), 5000);
        // Readiness came only after Timer1's one-second interval, and the timer stopped after that
        // single run.
        QVERIFY(clock.elapsed() >= 1000);
        QVERIFY(!barcontrols::Timer1(bar)->isActive());
        QCOMPARE(bar->State(), TForm3::RunState::Ready);
    }

    void gate_closeAndMinimiseWaitForTheReadyIndicator() {
        auto bar = makeBar();
        bar->show();
        QVERIFY(AwaitTest(bar.get()));
        // Before the bar is ready, clicks on minimise and close do nothing.
        QTest::mouseClick(barcontrols::JvImage5(bar), Qt::LeftButton);
        QVERIFY(!bar->isMinimized());
        QTest::mouseClick(barcontrols::JvImage2(bar), Qt::LeftButton);
        QVERIFY(bar->isVisible());
        // The close sequence has not run, so the ini still lacks the key and the sentinel comes
        // back.
        QCOMPARE(stored("AlphaBlendValue"), -12345);

        QTRY_VERIFY_WITH_TIMEOUT(bar->Ready(), 5000);
        QTest::mouseClick(barcontrols::JvImage5(bar), Qt::LeftButton);
        QTRY_VERIFY(bar->isMinimized());
        bar->showNormal();
        QTest::mouseClick(barcontrols::JvImage2(bar), Qt::LeftButton);
        QVERIFY(!bar->isVisible());
        QCOMPARE(bar->State(), TForm3::RunState::Ending);
        // The close sequence writes opacity 255 and FontColor 16777215, which is 0xFFFFFF, the
        // white text colour.
        QCOMPARE(stored("AlphaBlendValue"), 255);
        QCOMPARE(stored("FontColor"), 16777215);
    }

    void windowSystemClose_worksBeforeReady() {
        auto bar = makeBar();
        bar->show();
        QVERIFY(AwaitTest(bar.get()));
        QVERIFY(!bar->Ready());
        // Unlike the close picture, the window system's close is not gated: it works before ready,
        // stops Timer1 and writes back the appearance.
        QVERIFY(bar->close());
        QVERIFY(!bar->isVisible());
        QVERIFY(!barcontrols::Timer1(bar)->isActive());
        QCOMPARE(stored("AlphaBlendValue"), 255);
    }

    void storedAppearance_isAppliedAndWrittenBack_data() {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("module mode") << QStringList{};
        QTest::newRow("server mode") << QStringList{"/V"};
    }

    void storedAppearance_isAppliedAndWrittenBack() {
        QFETCH(QStringList, args);
        // The "stored" data set's ini supplies the appearance that this test checks.
        auto bar = makeBar(args, false, "stored");
        bar->show();
        QVERIFY(AwaitTest(bar.get()));
        // The stored 300 keeps its low 8 bits.
        QCOMPARE(bar->Opacity(), 44);
        QCOMPARE(qRound(bar->windowOpacity() * 255), 44);
        QCOMPARE(bar->TextColor(), 0);
        QCOMPARE(bar->palette().color(QPalette::WindowText), QColor(Qt::black));
        // The changed opacity is what close writes back, not the value that was loaded.
        bar->SetOpacity(200);
        bar->close();
        QCOMPARE(stored("AlphaBlendValue"), 200);
        QCOMPARE(stored("FontColor"), 0);
    }

    void failedConnection_showsNoticeClosesAndEndsWithZero() {
        // The LogON block points at a port with no listener.
        auto bar = makeBar({}, false, "stored", false);
        // Connected is forced to false so that the direct NaplnExe call takes the failure path.
        bar->Tiles.data.view.Connected = false;
        // The queued answer is consumed by the notice, which offers only OK.
        kovalt::MessageBox::setNextAnswer(kovalt::MessageBox::ResultYes);
        bar->NaplnExe();
        QCOMPARE(kovalt::MessageBox::shown().size(), 1);
        const auto& notice = kovalt::MessageBox::shown().first();
        QCOMPARE(notice.title, QString("Kovalt05"));
        QVERIFY(notice.text.startsWith("Se serverem SQL "));
        QVERIFY(notice.text.endsWith(" se nelze spojit!"));
        QCOMPARE(notice.buttons, QStringList{"OK"});
        QVERIFY(bar->Ending());
        QCOMPARE(bar->ExitCode(), 0);
        QVERIFY(!barcontrols::Timer1(bar)->isActive());
        // Showing a bar that has already ended does not display it.
        bar->show();
        QVERIFY(AwaitTest(bar.get()));
        QVERIFY(!bar->isVisible());
    }

    void endRun_whileFilling_neverShowsTheBar() {
        auto bar = makeBar();
        // The run is ended from inside mode selection, before the bar has finished filling.
        connect(bar.get(), &TForm3::modeSelected, bar.get(), [&bar] { bar->EndRun(0); });
        bar->show();
        QVERIFY(AwaitTest(bar.get()));
        QVERIFY(!bar->isVisible());
        QVERIFY(bar->Ending());
        QCOMPARE(bar->ExitCode(), 0);
    }
};

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
