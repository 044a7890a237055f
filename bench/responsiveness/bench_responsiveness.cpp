// The longest gap between two ticks of a 10 ms timer on the bar's thread while the bar waits for
// the network, per case, with the time each case took:
//   (i)   a server activation against a MySQL peer that accepts and then stays silent,
//   (ii)  the same against a peer that sends one byte a second,
//   (iii) an update check that downloads a 20 MiB installer from an FTP server sending about
//         2 MiB/s.
// Baseline in the same run: the client library's blocking connect to the silent peer made on the
// window's own thread, as a connection test that holds the thread would make it. Goal: no gap
// over 50 ms. The floor in the same run: the same timer for 10 s on an event loop with nothing
// else to do, which shows what the machine's scheduling alone costs.

#include "fixtures/portserver.h"
#include "update/ftpfixture.h"

#include "app/notice.h"
#include "app/unit3.h"
#include "modules/tilelist.h"
#include "servers/mariadblib.h"
#include "tests/support/barcontrols.h"
#include "tiles/gradientpanel.h"
#include "util/fileutil.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <memory>

namespace {

constexpr qint64 kInstallerBytes = 20 * 1024 * 1024;
constexpr int kThrottle = 2 * 1024 * 1024;

// Ticks every 10 ms and keeps the longest gap seen while busy() holds.
class GapWatch : public QObject {
public:
    explicit GapWatch(std::function<bool()> busy) : m_busy(std::move(busy)) {
        m_timer.setInterval(10);
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { Tick(); });
        m_timer.start();
    }
    // Also called by the baseline, which has no loop to deliver the timer.
    void Tick() {
        if (!m_busy()) {
            m_clock.invalidate();
            return;
        }
        if (!m_since.isValid()) m_since.start();
        if (m_clock.isValid() && m_clock.elapsed() > longestMs) {
            longestMs = m_clock.elapsed();
            longestEndedAtMs = m_since.elapsed();
        }
        m_clock.start();
    }
    qint64 longestMs = 0;
    // When the longest gap ended, counted from the first busy tick.
    qint64 longestEndedAtMs = 0;

private:
    std::function<bool()> m_busy;
    QTimer m_timer;
    QElapsedTimer m_clock;
    QElapsedTimer m_since;
};

struct Result {
    qint64 gapMs = -1;
    qint64 gapEndedAtMs = -1;
    qint64 tookMs = -1;
    QString error;
};

bool WriteFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

class MysqlPeer : public PortServer {
public:
    MysqlPeer(const QString& mode, const QString& logPath)
        : PortServer(QStringLiteral(KOVALT_BENCH_PEER_PYTHON), QStringLiteral("mysqlhostile/mysqlpeer.py"),
                     {QStringLiteral("--mode"), mode, QStringLiteral("--log"), logPath}, logPath,
                     QStringLiteral("MySQL peer")) {}
};

std::unique_ptr<TForm3> ServerBar(const QString& dir) {
    kovalt::SetProgramDirOverride(dir + u'/');
    auto bar = std::make_unique<TForm3>();
    bar->FormStorage1 = kovalt::PlacementStore(dir + u'/', QStringLiteral("kovalt05.exe"));
    bar->SetArguments({QStringLiteral("kovalt05.exe"), QStringLiteral("/V")});
    bar->SetControlKeyProbe([] { return false; });
    barcontrols::Timer1(bar)->setInterval(1);
    return bar;
}

bool WaitFor(const std::function<bool()>& done, int ms) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// (i) and (ii): a double click on the peer's server tile, from the event loop.
Result Activation(const QString& mode) {
    Result r;
    QTemporaryDir dir;
    MysqlPeer peer(mode, dir.filePath(QStringLiteral("peer.log")));
    if (!peer.ok()) {
        r.error = peer.error();
        return r;
    }
    WriteFile(dir.filePath(QStringLiteral("unit3.cpp")), "// developer marker\n");
    WriteFile(dir.filePath(QStringLiteral("kovalt05.ini")),
              QStringLiteral("[LogON]\r\n;Alfa\r\nIP=127.0.0.1\r\nUser=u\r\nPassword=p\r\nSQLport=%1\r\n")
                  .arg(peer.port())
                  .toLatin1());
    auto bar = ServerBar(dir.path());
    bar->show();
    if (!WaitFor([&] { return bar->Ready(); }, 10000)) {
        r.error = QStringLiteral("the bar did not become ready");
        return r;
    }
    kovalt::MessageBox::setNextAnswer(kovalt::MessageBox::ResultOk);
    bool started = false, ended = false;
    GapWatch watch([&] { return started && !ended; });
    QElapsedTimer took;
    QTimer::singleShot(0, bar.get(), [&] {
        started = true;
        took.start();
        bar->JvGradient2Click(bar->Tiles.controls[1].panel.data());
    });
    // The test runs on a thread of its own; the activation ends when it reports.
    WaitFor([&] { return started && !bar->Testing(); }, 30000);
    if (started && !bar->Testing()) {
        r.tookMs = took.elapsed();
        ended = true;
    }
    r.gapMs = watch.longestMs;
    r.gapEndedAtMs = watch.longestEndedAtMs;
    if (!ended) r.error = QStringLiteral("the activation did not end");
    return r;
}

// (iii): the update check from the timer to its hand-off.
Result UpdateCheck() {
    Result r;
    QTemporaryDir program, server;
    const QString updates = server.path() + QStringLiteral("/trenix/kovalt05");
    QDir().mkpath(updates);
    QFile ver(QStringLiteral(KOVALT_BENCH_FIXTURE_DIR) + QStringLiteral("/../data/update/newer.ver"));
    if (!ver.open(QIODevice::ReadOnly) || !WriteFile(updates + QStringLiteral("/setupkovalt05.ver"), ver.readAll())) {
        r.error = QStringLiteral("no version file");
        return r;
    }
    // A script that does nothing, made 20 MiB long, so the hand-off starts something harmless.
    QByteArray installer("#!/bin/true\n");
    installer += QByteArray(kInstallerBytes - installer.size(), '#');
    WriteFile(updates + QStringLiteral("/setupkovalt05.exe"), installer);
    WriteFile(program.filePath(QStringLiteral("kovalt05.exe")), "MZ");
    QFile exe(program.filePath(QStringLiteral("kovalt05.exe")));
    exe.open(QIODevice::ReadWrite);
    exe.setFileTime(QDateTime(QDate(2020, 1, 1), QTime(0, 0)), QFileDevice::FileModificationTime);
    exe.close();
    FtpFixture ftp(server.path(), server.filePath(QStringLiteral("ftp.log")),
                   {QStringLiteral("--throttle"), QString::number(kThrottle)});
    if (!ftp.ok()) {
        r.error = ftp.error();
        return r;
    }
    WriteFile(
        program.filePath(QStringLiteral("kovalt05.ini")),
        QStringLiteral("[LogON]\r\n;Alfa\r\nIP=127.0.0.1\r\nFTP=127.0.0.1\r\nFTPuser=kovalt\r\nFTPpassword=heslo\r\n"
                       "FTPport=%1\r\nFTPdir=trenix/kovalt05\r\n")
            .arg(ftp.port())
            .toLatin1());
    kovalt::MessageBox::setNextAnswer(kovalt::MessageBox::ResultOk);
    auto bar = ServerBar(program.path());
    // The check runs from the timer, in the state Checking; timed from the first tick that sees it.
    QElapsedTimer took;
    qint64 lastSeenMs = -1;
    GapWatch watch([&] {
        const bool checking = bar->State() == TForm3::RunState::Checking;
        if (checking && !took.isValid()) took.start();
        if (checking) lastSeenMs = took.elapsed();
        return checking;
    });
    bar->show();
    // The hand-off ends the run; the check is over once the bar is ending or ready.
    WaitFor([&] { return took.isValid() && (bar->Ending() || bar->Ready()); }, 120000);
    r.tookMs = lastSeenMs;
    r.gapMs = watch.longestMs;
    r.gapEndedAtMs = watch.longestEndedAtMs;
    const qint64 got = QFileInfo(program.filePath(QStringLiteral("setupkovalt05.exe"))).size();
    if (!bar->Ending() || got != kInstallerBytes) r.error = QStringLiteral("no hand-off (%1 bytes arrived)").arg(got);
    return r;
}

// Floor: the timer alone for 10 s.
Result Idle() {
    Result r;
    bool busy = true;
    GapWatch watch([&] { return busy; });
    QElapsedTimer took;
    took.start();
    WaitFor([&] { return took.elapsed() >= 10000; }, 11000);
    busy = false;
    r.tookMs = took.elapsed();
    r.gapMs = watch.longestMs;
    r.gapEndedAtMs = watch.longestEndedAtMs;
    return r;
}

// Baseline: the blocking connect on this thread, the timer starved meanwhile.
Result BlockingConnect() {
    Result r;
    QTemporaryDir dir;
    MysqlPeer peer(QStringLiteral("silent"), dir.filePath(QStringLiteral("peer.log")));
    QString error;
    const kovalt::MariaDbLib* db = kovalt::DbClient(&error);
    if (!peer.ok() || !db) {
        r.error = peer.ok() ? error : peer.error();
        return r;
    }
    bool busy = false;
    GapWatch watch([&] { return busy; });
    busy = true;
    watch.Tick();
    QElapsedTimer took;
    took.start();
    MYSQL* mysql = db->init(nullptr);
    unsigned timeout = 10;
    db->options(mysql, MYSQL_OPT_CONNECT_TIMEOUT, &timeout);
    db->options(mysql, MYSQL_OPT_READ_TIMEOUT, &timeout);
    db->real_connect(mysql, "127.0.0.1", "u", "p", nullptr, peer.port(), nullptr, 0);
    db->close(mysql);
    r.tookMs = took.elapsed();
    QCoreApplication::processEvents();
    watch.Tick();
    r.gapMs = watch.longestMs;
    return r;
}

void Print(const char* name, const Result& r, const Result& base, const Result& floor) {
    if (!r.error.isEmpty()) {
        std::printf("%-40s failed: %s\n", name, qPrintable(r.error));
        return;
    }
    std::printf("%-40s longest gap %5lld ms (goal <= 50; ended %lld ms in), %.3f of the baseline's, "
                "%.1f x the floor's; took %6lld ms\n",
                name, static_cast<long long>(r.gapMs), static_cast<long long>(r.gapEndedAtMs),
                base.gapMs > 0 ? double(r.gapMs) / double(base.gapMs) : 0.0,
                floor.gapMs > 0 ? double(r.gapMs) / double(floor.gapMs) : 0.0, static_cast<long long>(r.tookMs));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("KOVALT_FIXTURE_DIR")) qputenv("KOVALT_FIXTURE_DIR", KOVALT_BENCH_FIXTURE_DIR);
    if (qEnvironmentVariableIsEmpty("KOVALT_FTP_PYTHON")) qputenv("KOVALT_FTP_PYTHON", KOVALT_BENCH_FTP_PYTHON);
    QApplication app(argc, argv);
    std::printf("load average before: %s", qPrintable(QString::fromLatin1([] {
                    QFile f(QStringLiteral("/proc/loadavg"));
                    return f.open(QIODevice::ReadOnly) ? f.readLine() : QByteArray("unknown\n");
                }())));
    const Result base = BlockingConnect();
    if (!base.error.isEmpty()) {
        std::fprintf(stderr, "baseline failed: %s\n", qPrintable(base.error));
        return 1;
    }
    std::printf("%-40s longest gap %5lld ms; took %6lld ms\n", "baseline: blocking connect, silent peer",
                static_cast<long long>(base.gapMs), static_cast<long long>(base.tookMs));
    const Result floor = Idle();
    std::printf("%-40s longest gap %5lld ms (ended %lld ms in); took %6lld ms\n", "floor: the timer alone",
                static_cast<long long>(floor.gapMs), static_cast<long long>(floor.gapEndedAtMs),
                static_cast<long long>(floor.tookMs));
    const Result silent = Activation(QStringLiteral("silent"));
    Print("(i)   activation, silent peer", silent, base, floor);
    const Result trickle = Activation(QStringLiteral("trickle"));
    Print("(ii)  activation, one byte a second", trickle, base, floor);
    const Result update = UpdateCheck();
    Print("(iii) update check, 20 MiB at 2 MiB/s", update, base, floor);
    return silent.error.isEmpty() && trickle.error.isEmpty() && update.error.isEmpty() ? 0 : 1;
}
