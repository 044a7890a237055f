// The update check on the real bar, against a real FTP server on 127.0.0.1.

#include "tests/app/updatebar.h"
#include "tests/update/updatetesthelpers.h"

#include "app/notice.h"
#include "app/picture.h"
#include "app/unit3.h"
#include "tests/support/barcontrols.h"
#include "update/signature.h"
#include "util/fileutil.h"
#include "util/ini.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProgressBar>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include <memory>

using kovalt::MessageBox;
using namespace updatetest;

class TestUpdateCheckBar : public QObject {
    Q_OBJECT

private:
    // A fresh site is built by init for every test and reset by cleanup.
    std::unique_ptr<UpdateSite> site;

    std::unique_ptr<TForm3> makeBar() { return MakeUpdateBar(*site); }

    QString stored(const QString& key) const {
        return kovalt::IniFileReadString(site->at("kovalt05.ini"), "TForm3", key, "<none>");
    }

    // Each recorded notice becomes "title: text", so a whole run can be compared with a
    // QStringList.
    static QStringList texts() {
        QStringList out;
        for (const MessageBox::Shown& s : MessageBox::shown())
            out << s.title + ": " + s.text;
        return out;
    }

    // Any state other than Waiting, Checking or Filling means the check has ended, whatever its
    // outcome, so tests poll this before they inspect the bar.
    static bool checkOver(TForm3* bar) {
        return bar->State() != TForm3::RunState::Waiting && bar->State() != TForm3::RunState::Checking &&
               bar->State() != TForm3::RunState::Filling;
    }

private slots:
    void init() {
        MessageBox::clearShown();
        site = std::make_unique<UpdateSite>();
        QVERIFY(site->prepare());
    }

    void cleanup() {
        MessageBox::clearShown();
        kovalt::SetProgramDirOverride(QString());
        qunsetenv("ARGDUMP_OUT");
        site.reset();
    }

    void outcome_N_or_E_endsWithTheReadyIndicator_data() {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QStringList>("messages");
        // The same version on the server gives outcome N with no notice; a rejected login gives E
        // with the error notice.
        QTest::newRow("N: remote equal to local") << "equal.ver"
                                                  << "heslo" << QStringList();
        QTest::newRow("E: login rejected") << "equal.ver"
                                           << "spatne" << QStringList{"Kovalt05: " + kErrorText};
    }

    void outcome_N_or_E_endsWithTheReadyIndicator() {
        QFETCH(QString, version);
        QFETCH(QString, password);
        QFETCH(QStringList, messages);
        QVERIFY(site->publishData(version));
        FtpFixture server(site->server.path(), site->serverLog());
        QVERIFY2(server.ok(), qPrintable(server.error()));
        QVERIFY(site->writeIni(server.port(), {{"FTPpassword", password}}));
        // An answer is queued only when a notice is expected.
        if (!messages.isEmpty()) MessageBox::setNextAnswer(MessageBox::ResultOk);

        auto bar = makeBar();
        bar->show();
        QTRY_VERIFY_WITH_TIMEOUT(checkOver(bar.get()), 30000);
        QCOMPARE(bar->State(), TForm3::RunState::Ready);
        QVERIFY(bar->Ready());
        QVERIFY(barcontrols::JvProgressBar1(bar)->isHidden());
        // The progress bar is hidden again but keeps a value from 1 to 100.
        QVERIFY(barcontrols::JvProgressBar1(bar)->value() >= 1 && barcontrols::JvProgressBar1(bar)->value() <= 100);
        QCOMPARE(texts(), messages);
        QVERIFY(!barcontrols::Timer1(bar)->isActive());
        QVERIFY(bar->isVisible());
        // The check connected exactly once.
        QCOMPARE(server.commands("CONNECT").size(), 1);
        // The gate is open: the close picture closes the bar.
        QTest::mouseClick(barcontrols::JvImage2(bar), Qt::LeftButton);
        QVERIFY(!bar->isVisible());
    }

    // The installer's data stops half-way and the connections stay open: after the bar's minute
    // without data (shortened here) the check ends with its error notice and the bar is ready.
    void stalledInstaller_givesErrorDeletesThePartAndShowsReady() {
        QVERIFY(site->publishData("newer.ver"));
        // A 600000-byte installer, which the server stops sending partway through.
        QVERIFY(site->publish("setupkovalt05.exe", AwkwardBytes(600000)));
        FtpFixture server(site->server.path(), site->serverLog(), {"--stall-retr", "setupkovalt05.exe"});
        QVERIFY2(server.ok(), qPrintable(server.error()));
        QVERIFY(site->writeIni(server.port()));
        MessageBox::setNextAnswer(MessageBox::ResultOk);

        auto bar = makeBar();
        // The default idle limit is one minute; it is shortened before show, because showing
        // starts the check.
        QCOMPARE(bar->IdFTP1.TransferIdleLimit(), std::chrono::milliseconds(60000));
        bar->IdFTP1.SetTransferIdleLimit(std::chrono::milliseconds(1500));
        bar->show();
        QTRY_VERIFY_WITH_TIMEOUT(checkOver(bar.get()), 30000);
        QCOMPARE(bar->State(), TForm3::RunState::Ready);
        QVERIFY(bar->Ready());
        QVERIFY(barcontrols::JvProgressBar1(bar)->isHidden());
        QCOMPARE(texts(), QStringList{"Kovalt05: " + kErrorText});
        QCOMPARE(server.commands("RETR").last(), QString("RETR setupkovalt05.exe"));
        // Neither the installer nor its partial download is left.
        QCOMPARE(site->files(), (QStringList{"kovalt05.exe", "kovalt05.ini", "setupkovalt05.ver", "verze.log"}));
        QVERIFY(bar->isVisible());
    }

    void developerMarker_skipsTheCheck() {
        // With this marker in the program directory, the check never asks the server.
        QVERIFY(updatetest::WriteAll(site->at("unit3.cpp"), "// marker"));
        // A server that would answer; the check must not ask it.
        QVERIFY(site->publishData("newer.ver"));
        FtpFixture server(site->server.path(), site->serverLog());
        QVERIFY2(server.ok(), qPrintable(server.error()));
        QVERIFY(site->writeIni(server.port()));
        // A snapshot of the site's files, which must be unchanged at the end.
        const QStringList before = site->files();

        auto bar = makeBar();
        bar->show();
        QVERIFY(!barcontrols::JvProgressBar1(bar)->isHidden()); // server mode shows it while it waits
        QTRY_VERIFY_WITH_TIMEOUT(bar->Ready(), 5000);
        QCOMPARE(bar->State(), TForm3::RunState::Ready);
        QVERIFY(barcontrols::JvProgressBar1(bar)->isHidden());
        QVERIFY(MessageBox::shown().isEmpty());
        QCOMPARE(site->files(), before);
        QVERIFY(server.commands("CONNECT").isEmpty());
    }

    void outcome_A_startsTheInstallerAndEndsWithoutTheCloseSequence() {
        QVERIFY(site->publishData("newer.ver"));
        // The published installer is the program named by KOVALT_ARGDUMP, which writes its
        // arguments to the file named in ARGDUMP_OUT.
        QVERIFY(site->publish("setupkovalt05.exe", ReadAll(qEnvironmentVariable("KOVALT_ARGDUMP"))));
        FtpFixture server(site->server.path(), site->serverLog());
        QVERIFY2(server.ok(), qPrintable(server.error()));
        QVERIFY(site->writeIni(server.port()));
        const QString dump = site->server.path() + "/argdump.out";
        qputenv("ARGDUMP_OUT", dump.toUtf8());
        MessageBox::setNextAnswer(MessageBox::ResultOk);
        const InstallerFolderCurrent current(site->programDir());

        auto bar = makeBar();
        bar->show();
        bar->move(300, 200);
        // The program's own loop: the hand-off must end it, with the normal exit code.
        QTimer::singleShot(60000, qApp, [] { QCoreApplication::exit(99); });
        QCOMPARE(QCoreApplication::exec(), 0);

        QCOMPARE(bar->State(), TForm3::RunState::Ending);
        QCOMPARE(bar->ExitCode(), 0);
        QVERIFY(!bar->Ready());
        QVERIFY(barcontrols::JvProgressBar1(bar)->isHidden());
        QCOMPARE(texts(), QStringList{"Kovalt05: " + kHandOffText});
        QCOMPARE(ReadAll(site->at("setupkovalt05.exe")), ReadAll(qEnvironmentVariable("KOVALT_ARGDUMP")));
        const kovalt::TextFile log = kovalt::ReadTextFile(site->at("updlog/kovalt05.log"));
        QCOMPARE(log.lines.size(), 1);
        QVERIFY2(log.lines[0].endsWith(" - NOVÁ VERZE programu (instalátor nebyl podepsán)"), qPrintable(log.lines[0]));

        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(dump), 10000);
        const QStringList dumped = QString::fromUtf8(ReadAll(dump)).split(u'\n', Qt::SkipEmptyParts);
        // Three lines, the second being the installer's canonical path and the third the /DIR=
        // option with the program directory.
        QCOMPARE(dumped.size(), 3);
        QCOMPARE(QDir::fromNativeSeparators(dumped[1]), QFileInfo(site->at("setupkovalt05.exe")).canonicalFilePath());
        QCOMPARE(dumped[2], "/DIR=" + site->programDir());

        // FormClose never ran; the destruction saves the position only.
        QCOMPARE(stored("AlphaBlendValue"), QString("<none>"));
        QCOMPARE(stored("FontColor"), QString("<none>"));
        // Destroying the bar writes NormPos starting at the position set by move(300, 200).
        bar.reset();
        QCOMPARE(stored("AlphaBlendValue"), QString("<none>"));
        QVERIFY2(stored("NormPos").startsWith("300,200,"), qPrintable(stored("NormPos")));
    }

    void signedUpdate_handsOffOnlyTheSignedInstaller_data() {
        QTest::addColumn<bool>("tampered");
        QTest::newRow("signed installer: hand-off") << false;
        QTest::newRow("installer changed after signing: E") << true;
    }

    void signedUpdate_handsOffOnlyTheSignedInstaller() {
        QFETCH(bool, tampered);
        // The public key derived from this seed goes into FTPkey, and the signature file below is
        // made with the same seed.
        const QByteArray seed = QByteArray::fromHex("0b67cc2ab3e6e4e3d4bd1f0e7c0ad7a1dc2b63a5f1e5d8ae8b06b1bb6b4bd2c1");
        const QByteArray installer = ReadAll(qEnvironmentVariable("KOVALT_ARGDUMP"));
        // The release records the name, size and SHA-256 of the untouched installer.
        const kovalt::SignedRelease release{"setupkovalt05.exe", installer.size(), kovalt::Sha256Of(installer),
                                            "2026-03-14 09:26:54"};
        QVERIFY(site->publishData("newer.ver"));
        QByteArray published = installer;
        // Flipping the lowest bit of the middle byte keeps the size as signed while changing the
        // hash.
        if (tampered) published[published.size() / 2] = char(published[published.size() / 2] ^ 1);
        QVERIFY(site->publish("setupkovalt05.exe", published));
        QVERIFY(site->publish("setupkovalt05.sig", kovalt::SignatureFileText(release, seed)));
        FtpFixture server(site->server.path(), site->serverLog());
        QVERIFY2(server.ok(), qPrintable(server.error()));
        QVERIFY(site->writeIni(server.port(), {{"FTPkey", QString::fromLatin1(kovalt::PublicKeyOf(seed).toBase64())}}));
        const QString dump = site->server.path() + "/argdump.out";
        qputenv("ARGDUMP_OUT", dump.toUtf8());
        MessageBox::setNextAnswer(MessageBox::ResultOk);
        // Windows looks for the installer in the running program's folder first.
        const InstallerFolderCurrent current(site->programDir());

        auto bar = makeBar();
        bar->show();
        if (!tampered) {
            QTimer::singleShot(60000, qApp, [] { QCoreApplication::exit(99); });
            QCOMPARE(QCoreApplication::exec(), 0);
            QCOMPARE(bar->State(), TForm3::RunState::Ending);
            QCOMPARE(texts(), QStringList{"Kovalt05: " + kHandOffText});
            QCOMPARE(ReadAll(site->at("setupkovalt05.exe")), installer);
            QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(dump), 10000);
            return;
        }
        QTRY_VERIFY_WITH_TIMEOUT(checkOver(bar.get()), 30000);
        QCOMPARE(bar->State(), TForm3::RunState::Ready);
        QVERIFY(bar->Ready());
        // Its own warning box with the reason, not the connection failure's.
        QCOMPARE(texts(), QStringList{"Kovalt05: Nová verze nebyla nainstalována: instalátor nemá platný podpis!\r"
                                      "Důvod: obsah instalátoru nesouhlasí s podpisem."});
        QCOMPARE(MessageBox::shown().first().icon, MessageBox::Icon::Warning);
        // After the rejection, neither the installer nor its signature file is kept.
        QVERIFY(!QFile::exists(site->at("setupkovalt05.exe")));
        QVERIFY(!QFile::exists(site->at("setupkovalt05.sig")));
        const kovalt::TextFile log = kovalt::ReadTextFile(site->at("updlog/kovalt05.log"));
        QCOMPARE(log.lines.size(), 1);
        QVERIFY2(log.lines[0].endsWith(" - NEPLATNÝ PODPIS: obsah instalátoru nesouhlasí s podpisem"),
                 qPrintable(log.lines[0]));
        // Half a second gives any started installer time to write its dump; none must appear.
        QTest::qWait(500);
        QVERIFY(!QFile::exists(dump));
    }

    // The check's transfer waits on its worker: the timer's handler has returned long before the
    // check ends, and the window thread runs other work (a timer that keeps firing) meanwhile,
    // with nothing pumping events inside a handler.
    void slowTransfer_leavesTheWindowThreadFree() {
        QVERIFY(site->publishData("newer.ver"));
        QVERIFY(site->publish("setupkovalt05.exe", "installer"));
        FtpFixture server(site->server.path(), site->serverLog(), {"--delay-login", "2"});
        QVERIFY2(server.ok(), qPrintable(server.error()));
        QVERIFY(site->writeIni(server.port()));
        MessageBox::setNextAnswer(MessageBox::ResultOk);

        auto bar = makeBar();
        TForm3* b = bar.get();
        // Connected after Timer1Timer, so it runs once that handler has returned.
        bool handlerReturned = false;
        // Qt calls slots in the order they were connected, so this lambda runs only after the
        // bar's own handler has returned.
        connect(barcontrols::Timer1(b), &QTimer::timeout, b, [&] { handlerReturned = true; });
        int ticksWhileChecking = 0;
        bool returnedBeforeTick = true;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, b, [&] {
            // Only ticks that arrive while the check is running are counted.
            if (!b->Checking()) return;
            ++ticksWhileChecking;
            returnedBeforeTick = returnedBeforeTick && handlerReturned;
        });
        ticker.start(50);
        bar->show();
        QTRY_VERIFY_WITH_TIMEOUT(ticksWhileChecking > 0 && !b->Checking(), 30000);
        ticker.stop();
        // Ten ticks at 50 ms each need at least half a second of checking with the event loop
        // turning; the two-second login delay allows about forty.
        QVERIFY2(ticksWhileChecking >= 10, qPrintable(QString::number(ticksWhileChecking)));
        QVERIFY(returnedBeforeTick);
        QVERIFY(server.commands("RETR").contains("RETR setupkovalt05.ver"));
    }

    // A close, or the bar's end, while the installer trickles in: the transfer is aborted at once,
    // nothing is shown, kept or started.
    void closeDuringTheTransfer_endsPromptlyWithNoMessage_data() {
        QTest::addColumn<bool>("destroy");
        QTest::newRow("window closed") << false;
        QTest::newRow("bar destroyed") << true;
    }

    void closeDuringTheTransfer_endsPromptlyWithNoMessage() {
        QFETCH(bool, destroy);
        QVERIFY(site->publishData("newer.ver"));
        // 64 KiB of 'x', which the server sends only a little at a time.
        QVERIFY(site->publish("setupkovalt05.exe", QByteArray(64 * 1024, 'x')));
        FtpFixture server(site->server.path(), site->serverLog(), {"--trickle-retr", "setupkovalt05.exe"});
        QVERIFY2(server.ok(), qPrintable(server.error()));
        QVERIFY(site->writeIni(server.port()));

        auto bar = makeBar();
        bar->show();
        // Waits until the installer transfer has begun, while the check is still running.
        QTRY_VERIFY_WITH_TIMEOUT(server.commands("RETR").contains("RETR setupkovalt05.exe"), 20000);
        QVERIFY(bar->Checking());
        QElapsedTimer clock;
        clock.start();
        if (destroy) {
            bar.reset();
        } else {
            bar->close();
            // close does not wait for the worker, so the test polls until the worker has stopped.
            QTRY_VERIFY_WITH_TIMEOUT(!bar->UpdateCheck1.Running(), 20000);
            QCOMPARE(bar->State(), TForm3::RunState::Ending);
        }
        // The trickle alone would take the transfer's whole deadline, over ten seconds.
        QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
        // 300 ms lets any late notice or file appear before the checks below.
        QTest::qWait(300);
        QVERIFY2(MessageBox::shown().isEmpty(), qPrintable(texts().join('\n')));
        QVERIFY(!QFile::exists(site->at("setupkovalt05.exe")));
        QVERIFY(!QFile::exists(site->at("setupkovalt05.exe.part")));
        QVERIFY(!QFile::exists(site->at("updlog")));
    }

    void slowCheck_keepsTheBarAnsweringAndSurvivesAClose() {
        QVERIFY(site->publishData("newer.ver"));
        QVERIFY(site->publish("setupkovalt05.exe", "installer"));
        FtpFixture server(site->server.path(), site->serverLog(), {"--delay-login", "3"});
        QVERIFY2(server.ok(), qPrintable(server.error()));
        QVERIFY(site->writeIni(server.port()));

        auto bar = makeBar();
        TForm3* b = bar.get();
        bool checkingThen = false;
        bool progressThen = false;
        int opacityThen = -1;
        bool stillOpenAfterPicture = false;
        // Runs from the check's own waiting, once the server has the connection.
        QTimer::singleShot(1500, b, [&] {
            checkingThen = b->State() == TForm3::RunState::Checking;
            progressThen = !barcontrols::JvProgressBar1(b)->isHidden();
            const QPoint global(b->x() + 100, b->y() + 5);
            // A delta of -120 is one wheel notch downwards, which lowers the opacity below 255.
            QWheelEvent ev(QPointF(100, 5), QPointF(global), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                           Qt::NoScrollPhase, false);
            QApplication::sendEvent(b, &ev);
            opacityThen = b->Opacity();
            // The gated close picture does nothing; the window system's close does.
            QTest::mouseClick(barcontrols::JvImage2(b), Qt::LeftButton);
            stillOpenAfterPicture = b->isVisible();
            // The window system's close goes through even while the check runs.
            b->close();
        });
        bar->show();
        // Waits until the callback has run, the window is hidden and the ready indicator is shown.
        QTRY_VERIFY_WITH_TIMEOUT(checkingThen && !bar->isVisible() && !barcontrols::JvImage1(bar)->isHidden(), 20000);
        QVERIFY(progressThen);
        QVERIFY(opacityThen < 255);
        QVERIFY(stillOpenAfterPicture);
        QCOMPARE(bar->State(), TForm3::RunState::Ending);
        // The close stopped the check: no message, nothing downloaded or started.
        QVERIFY2(MessageBox::shown().isEmpty(), qPrintable(texts().join('\n')));
        QVERIFY(!QFile::exists(site->at("setupkovalt05.exe")));
        QVERIFY(!QFile::exists(site->at("updlog")));
        QVERIFY(server.commands("RETR").isEmpty());
        // The close sequence ran with the opacity of that moment.
        QCOMPARE(stored("AlphaBlendValue"), QString::number(opacityThen));
    }
};

QTEST_MAIN(TestUpdateCheckBar)
#include "tst_updatecheck_bar.moc"
