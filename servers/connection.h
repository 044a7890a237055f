#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace kovalt {

struct DbSession;

/// One MySQL/MariaDB connection that is opened and closed again, nothing more: the bar only
/// tests whether its server can be reached. Texts go to the server as cp1250.
///
/// The connection lives on a thread of its own, which opens it, holds it and closes it; the
/// calling thread blocks until the outcome, at most kTimeoutSeconds from the start of Connect,
/// whatever the server does (silent, a byte a second, a name that does not resolve). An attempt
/// that outlives the bound is left to its thread, which closes what it opened once the client
/// library returns. A window does not call Connect: it runs a ConnectionTest.
class ZConnection {
public:
    ZConnection() = default;
    ~ZConnection();
    ZConnection(const ZConnection&) = delete;
    ZConnection& operator=(const ZConnection&) = delete;

    QString HostName() const { return hostName_; }
    void SetHostName(const QString& value) { hostName_ = value; }
    /// 0 lets the client library choose (3306).
    int Port() const { return port_; }
    void SetPort(int value) { port_ = value; }
    QString User() const { return user_; }
    void SetUser(const QString& value) { user_ = value; }
    QString Password() const { return password_; }
    void SetPassword(const QString& value) { password_ = value; }
    QString Database() const { return database_; }
    void SetDatabase(const QString& value) { database_ = value; }

    static QStringList Properties() { return {QStringLiteral("codepage=cp1250")}; }
    /// The bound on the whole connect, and the client library's connect, read and write
    /// time-outs, in seconds.
    static constexpr unsigned kTimeoutSeconds = 10;
    /// The login methods the suite's servers use; a server that asks for another (one that would
    /// receive the password in clear text) fails the connection with the library's reason.
    static constexpr const char* kLoginMethods = "mysql_native_password,caching_sha2_password";
    /// The error code of an attempt that did not end within the bound (the client library's
    /// "Can't connect to server").
    static constexpr unsigned kTimedOutCode = 2003;

    /// Opens the connection; false on every failure (never throws), at the latest kTimeoutSeconds
    /// after the call. An empty host name is the client library's default, "localhost" over the
    /// local socket. A text with a character that cp1250 lacks, or with a NUL, is refused rather
    /// than sent altered. Does nothing when already connected.
    bool Connect();
    /// Closes the connection; nothing happens when it is closed.
    void Disconnect();
    /// Makes a Connect that is waiting on another thread give up at once with false, and every
    /// later one fail at once. Safe from any thread.
    void Abandon();
    bool Connected() const { return session_ != nullptr; }

    /// The library's code and text for the last failed Connect (0 and empty after a success);
    /// for diagnostics only, the bar shows neither.
    unsigned LastErrorCode() const { return lastErrorCode_; }
    QString LastError() const { return lastError_; }

private:
    QString hostName_;
    int port_ = 0;
    QString user_;
    QString password_;
    QString database_;
    std::shared_ptr<DbSession> session_;
    // The thread of the open connection, joined once it has closed it.
    std::thread worker_;
    // The attempt Connect is waiting for, and whether Abandon was called; Abandon may come from
    // another thread.
    std::mutex pendingMutex_;
    std::shared_ptr<DbSession> pending_;
    bool abandoned_ = false;
    void SetPending(const std::shared_ptr<DbSession>& session);
    unsigned lastErrorCode_ = 0;
    QString lastError_;
};

/// True while the thread of an attempt that was given up on is still inside the client library
/// (at most one such thread exists). A program that ends then must not run the library's
/// clean-up under it: it ends without its exit handlers (std::_Exit).
bool ConnectionThreadInLibrary();

/// The database keys of the active server block.
struct DbSettings {
    QString host;
    QString password;
    QString user;
    QString database = QStringLiteral("kovalt");
    int port = 3306;
};

/// Reads IP, Password, User, Database and SQLport in this order through the given key lookups
/// (text and integer form, each with its default).
DbSettings ReadDbSettings(const std::function<QString(QString key, QString def)>& readText,
                          const std::function<int(QString key, int def)>& readInt);
/// The same from section LogON of the INI file at iniPath; a missing file gives the defaults.
DbSettings ReadDbSettingsFromFile(const QString& iniPath);

/// Sets the settings on the connection, connects and disconnects at once; true when the
/// connection could be opened.
bool TestConnection(ZConnection& connection, const DbSettings& settings);

/// The connection test for a window: TestConnection on a thread of its own, its outcome reported
/// by the queued signal finished on the owner's thread. The window's thread never waits for it.
class ConnectionTest : public QObject {
    Q_OBJECT
public:
    explicit ConnectionTest(QObject* parent = nullptr);
    /// Gives up a running test and waits for its thread, which then ends at once.
    ~ConnectionTest() override;

    /// Starts a test with these settings; nothing happens while one runs.
    void Start(const DbSettings& settings);
    /// Makes the running test give up at once; its outcome is never reported. For a window that
    /// is being closed.
    void Abandon();
    /// From Start until finished is emitted or Abandon is called.
    bool Running() const { return running_; }

    /// The settings of the last test.
    QString HostName() const { return settings_.host; }
    QString User() const { return settings_.user; }
    /// Never holds a connection open: the test closes what it opened.
    bool Connected() const { return false; }
    /// The library's code and text for the last reported failure; for diagnostics only.
    unsigned LastErrorCode() const { return lastErrorCode_; }
    QString LastError() const { return lastError_; }

signals:
    void finished(bool connected);

private:
    struct Job;
    void Deliver(const std::shared_ptr<Job>& job, bool connected);
    void JoinThread();

    std::shared_ptr<Job> job_;
    std::thread thread_;
    bool running_ = false;
    DbSettings settings_;
    unsigned lastErrorCode_ = 0;
    QString lastError_;
};

} // namespace kovalt
