#pragma once

#include "util/error.h"

#include <QString>

#include <chrono>
#include <functional>
#include <memory>

namespace kovalt {

enum class WorkMode { Read, Write };

/// Thrown by IdFtp::Get when nothing arrived for the transfer's idle limit, when it ran slower than
/// the low-speed limit, or past its deadline.
class FtpStalled : public Error {
public:
    using Error::Error;
};

/// Thrown by IdFtp::Get when the file grows past the limit the caller gave.
class FtpFileTooLarge : public Error {
public:
    using Error::Error;
};

/// A small FTP client over libcurl with the members the update check uses. One control connection
/// lasts from Connect to Disconnect. Every call blocks the thread that makes it until the network
/// answers or a bound ends it, so a window runs the client on a worker thread (kovalt05-admin calls
/// it on its main thread); OnWork, OnReceived and ShouldAbort are called on that thread, from
/// inside the call. Only Abort may be called from another thread. The calls throw kovalt::Error on
/// failure.
class IdFtp {
public:
    IdFtp();
    ~IdFtp();
    IdFtp(const IdFtp&) = delete;
    IdFtp& operator=(const IdFtp&) = delete;

    bool Passive = true;
    int Port = 21;
    QString Username;
    QString Password;
    QString Host;
    /// Raised again and again while the client reads or writes on its connections; the count is the
    /// number of bytes moved by that read or write. The transfer waits for it, so it must be quick
    /// (a worker posts it on to its window). An exception from it ends the call and is rethrown.
    std::function<void(WorkMode mode, qint64 count)> OnWork;
    /// Called with each piece of a Get's data once it is written to the file, in order; for a
    /// digest taken as the file arrives. Must not throw.
    std::function<void(const char* data, qint64 size)> OnReceived;
    /// Asked many times a second while a call waits; true makes the call fail soon, like Abort. For
    /// an owner whose cancel must hold from before Connect, which clears Abort's flag.
    std::function<bool()> ShouldAbort;

    /// A transfer that receives nothing, on either connection, for this long ends.
    static constexpr int kTransferIdleSeconds = 60;
    std::chrono::milliseconds TransferIdleLimit() const { return m_idleLimit; }
    /// For tests, which cannot wait a minute for each stall.
    void SetTransferIdleLimit(std::chrono::milliseconds limit) { m_idleLimit = limit; }

    /// A transfer slower than this many bytes a second for kLowSpeedSeconds ends.
    static constexpr qint64 kLowSpeedBytesPerSecond = 1024;
    static constexpr int kLowSpeedSeconds = 30;
    /// Every transfer ends by its deadline: this base, plus its size at kDeadlineBytesPerSecond.
    /// The size is the server's SIZE answer or the caller's limit, the smaller;
    /// kUnknownSizeBytes when neither is known.
    static constexpr int kDeadlineBaseSeconds = 10;
    static constexpr qint64 kDeadlineBytesPerSecond = 32 * 1024;
    static constexpr qint64 kUnknownSizeBytes = qint64(1) << 30;
    /// For tests, which show a slow server with a small file in a few seconds.
    void SetTransferDeadline(std::chrono::milliseconds base, qint64 bytesPerSecond) {
        m_deadlineBase = base;
        m_deadlineBytesPerSecond = bytesPerSecond;
    }
    void SetLowSpeedLimit(qint64 bytesPerSecond) { m_lowSpeedBytesPerSecond = bytesPerSecond; }

    /// Opens the control connection and logs in. IPv4 only, no proxy, at most 21 s to connect,
    /// 60 s for every reply.
    void Connect();
    /// Sends one "CWD " + dir.
    void ChangeDir(const QString& dir);
    /// Retrieves remoteName from the current directory ("RETR ") into localPath, which must not
    /// exist yet; the file appears only once the transfer is complete. Binary uses TYPE I and checks
    /// the size against the server's SIZE answer when there is one; otherwise TYPE A, whose line
    /// ends libcurl turns into LF. With a maxBytes of 0 or more, a file that grows past it (as
    /// written, after that change) ends the transfer there and throws FtpFileTooLarge; nothing of
    /// it is kept and the connection is closed. A transfer that receives nothing for
    /// TransferIdleLimit, or below the low-speed limit, or past its deadline ends the same way with
    /// FtpStalled.
    void Get(const QString& remoteName, const QString& localPath, bool binary, qint64 maxBytes = -1);
    /// Sends QUIT and closes the connection; never throws.
    void Disconnect();
    bool Connected() const;
    /// Makes the running call (or the next one, up to Connect) fail soon; for a window that is being
    /// closed. Safe from any thread.
    void Abort();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
    std::chrono::milliseconds m_idleLimit{std::chrono::seconds(kTransferIdleSeconds)};
    std::chrono::milliseconds m_deadlineBase{std::chrono::seconds(kDeadlineBaseSeconds)};
    qint64 m_deadlineBytesPerSecond = kDeadlineBytesPerSecond;
    qint64 m_lowSpeedBytesPerSecond = kLowSpeedBytesPerSecond;
};

} // namespace kovalt
