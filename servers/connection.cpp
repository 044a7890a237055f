#include "connection.h"

#include "util/codepage.h"
#include "util/ini.h"
#include "util/settingskeys.h"

#include "mariadblib.h"

#include <QDeadlineTimer>
#include <QMetaObject>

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

    void Set(State next) {
        const std::lock_guard<std::mutex> lock(mutex);
        state = next;
        changed.notify_all();
    }
    void End() {
        const std::lock_guard<std::mutex> lock(mutex);
        ended = true;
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

// Waits until done (checked under the session's lock) or the deadline has passed; the thread
// sleeps meanwhile.
void Await(DbSession& session, const QDeadlineTimer& deadline, const std::function<bool()>& done) {
    std::unique_lock<std::mutex> lock(session.mutex);
    session.changed.wait_until(lock, deadline.deadline<std::chrono::steady_clock>(), done);
}

void AwaitConnect(DbSession& session, const QDeadlineTimer& deadline) {
    Await(session, deadline, [&] { return session.state != DbSession::State::Connecting || session.abandoned; });
}

} // namespace

bool ConnectionThreadInLibrary() {
    return Straggler() != nullptr;
}

ZConnection::~ZConnection() {
    Disconnect();
    if (worker_.joinable()) worker_.detach();
}

void ZConnection::SetPending(const std::shared_ptr<DbSession>& session) {
    const std::lock_guard<std::mutex> lock(pendingMutex_);
    pending_ = session;
    if (session && abandoned_) {
        const std::lock_guard<std::mutex> sessionLock(session->mutex);
        session->abandoned = true;
    }
}

bool ZConnection::Connect() {
    if (session_) return true;
    const QDeadlineTimer deadline(std::chrono::seconds(kTimeoutSeconds), Qt::PreciseTimer);
    lastErrorCode_ = 0;
    lastError_.clear();
    try {
        {
            const std::lock_guard<std::mutex> lock(pendingMutex_);
            if (abandoned_) {
                lastErrorCode_ = kTimedOutCode;
                lastError_ = QStringLiteral("The connection attempt was given up");
                return false;
            }
        }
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
            SetPending(earlier);
            Await(*earlier, deadline, [&] { return earlier->ended || earlier->abandoned; });
            SetPending(nullptr);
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
        SetPending(session);
        AwaitConnect(*session, deadline);
        SetPending(nullptr);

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
    const std::lock_guard<std::mutex> lock(pendingMutex_);
    abandoned_ = true;
    if (!pending_) return;
    const std::lock_guard<std::mutex> sessionLock(pending_->mutex);
    pending_->abandoned = true;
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

/// What a test's thread and its ConnectionTest share. The owner is cleared, under the mutex, once
/// it no longer wants the outcome; the thread posts it only while the owner is set.
struct ConnectionTest::Job {
    std::mutex mutex;
    ConnectionTest* owner = nullptr;
    ZConnection connection;
    unsigned errorCode = 0;
    QString error;
};

ConnectionTest::ConnectionTest(QObject* parent) : QObject(parent) {}

ConnectionTest::~ConnectionTest() {
    Abandon();
    JoinThread();
}

void ConnectionTest::JoinThread() {
    // A test given up on returns at once (or within the closing second of a connection it opened).
    if (thread_.joinable()) thread_.join();
}

void ConnectionTest::Start(const DbSettings& settings) {
    if (running_) return;
    JoinThread();
    settings_ = settings;
    lastErrorCode_ = 0;
    lastError_.clear();
    auto job = std::make_shared<Job>();
    job->owner = this;
    job_ = job;
    running_ = true;
    thread_ = std::thread([job, settings] {
        const bool connected = TestConnection(job->connection, settings);
        const std::lock_guard<std::mutex> lock(job->mutex);
        job->errorCode = job->connection.LastErrorCode();
        job->error = job->connection.LastError();
        if (job->owner)
            QMetaObject::invokeMethod(
                job->owner, [owner = job->owner, job, connected] { owner->Deliver(job, connected); },
                Qt::QueuedConnection);
    });
}

void ConnectionTest::Deliver(const std::shared_ptr<Job>& job, bool connected) {
    if (job != job_ || !running_) return;
    running_ = false;
    {
        const std::lock_guard<std::mutex> lock(job->mutex);
        lastErrorCode_ = job->errorCode;
        lastError_ = job->error;
    }
    JoinThread();
    emit finished(connected);
}

void ConnectionTest::Abandon() {
    running_ = false;
    if (!job_) return;
    {
        const std::lock_guard<std::mutex> lock(job_->mutex);
        job_->owner = nullptr;
    }
    job_->connection.Abandon();
}

} // namespace kovalt
