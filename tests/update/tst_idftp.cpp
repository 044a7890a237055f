// The FTP client against a real FTP server on 127.0.0.1.

#include "updatetesthelpers.h"

#include "update/curllib.h"
#include "update/idftp.h"
#include "util/error.h"

#include <QTimer>

#include <QtTest>
#include <atomic>
#include <thread>

using namespace updatetest;

// Each case starts its own FtpFixture over a fresh UpdateSite, so no server state or log passes
// from one case to the next.
class TestIdFtp : public QObject {
    Q_OBJECT

private slots:
    // First: it looks at what the process has mapped before any FTP connection.
    void library_loadedByTheFirstConnectionOnly();
    void loader_namesMissingFileOrFunction_data();
    void loader_namesMissingFileOrFunction();
    void connect_blocksOnlyItsOwnThread();
    void abort_fromAnotherThreadEndsTheWaitSoon();
    void session_usesOneControlConnectionAndOneCwd();
    void get_binaryIsByteForByteTextUsesTypeA();
    void get_refusesExistingLocalFile();
    void get_missingRemoteFileLeavesNothing();
    void changeDir_refusedThrows();
};

namespace {
void Configure(kovalt::IdFtp& ftp, quint16 port) {
    ftp.Host = QStringLiteral("127.0.0.1");
    ftp.Port = port;
    ftp.Username = QStringLiteral("kovalt");
    ftp.Password = QStringLiteral("heslo");
}
// Looks for a mapped path containing /libcurl in the process's memory map; if the map cannot be
// read the answer is false.
bool CurlMapped() {
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("/libcurl");
}
} // namespace

// A bar that never checks for updates starts without libcurl and the libraries behind it.
void TestIdFtp::library_loadedByTheFirstConnectionOnly() {
#if !defined(Q_OS_LINUX)
    QSKIP("libcurl is loaded at run time on Linux only");
#endif
    // Must run before any Connect in this process, since an earlier connection would already have
    // mapped the library; constructing and configuring the client must not map it, only Connect
    // does.
    QVERIFY(!CurlMapped());
    UpdateSite site;
    QVERIFY(site.prepare());
    FtpFixture server(site.server.path(), site.serverLog());
    QVERIFY2(server.ok(), qPrintable(server.error()));
    kovalt::IdFtp ftp;
    Configure(ftp, server.port());
    QVERIFY(!CurlMapped());
    ftp.Connect();
    QVERIFY(CurlMapped());
    QVERIFY(ftp.Connected());
    ftp.Disconnect();
}

// Each row gives a file to load and the word the error must contain: the file itself when it
// cannot be loaded, or curl_global_init when the library loads but lacks it.
void TestIdFtp::loader_namesMissingFileOrFunction_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("named");
    QTest::newRow("no such library") << QStringLiteral("libkovalt-no-such-curl.so.4")
                                     << QStringLiteral("libkovalt-no-such-curl.so.4");
    QTest::newRow("not libcurl") << QStringLiteral("libz.so.1") << QStringLiteral("curl_global_init");
}

void TestIdFtp::loader_namesMissingFileOrFunction() {
#if !defined(Q_OS_LINUX)
    QSKIP("libcurl is linked outside Linux");
#endif
    QFETCH(QString, file);
    QFETCH(QString, named);
    kovalt::CurlLib lib;
    QString error;
    QVERIFY(!kovalt::LoadCurlLib(file.toLocal8Bit().constData(), lib, error));
    QVERIFY2(error.contains(named), qPrintable(error));
    // On failure easy_init is left null, so no partly filled function table can be used.
    QVERIFY(!lib.easy_init);
}

// The client waits on the thread that calls it, and only there: a window that runs it on a worker
// keeps handling its events, and the work events come on the worker.
void TestIdFtp::connect_blocksOnlyItsOwnThread() {
    UpdateSite site;
    QVERIFY(site.prepare());
    // The one-second login delay asked of the fixture is what the 900 ms bounds below rely on.
    FtpFixture server(site.server.path(), site.serverLog(), {QStringLiteral("--delay-login"), QStringLiteral("1.0")});
    QVERIFY2(server.ok(), qPrintable(server.error()));

    kovalt::IdFtp ftp;
    Configure(ftp, server.port());
    std::atomic<int> workOnCaller{0}, workElsewhere{0};
    std::atomic<std::thread::id> caller;
    // OnWork calls are counted by thread, against the id the worker records before connecting; all
    // of them must come on the worker.
    ftp.OnWork = [&](kovalt::WorkMode, qint64) {
        (std::this_thread::get_id() == caller.load() ? workOnCaller : workElsewhere)++;
    };
    int ticks = 0;
    // QTRY_VERIFY_WITH_TIMEOUT spins this thread's event loop, so at least 10 ticks of a 20 ms
    // timer over about a second show Connect on the worker left the main thread free.
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(20);
    QElapsedTimer clock;
    clock.start();
    std::atomic<bool> done{false};
    std::atomic<qint64> took{0};
    QString failure;
    std::thread worker([&] {
        caller = std::this_thread::get_id();
        try {
            ftp.Connect();
        } catch (const kovalt::Error& e) {
            failure = e.message();
        }
        took = clock.elapsed();
        done = true;
    });
    QTRY_VERIFY_WITH_TIMEOUT(done, 20000);
    worker.join();
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QVERIFY(took >= 900);
    QVERIFY2(ticks >= 10, qPrintable(QString::number(ticks)));
    QVERIFY(workOnCaller > 0);
    QCOMPARE(workElsewhere.load(), 0);
    QVERIFY(ftp.Connected());
    ftp.Disconnect();
    QVERIFY(!ftp.Connected());

    // On the calling thread, nothing else runs while it waits: the call blocks.
    ftp.OnWork = nullptr;
    // With ticks reset, any timer delivery during this Connect would show; 0 afterwards means the
    // event loop never ran while the call waited.
    ticks = 0;
    clock.restart();
    ftp.Connect();
    QVERIFY(clock.elapsed() >= 900);
    QCOMPARE(ticks, 0);
    ftp.Disconnect();
}

// Abort is the one call for another thread: a worker waiting for a server that does not answer
// gives up soon after it, with no QUIT to wait for.
void TestIdFtp::abort_fromAnotherThreadEndsTheWaitSoon() {
    UpdateSite site;
    QVERIFY(site.prepare());
    // A 20-second login delay outlasts the 10-second bound below, so finishing under it can only
    // come from Abort.
    FtpFixture server(site.server.path(), site.serverLog(), {QStringLiteral("--delay-login"), QStringLiteral("20")});
    QVERIFY2(server.ok(), qPrintable(server.error()));

    kovalt::IdFtp ftp;
    Configure(ftp, server.port());
    std::atomic<bool> done{false};
    QString failure;
    QElapsedTimer clock;
    clock.start();
    std::atomic<qint64> took{0};
    std::thread worker([&] {
        try {
            ftp.Connect();
        } catch (const kovalt::Error& e) {
            failure = e.message();
        }
        took = clock.elapsed();
        done = true;
    });
    // After 500 ms the worker is still inside Connect; Abort is then called from the main thread.
    QTest::qWait(500);
    QVERIFY(!done);
    ftp.Abort();
    QTRY_VERIFY_WITH_TIMEOUT(done, 20000);
    worker.join();
    // The aborted Connect throws an Error rather than returning, and leaves the client
    // disconnected.
    QVERIFY2(!failure.isEmpty(), "the aborted call succeeded");
    QVERIFY2(took < 10000, qPrintable(QString::number(took)));
    QVERIFY(!ftp.Connected());
}

void TestIdFtp::session_usesOneControlConnectionAndOneCwd() {
    UpdateSite site;
    QVERIFY(site.prepare());
    QVERIFY(site.publish(QStringLiteral("a.bin"), AwkwardBytes(300000)));
    QVERIFY(site.publish(QStringLiteral("b.txt"), "line 1\r\nline 2\r\n"));
    FtpFixture server(site.server.path(), site.serverLog());
    QVERIFY2(server.ok(), qPrintable(server.error()));

    kovalt::IdFtp ftp;
    Configure(ftp, server.port());
    bool offThread = false;
    int work = 0;
    ftp.OnWork = [&](kovalt::WorkMode, qint64) {
        ++work;
        // thread() is this test object's thread; any OnWork call from another thread marks the
        // failure.
        offThread = offThread || QThread::currentThread() != thread();
    };
    ftp.Connect();
    ftp.ChangeDir(QStringLiteral("trenix/kovalt05"));
    ftp.Get(QStringLiteral("b.txt"), site.at(QStringLiteral("b.txt")), false);
    ftp.Get(QStringLiteral("a.bin"), site.at(QStringLiteral("a.bin")), true);
    ftp.Get(QStringLiteral("b.txt"), site.at(QStringLiteral("b2.txt")), false);
    ftp.Disconnect();

    // QUIT can reach the fixture's log after Disconnect returns, so its count is polled for up to
    // 5 s before the log is checked for one CONNECT, one USER, one CWD and the three RETRs in call
    // order.
    QTRY_COMPARE_WITH_TIMEOUT(server.commands(QStringLiteral("QUIT")).size(), 1, 5000);
    QCOMPARE(server.commands(QStringLiteral("CONNECT")).size(), 1);
    QCOMPARE(server.commands(QStringLiteral("USER")).size(), 1);
    QCOMPARE(server.commands(QStringLiteral("CWD")), QStringList{QStringLiteral("CWD trenix/kovalt05")});
    QCOMPARE(server.commands(QStringLiteral("RETR")),
             (QStringList{QStringLiteral("RETR b.txt"), QStringLiteral("RETR a.bin"), QStringLiteral("RETR b.txt")}));
    QVERIFY(work > 0);
    QVERIFY(!offThread);
}

void TestIdFtp::get_binaryIsByteForByteTextUsesTypeA() {
    UpdateSite site;
    QVERIFY(site.prepare());
    const QByteArray bytes = AwkwardBytes(250000);
    QVERIFY(site.publish(QStringLiteral("x.bin"), bytes));
    FtpFixture server(site.server.path(), site.serverLog());
    QVERIFY2(server.ok(), qPrintable(server.error()));

    kovalt::IdFtp ftp;
    Configure(ftp, server.port());
    ftp.Connect();
    ftp.ChangeDir(QStringLiteral("trenix/kovalt05"));
    ftp.Get(QStringLiteral("x.bin"), site.at(QStringLiteral("binary")), true);
    ftp.Get(QStringLiteral("x.bin"), site.at(QStringLiteral("text")), false);
    ftp.Disconnect();

    QCOMPARE(ReadAll(site.at(QStringLiteral("binary"))), bytes);
    // This server turns lone LFs into CR LF under TYPE A: the reason the installer goes as binary.
    QVERIFY(ReadAll(site.at(QStringLiteral("text"))) != bytes);
    const QStringList log = server.log();
    const qsizetype first = log.indexOf(QStringLiteral("RETR x.bin"));
    const qsizetype second = log.lastIndexOf(QStringLiteral("RETR x.bin"));
    QVERIFY(first > 0 && second > first);
    QCOMPARE(log.mid(0, first).filter(QStringLiteral("TYPE ")).last(), QStringLiteral("TYPE I"));
    QCOMPARE(log.mid(0, first).filter(QStringLiteral("SIZE ")).last(), QStringLiteral("SIZE x.bin"));
    QCOMPARE(log.mid(first, second - first).filter(QStringLiteral("TYPE ")).last(), QStringLiteral("TYPE A"));
}

void TestIdFtp::get_refusesExistingLocalFile() {
    UpdateSite site;
    QVERIFY(site.prepare());
    QVERIFY(site.publish(QStringLiteral("x.txt"), "new\r\n"));
    QVERIFY(WriteAll(site.at(QStringLiteral("x.txt")), "old"));
    FtpFixture server(site.server.path(), site.serverLog());
    QVERIFY2(server.ok(), qPrintable(server.error()));

    kovalt::IdFtp ftp;
    Configure(ftp, server.port());
    ftp.Connect();
    ftp.ChangeDir(QStringLiteral("trenix/kovalt05"));
    // An existing local file makes Get throw before any RETR is sent, and the file keeps its old
    // contents.
    QVERIFY_THROWS_EXCEPTION(kovalt::Error, ftp.Get(QStringLiteral("x.txt"), site.at(QStringLiteral("x.txt")), false));
    ftp.Disconnect();
    QCOMPARE(ReadAll(site.at(QStringLiteral("x.txt"))), QByteArray("old"));
    QCOMPARE(server.commands(QStringLiteral("RETR")), QStringList());
}

void TestIdFtp::get_missingRemoteFileLeavesNothing() {
    UpdateSite site;
    QVERIFY(site.prepare());
    FtpFixture server(site.server.path(), site.serverLog());
    QVERIFY2(server.ok(), qPrintable(server.error()));
    // Listing the site's files before and after shows that a failed Get, binary or text, leaves no
    // local file behind.
    const QStringList before = site.files();

    kovalt::IdFtp ftp;
    Configure(ftp, server.port());
    ftp.Connect();
    ftp.ChangeDir(QStringLiteral("trenix/kovalt05"));
    QVERIFY_THROWS_EXCEPTION(kovalt::Error,
                             ftp.Get(QStringLiteral("none.bin"), site.at(QStringLiteral("none.bin")), true));
    QVERIFY_THROWS_EXCEPTION(kovalt::Error,
                             ftp.Get(QStringLiteral("none.txt"), site.at(QStringLiteral("none.txt")), false));
    QCOMPARE(site.files(), before);
    ftp.Disconnect();
}

void TestIdFtp::changeDir_refusedThrows() {
    UpdateSite site;
    QVERIFY(site.prepare());
    FtpFixture server(site.server.path(), site.serverLog(), {QStringLiteral("--refuse-cwd")});
    QVERIFY2(server.ok(), qPrintable(server.error()));

    kovalt::IdFtp ftp;
    Configure(ftp, server.port());
    ftp.Connect();
    QVERIFY_THROWS_EXCEPTION(kovalt::Error, ftp.ChangeDir(QStringLiteral("trenix/kovalt05")));
    // A path holding CR LF throws too; the fixture's log shows only the first CWD and no DELE, so
    // the embedded line was never sent as a second command.
    QVERIFY_THROWS_EXCEPTION(kovalt::Error, ftp.ChangeDir(QStringLiteral("a\r\nDELE x")));
    ftp.Disconnect();
    QCOMPARE(server.commands(QStringLiteral("CWD")), QStringList{QStringLiteral("CWD trenix/kovalt05")});
    QCOMPARE(server.commands(QStringLiteral("DELE")), QStringList());
}

// GUI-less main: the cases need only the core event loop, for QTimer and the QTRY macros.
QTEST_GUILESS_MAIN(TestIdFtp)
#include "tst_idftp.moc"
