#include "connection.h"

#include "util/codepage.h"
#include "util/ini.h"
#include "util/settingskeys.h"

#include "mariadblib.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QObject>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace kovalt {

/// What a connection's thread and its ZConnection share. The thread holds the MYSQL handle from
/// init to close and touches nothing else: no Qt object, no static that could be gone at exit.
struct DbSession {
    enum class State { Connecting, Open, Failed, Closed };

    std::mutex mutex;
    std::condition_variable changed;
    State state = State::Connecting;
    // Set by the owner once it no longer wants the connection (closed, or given up on).
    bool closeRequested = false;
    // Set by Abandon: the owner stops waiting at once.
    bool abandoned = false;
    unsigned errorCode = 0;
    std::string errorText;
    // Set as the thread's last step: it has left the client library for good.
    bool ended = false;
    // Tells a waiting event loop that the state changed; set and cleared by the owner.
    std::function<void()> wake;

    void Set(State next) {
        const std::lock_guard<std::mutex> lock(mutex);
        state = next;
        if (wake) wake();
        changed.notify_all();
    }
    void End() {
        const std::lock_guard<std::mutex> lock(mutex);
        ended = true;
        if (wake) wake();
        changed.notify_all();
    }
};

namespace {

struct ConnectArgs {
    std::string host;
    std::string user;
    std::string password;
    std::string database;
    unsigned port = 0;
};

// The bytes the server gets; none when the text would reach it altered.
std::optional<QByteArray> ToCp1250(const QString& text) {
    if (text.contains(QChar(0))) return std::nullopt;
    QByteArray bytes = EncodeCp1250(text);
    if (DecodeCp1250(bytes) != text) return std::nullopt;
    return bytes;
}

// Open, hold until the owner lets go, close.
void OpenHoldClose(const std::shared_ptr<DbSession>& session, const ConnectArgs& args) {
    QString unavailable;
    const MariaDbLib* db = DbClient(&unavailable);
    if (!db) {
        {
            const std::lock_guard<std::mutex> lock(session->mutex);
            session->errorText = unavailable.toStdString();
        }
        session->Set(DbSession::State::Failed);
        return;
    }
    MYSQL* mysql = db->init(nullptr);
    if (!mysql) {
        {
            const std::lock_guard<std::mutex> lock(session->mutex);
            session->errorText = "out of memory";
        }
        session->Set(DbSession::State::Failed);
        return;
    }
    unsigned timeout = ZConnection::kTimeoutSeconds;
    db->options(mysql, MYSQL_OPT_CONNECT_TIMEOUT, &timeout);
    db->options(mysql, MYSQL_OPT_READ_TIMEOUT, &timeout);
    db->options(mysql, MYSQL_OPT_WRITE_TIMEOUT, &timeout);
    db->options(mysql, MYSQL_SET_CHARSET_NAME, "cp1250");
    // A server that asks for another method (clear text, dialog) would receive the password as it
    // stands; a library that cannot refuse them is not given the password at all.
    if (db->options(mysql, MARIADB_OPT_RESTRICTED_AUTH, ZConnection::kLoginMethods) != 0) {
        {
            const std::lock_guard<std::mutex> lock(session->mutex);
            session->errorText = "the client library cannot restrict the login methods";
        }
        db->close(mysql);
        session->Set(DbSession::State::Failed);
        return;
    }
    // An empty host is left to the library, which takes it as "localhost".
    const char* hostArg = args.host.empty() ? nullptr : args.host.c_str();
    const char* databaseArg = args.database.empty() ? nullptr : args.database.c_str();
    if (!db->real_connect(mysql, hostArg, args.user.c_str(), args.password.c_str(), databaseArg, args.port, nullptr,
                          0)) {
        {
            const std::lock_guard<std::mutex> lock(session->mutex);
            session->errorCode = db->error_code(mysql);
            session->errorText = db->error_text(mysql);
        }
        db->close(mysql);
        session->Set(DbSession::State::Failed);
        return;
    }
    session->Set(DbSession::State::Open);
    {
        std::unique_lock<std::mutex> lock(session->mutex);
        session->changed.wait(lock, [&] { return session->closeRequested; });
    }
    db->close(mysql);
    session->Set(DbSession::State::Closed);
}

// The connection's thread.
void RunSession(const std::shared_ptr<DbSession>& session, const ConnectArgs& args) {
    OpenHoldClose(session, args);
    session->End();
}

// The one attempt given up on whose thread may still be inside the client library. While it is,
// no other thread is started: a peer that keeps each attempt busy could otherwise pile them up.
std::mutex stragglerMutex;
std::shared_ptr<DbSession> straggler;

std::shared_ptr<DbSession> Straggler() {
    const std::lock_guard<std::mutex> lock(stragglerMutex);
    if (straggler) {
        bool ended = false;
        {
            const std::lock_guard<std::mutex> sessionLock(straggler->mutex);
            ended = straggler->ended;
        }
        // Released once its mutex is unlocked: the session may be freed with it.
        if (ended) straggler.reset();
    }
    return straggler;
}

void LeaveBehind(const std::shared_ptr<DbSession>& session) {
    const std::lock_guard<std::mutex> lock(stragglerMutex);
    straggler = session;
}

bool OnEventLoopThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return app && app->thread() == QThread::currentThread();
}

// Waits until done (checked under the session's lock) or the deadline has passed. On the
// application's thread its events go on meanwhile (paint, move, wheel); elsewhere the thread sleeps.
void Await(DbSession& session, const QDeadlineTimer& deadline, const std::function<bool()>& done) {
    if (!OnEventLoopThread()) {
        std::unique_lock<std::mutex> lock(session.mutex);
        session.changed.wait_until(lock, deadline.deadline<std::chrono::steady_clock>(), done);
        return;
    }
    // Events are handled as they come; the deadline's timer and the thread's wake each end a wait.
    // (Not a QEventLoop: once the application has been told to exit, every new one returns at once.)
    QObject context;
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    {
        const std::lock_guard<std::mutex> lock(session.mutex);
        // Posted, so it wakes the wait below; dropped with the context if it comes too late.
        session.wake = [&context] { QMetaObject::invokeMethod(&context, [] {}, Qt::QueuedConnection); };
    }
    timer.start(std::chrono::milliseconds(std::max<qint64>(0, deadline.remainingTime())));
    for (;;) {
        {
            const std::lock_guard<std::mutex> lock(session.mutex);
            if (done()) break;
        }
        if (deadline.hasExpired()) break;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    const std::lock_guard<std::mutex> lock(session.mutex);
    session.wake = nullptr;
}

void AwaitConnect(DbSession& session, const QDeadlineTimer& deadline) {
    Await(session, deadline,
          [&] { return session.state != DbSession::State::Connecting || session.abandoned; });
}

} // namespace

bool ConnectionThreadInLibrary() {
    return Straggler() != nullptr;
}

ZConnection::~ZConnection() {
    Disconnect();
    if (worker_.joinable()) worker_.detach();
}

bool ZConnection::Connect() {
    if (session_) return true;
    const QDeadlineTimer deadline(std::chrono::seconds(kTimeoutSeconds), Qt::PreciseTimer);
    lastErrorCode_ = 0;
    lastError_.clear();
    try {
        const auto host = ToCp1250(hostName_);
        const auto user = ToCp1250(user_);
        const auto password = ToCp1250(password_);
        const auto database = ToCp1250(database_);
        if (!host || !user || !password || !database) {
            lastError_ = QStringLiteral("text not representable in cp1250");
            return false;
        }
        if (port_ < 0 || port_ > 65535) {
            lastError_ = QStringLiteral("port out of range");
            return false;
        }
        ConnectArgs args{host->toStdString(), user->toStdString(), password->toStdString(), database->toStdString(),
                         static_cast<unsigned>(port_)};
        // An earlier attempt's thread still inside the library is waited for within this attempt's
        // bound; a second thread is never started beside it.
        if (const std::shared_ptr<DbSession> earlier = Straggler()) {
            {
                const std::lock_guard<std::mutex> lock(earlier->mutex);
                earlier->abandoned = false;
            }
            pending_ = earlier;
            Await(*earlier, deadline, [&] { return earlier->ended || earlier->abandoned; });
            pending_.reset();
            const std::lock_guard<std::mutex> lock(earlier->mutex);
            const bool given = earlier->abandoned;
            earlier->abandoned = false;
            if (!earlier->ended) {
                lastErrorCode_ = kTimedOutCode;
                lastError_ = given ? QStringLiteral("The connection attempt was given up")
                                   : QStringLiteral("An earlier connection attempt has not ended within %1 s")
                                         .arg(kTimeoutSeconds);
                return false;
            }
        }
        auto session = std::make_shared<DbSession>();
        // A thread that ends on its own is joined, so that it has released everything (the TLS
        // library's per-thread state included) before the caller goes on, or the program exits.
        // One given up on is left to finish alone.
        struct Worker {
            std::thread thread;
            ~Worker() {
                if (thread.joinable()) thread.detach();
            }
        } worker{std::thread(RunSession, session, std::move(args))};
        pending_ = session;
        AwaitConnect(*session, deadline);
        pending_.reset();

        std::unique_lock<std::mutex> lock(session->mutex);
        switch (session->state) {
        case DbSession::State::Open:
            session_ = std::move(session);
            worker_ = std::move(worker.thread);
            return true;
        case DbSession::State::Connecting:
            // The thread keeps the session and closes what it opened once the library returns.
            session->closeRequested = true;
            session->changed.notify_all();
            LeaveBehind(session);
            lastErrorCode_ = kTimedOutCode;
            lastError_ = session->abandoned
                             ? QStringLiteral("The connection attempt was given up")
                             : QStringLiteral("No connection to the server within %1 s").arg(kTimeoutSeconds);
            return false;
        default:
            lastErrorCode_ = session->errorCode;
            lastError_ = DecodeCp1250(QByteArray::fromStdString(session->errorText));
            lock.unlock();
            worker.thread.join();
            return false;
        }
    } catch (...) {
        lastError_ = QStringLiteral("unexpected error");
        return false;
    }
}

void ZConnection::Abandon() {
    if (!pending_) return;
    const std::lock_guard<std::mutex> lock(pending_->mutex);
    pending_->abandoned = true;
    if (pending_->wake) pending_->wake();
    pending_->changed.notify_all();
}

void ZConnection::Disconnect() {
    if (!session_) return;
    const std::shared_ptr<DbSession> session = std::exchange(session_, nullptr);
    std::unique_lock<std::mutex> lock(session->mutex);
    session->closeRequested = true;
    session->changed.notify_all();
    // Closing writes one small packet on an open connection and waits for no answer; should the
    // thread still be busy after a second, it finishes on its own.
    const bool closed = session->changed.wait_for(lock, std::chrono::seconds(1),
                                                  [&] { return session->state == DbSession::State::Closed; });
    lock.unlock();
    if (!worker_.joinable()) return;
    if (closed) {
        worker_.join();
    } else {
        worker_.detach();
        LeaveBehind(session);
    }
}

DbSettings ReadDbSettings(const std::function<QString(QString key, QString def)>& readText,
                          const std::function<int(QString key, int def)>& readInt) {
    DbSettings s;
    s.host = readText(LogOn::IP.Name(), LogOn::IP.Default());
    s.password = readText(LogOn::Password.Name(), LogOn::Password.Default());
    s.user = readText(LogOn::User.Name(), LogOn::User.Default());
    s.database = readText(LogOn::Database.Name(), LogOn::Database.Default());
    s.port = readInt(LogOn::SQLport.Name(), LogOn::SQLport.def);
    return s;
}

DbSettings ReadDbSettingsFromFile(const QString& iniPath) {
    const QString section = LogOn::Section();
    return ReadDbSettings(
        [&](const QString& key, const QString& def) { return IniFileReadString(iniPath, section, key, def); },
        [&](const QString& key, int def) { return IniFileReadInt(iniPath, section, key, def); });
}

bool TestConnection(ZConnection& connection, const DbSettings& settings) {
    connection.Disconnect();
    connection.SetHostName(settings.host);
    connection.SetPassword(settings.password);
    connection.SetUser(settings.user);
    connection.SetDatabase(settings.database);
    connection.SetPort(settings.port);
    const bool ok = connection.Connect();
    connection.Disconnect();
    return ok;
}

} // namespace kovalt
