// The connection test against hostile MySQL peers on 127.0.0.1: a port that accepts and then
// sends nothing, random bytes, a greeting whose fields run past its end, packets of the largest
// size without end, or a greeting one byte a second. The test fails within 10 s of its start
// (1 s allowed for a loaded machine), with memory bounded; in module mode the bar shows its
// notice once and ends with exit code 0.

#include "hostile/hostile.h"

#include "app/notice.h"
#include "app/unit3.h"
#include "modules/tilelist.h"
#include "servers/connection.h"
#include "tests/support/barcontrols.h"
#include "util/fileutil.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <future>
#include <memory>
#include <vector>

using kovalt::MessageBox;

namespace {

const QStringList kModes{QStringLiteral("silent"), QStringLiteral("garbage"), QStringLiteral("handshake"),
                         QStringLiteral("flood"), QStringLiteral("trickle")};

// The whole test's bound and what a loaded machine may add to it.
constexpr qint64 kBoundMs = 10000 + 1000;

// A peer that still sends a byte a second when the test gives up: the client library is still
// reading, so the connection closes only once the peer ends.
bool StillSending(const QString& mode) {
    return mode == QStringLiteral("trickle");
}

qsizetype ThreadCount() {
    return QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
}

bool WriteFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

kovalt::DbSettings PeerSettings(quint16 port) {
    kovalt::DbSettings s;
    s.host = QStringLiteral("127.0.0.1");
    s.user = QStringLiteral("ucetni");
    s.password = QStringLiteral("heslo");
    s.database = QStringLiteral("kovalt");
    s.port = port;
    return s;
}

} // namespace

class TestHostileDb : public QObject {
    Q_OBJECT

private:
    QTemporaryDir logs;

private slots:
    void initTestCase() { QVERIFY(logs.isValid()); }

    void init() { MessageBox::clearShown(); }

    void cleanup() {
        MessageBox::clearShown();
        kovalt::SetProgramDirOverride(QString());
    }

    // Every peer at once, so the time-outs are waited out together.
    void testConnection_failsOnEveryHostilePeer() {
        std::vector<std::unique_ptr<hostile::MysqlPeer>> peers;
        for (const QString& mode : kModes) {
            peers.push_back(std::make_unique<hostile::MysqlPeer>(mode, logs.filePath("library-" + mode + ".log")));
            QVERIFY2(peers.back()->ok(), qPrintable(peers.back()->error()));
        }
        struct Result {
            bool ok = true;
            unsigned code = 0;
            QString text;
            qint64 ms = 0;
        };
        const hostile::MemoryWatch memory;
        QVERIFY(memory.valid());
        std::vector<std::future<Result>> running;
        for (const auto& peer : peers)
            running.push_back(std::async(std::launch::async, [port = peer->port()] {
                QElapsedTimer timer;
                timer.start();
                kovalt::ZConnection connection;
                Result r;
                r.ok = kovalt::TestConnection(connection, PeerSettings(port));
                r.code = connection.LastErrorCode();
                r.text = connection.LastError();
                r.ms = timer.elapsed();
                return r;
            }));
        for (qsizetype i = 0; i < kModes.size(); ++i) {
            const Result r = running[size_t(i)].get();
            qInfo("%s: %u %s after %lld ms", qPrintable(kModes[i]), r.code, qPrintable(r.text), r.ms);
            QVERIFY2(!r.ok, qPrintable(kModes[i]));
            // A client error (2000 and up, or MariaDB's own from 5000: a garbled greeting names a
            // login method outside the allowed ones), not a server's answer and not our own refusal.
            QVERIFY2((r.code >= 2000 && r.code < 3000) || (r.code >= 5000 && r.code < 6000),
                     qPrintable(kModes[i] + ": " + r.text));
            QVERIFY2(r.ms <= kBoundMs, qPrintable(kModes[i] + ": " + QString::number(r.ms)));
            // The client closed its side: the peer saw the connection end.
            if (!StillSending(kModes[i]))
                QTRY_VERIFY2_WITH_TIMEOUT(peers[size_t(i)]->log().contains("DISCONNECT"), qPrintable(kModes[i]), 5000);
            QCOMPARE(peers[size_t(i)]->log().count("CONNECT"), 1);
        }
        qInfo("all peers: peak grew %lld kB", memory.peakGrowthKb());
        QVERIFY2(memory.peakGrowthKb() < hostile::kMemoryBoundKb, qPrintable(QString::number(memory.peakGrowthKb())));
    }

    // Against a peer that sends a byte a second an attempt outlives its bound inside the client
    // library, on its thread. While that thread lives, a new attempt starts no second one: it
    // waits for it within its own bound and fails as a timed-out attempt does. Once the thread has
    // ended, attempts run again.
    void givenUpThread_isNeverJoinedByASecond() {
        auto first = std::make_unique<hostile::MysqlPeer>(QStringLiteral("trickle"), logs.filePath("straggler-1.log"));
        QVERIFY2(first->ok(), qPrintable(first->error()));
        kovalt::ZConnection connection;
        QVERIFY(!kovalt::TestConnection(connection, PeerSettings(first->port())));
        QCOMPARE(connection.LastErrorCode(), kovalt::ZConnection::kTimedOutCode);
        QVERIFY(kovalt::ConnectionThreadInLibrary());
        const qsizetype threads = ThreadCount();

        hostile::MysqlPeer second(QStringLiteral("trickle"), logs.filePath("straggler-2.log"));
        QVERIFY2(second.ok(), qPrintable(second.error()));
        QElapsedTimer timer;
        timer.start();
        QVERIFY(!kovalt::TestConnection(connection, PeerSettings(second.port())));
        QVERIFY2(timer.elapsed() <= kBoundMs, qPrintable(QString::number(timer.elapsed())));
        QCOMPARE(connection.LastErrorCode(), kovalt::ZConnection::kTimedOutCode);
        QCOMPARE(second.log().count("CONNECT"), 0);
        QVERIFY2(ThreadCount() <= threads, qPrintable(QString::number(ThreadCount())));

        // The first peer ends: the library returns, its thread closes and ends.
        first.reset();
        QTRY_VERIFY_WITH_TIMEOUT(!kovalt::ConnectionThreadInLibrary(), 5000);
        hostile::MysqlPeer third(QStringLiteral("garbage"), logs.filePath("straggler-3.log"));
        QVERIFY2(third.ok(), qPrintable(third.error()));
        QVERIFY(!kovalt::TestConnection(connection, PeerSettings(third.port())));
        QVERIFY2(connection.LastErrorCode() != kovalt::ZConnection::kTimedOutCode, qPrintable(connection.LastError()));
        QCOMPARE(third.log().count("CONNECT"), 1);
    }

    // The window's test: Start returns at once without handling a single event (a handler that
    // pumped events would run the posted one), the thread's own loop answers meanwhile, the outcome
    // comes as a queued signal; one given up on reports nothing and its owner goes at once.
    void connectionTest_reportsBySignal_andAbandonReportsNothing() {
        auto first =
            std::make_unique<hostile::MysqlPeer>(QStringLiteral("silent"), logs.filePath("connectiontest.log"));
        hostile::MysqlPeer& peer = *first;
        QVERIFY2(peer.ok(), qPrintable(peer.error()));
        {
            kovalt::ConnectionTest test;
            QSignalSpy finished(&test, &kovalt::ConnectionTest::finished);
            bool posted = false;
            QMetaObject::invokeMethod(
                &test, [&posted] { posted = true; }, Qt::QueuedConnection);
            QElapsedTimer timer;
            timer.start();
            test.Start(PeerSettings(peer.port()));
            QVERIFY2(timer.elapsed() < 1000, qPrintable(QString::number(timer.elapsed())));
            QVERIFY(!posted);
            QVERIFY(test.Running());
            // A second start while one runs does nothing.
            test.Start(PeerSettings(1));
            QTRY_VERIFY_WITH_TIMEOUT(posted, 1000);
            // (Not QSignalSpy::wait: an earlier test's EndRun ends every new QEventLoop at once.)
            QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, int(kBoundMs) + 2000);
            QCOMPARE(finished.size(), 1);
            QCOMPARE(finished.first().first().toBool(), false);
            QVERIFY(!test.Running());
            QCOMPARE(test.LastErrorCode(), kovalt::ZConnection::kTimedOutCode);
            QCOMPARE(peer.log().count("CONNECT"), 1);
        }
        // The attempt given up on leaves the library once its peer has gone.
        first.reset();
        QTRY_VERIFY_WITH_TIMEOUT(!kovalt::ConnectionThreadInLibrary(), 5000);
        auto secondPeer =
            std::make_unique<hostile::MysqlPeer>(QStringLiteral("silent"), logs.filePath("connectiontest-2.log"));
        hostile::MysqlPeer& second = *secondPeer;
        QVERIFY2(second.ok(), qPrintable(second.error()));
        QElapsedTimer timer;
        timer.start();
        {
            kovalt::ConnectionTest test;
            QSignalSpy finished(&test, &kovalt::ConnectionTest::finished);
            test.Start(PeerSettings(second.port()));
            QTRY_VERIFY_WITH_TIMEOUT(second.log().contains("CONNECT"), 5000);
            test.Abandon();
            QVERIFY(!test.Running());
            QTest::qWait(300);
            QCOMPARE(finished.size(), 0);
        }
        // The owner went without waiting out the bound.
        QVERIFY2(timer.elapsed() < 5000, qPrintable(QString::number(timer.elapsed())));
        secondPeer.reset();
        QTRY_VERIFY_WITH_TIMEOUT(!kovalt::ConnectionThreadInLibrary(), 5000);
    }

    // A peer that greets soundly and then asks the client to switch to a login method that would
    // send it the password as it stands: the client refuses with its reason, and the password
    // never reaches the peer.
    void loginSwitch_toClearTextMethod_isRefused_data() {
        QTest::addColumn<QString>("plugin");
        QTest::newRow("mysql_clear_password") << QStringLiteral("mysql_clear_password");
        QTest::newRow("dialog") << QStringLiteral("dialog");
    }

    void loginSwitch_toClearTextMethod_isRefused() {
        QFETCH(QString, plugin);
        const QString logPath = logs.filePath("authswitch-" + plugin + ".log");
        hostile::MysqlPeer peer(QStringLiteral("authswitch"), logPath, {QStringLiteral("--plugin"), plugin});
        QVERIFY2(peer.ok(), qPrintable(peer.error()));

        kovalt::ZConnection connection;
        QVERIFY(!kovalt::TestConnection(connection, PeerSettings(peer.port())));
        QCOMPARE(connection.LastErrorCode(), 5010u); // CR_PLUGIN_NOT_ALLOWED
        // The library's reason (its text names the method from the wrong buffer, so only its kind).
        QVERIFY2(connection.LastError().contains(QStringLiteral("restricted_auth")),
                 qPrintable(connection.LastError()));
        QTRY_VERIFY_WITH_TIMEOUT(peer.log().contains("DISCONNECT"), 5000);
        const QString log = peer.log().join(u'\n');
        QVERIFY2(!log.contains(QString::fromLatin1(QByteArray("heslo").toHex())), qPrintable(log));
        QVERIFY2(!log.contains("AUTHDATA"), qPrintable(log));
    }

    // One server block, active, that points at the peer.
    static QByteArray SettingsFor(const hostile::MysqlPeer& peer) {
        return QStringLiteral("[LogON]\r\n;Alfa\r\nIP=127.0.0.1\r\nUser=ucetni\r\nPassword=heslo\r\n"
                              "Database=kovalt\r\nSQLport=%1\r\n")
            .arg(peer.port())
            .toUtf8();
    }

    // The window system's close while the start's test waits: the run ends at once with 0, the
    // bar never shows and no notice follows (the test was given up, not failed).
    void moduleMode_closeDuringTheTest_endsTheRunAtOnceWithoutNotice() {
        auto silent = std::make_unique<hostile::MysqlPeer>(QStringLiteral("silent"), logs.filePath("bar-close.log"));
        hostile::MysqlPeer& peer = *silent;
        QVERIFY2(peer.ok(), qPrintable(peer.error()));
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVERIFY(WriteFile(dir.filePath("unit3.cpp"), "// marker\n"));
        QVERIFY(WriteFile(dir.filePath("kovalt05.ini"), SettingsFor(peer)));
        kovalt::SetProgramDirOverride(dir.path() + "/");
        MessageBox::setNextAnswer(MessageBox::ResultOk);
        QElapsedTimer timer;
        {
            auto bar = std::make_unique<TForm3>();
            bar->FormStorage1 = kovalt::PlacementStore(dir.path() + "/", "kovalt05.exe");
            bar->SetArguments({"kovalt05.exe"});
            bar->SetControlKeyProbe([] { return false; });
            bar->show();
            QVERIFY(bar->Testing());
            QTRY_VERIFY_WITH_TIMEOUT(peer.log().contains("CONNECT"), 5000);
            timer.start();
            bar->close();
            QVERIFY(!bar->Testing());
            QVERIFY(bar->Ending());
            QCOMPARE(bar->ExitCode(), 0);
            QTest::qWait(300);
            QVERIFY(MessageBox::shown().isEmpty());
            QVERIFY(!bar->isVisible());
        }
        // The bar went without waiting out the test's bound.
        QVERIFY2(timer.elapsed() < 5000, qPrintable(QString::number(timer.elapsed())));
        silent.reset();
        QTRY_VERIFY_WITH_TIMEOUT(!kovalt::ConnectionThreadInLibrary(), 5000);
    }

    void moduleMode_hostilePeer_noticeOnceThenExitZero_data() {
        QTest::addColumn<QString>("mode");
        // "silent" and "handshake" wait out the 10 s read time-out.
        for (const QString& mode : kModes)
            QTest::newRow(qPrintable(mode)) << mode;
    }

    void moduleMode_hostilePeer_noticeOnceThenExitZero() {
        QFETCH(QString, mode);
        hostile::MysqlPeer peer(mode, logs.filePath("bar-" + mode + ".log"));
        QVERIFY2(peer.ok(), qPrintable(peer.error()));

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // The developer marker keeps the update check off the network.
        QVERIFY(WriteFile(dir.filePath("unit3.cpp"), "// marker\n"));
        QVERIFY(WriteFile(dir.filePath("kovalt05.ini"), SettingsFor(peer)));
        kovalt::SetProgramDirOverride(dir.path() + "/");
        // Answered ahead; a second notice would be counted rather than wait for a click.
        MessageBox::setNextAnswer(MessageBox::ResultOk);
        MessageBox::setNextAnswer(MessageBox::ResultOk);

        const hostile::MemoryWatch memory;
        QVERIFY(memory.valid());
        QElapsedTimer timer;
        timer.start();
        auto bar = std::make_unique<TForm3>();
        bar->FormStorage1 = kovalt::PlacementStore(dir.path() + "/", "kovalt05.exe");
        bar->SetArguments({"kovalt05.exe"});
        bar->SetControlKeyProbe([] { return false; });
        // A second start asks the running bar to show while its test still waits: it shows after.
        bool testingSeen = false, shownDuringTest = false;
        QTimer::singleShot(300, bar.get(), [&] {
            if (bar->Testing()) bar->showNormal();
        });
        QTimer::singleShot(600, bar.get(), [&] {
            testingSeen = bar->Testing();
            shownDuringTest = bar->isVisible();
        });
        bar->show();
        // The test runs on a thread of its own; the start ends when it reports.
        QVERIFY(QTest::qWaitFor([&] { return !bar->Testing(); }, 30000));
        const qint64 ms = timer.elapsed();
        QVERIFY(!shownDuringTest);
        if (mode == QStringLiteral("silent") || mode == QStringLiteral("trickle")) QVERIFY(testingSeen);
        qInfo("%s: the bar ended its start after %lld ms; %u %s; peak grew %lld kB", qPrintable(mode),
              static_cast<long long>(ms), bar->ZConnection1.LastErrorCode(), qPrintable(bar->ZConnection1.LastError()),
              memory.peakGrowthKb());
        QVERIFY2(ms <= kBoundMs, qPrintable(QString::number(ms)));

        QCOMPARE(MessageBox::shown().size(), 1);
        QCOMPARE(MessageBox::shown().first().title, QStringLiteral("Kovalt05"));
        QCOMPARE(MessageBox::shown().first().text, QStringLiteral("Se serverem SQL (ALFA) se nelze spojit!"));
        QVERIFY(!bar->Tiles.data.view.Connected);
        QCOMPARE(bar->Tiles.data.view.Count, 0);
        QVERIFY(bar->Ending());
        QCOMPARE(bar->ExitCode(), 0);
        QVERIFY(!bar->isVisible());
        QVERIFY(!barcontrols::Timer1(bar)->isActive());
        QVERIFY(!bar->ZConnection1.Connected());
        QVERIFY(bar->ZConnection1.LastErrorCode() >= 2000);
        if (!StillSending(mode)) QTRY_VERIFY_WITH_TIMEOUT(peer.log().contains("DISCONNECT"), 5000);
        QVERIFY2(memory.peakGrowthKb() < hostile::kMemoryBoundKb, qPrintable(QString::number(memory.peakGrowthKb())));
    }
};

QTEST_MAIN(TestHostileDb)
#include "tst_hostile_db.moc"
