// The single-instance guard on Linux. A lock held for the process's life decides (the kernel frees
// it when the process ends, however it ends), and a stream socket beside it carries the activation.
// Both sit in a folder only the user can enter, and each end checks the other's user: another user
// of the machine can neither take the name first nor fill the bar's descriptors with calls.
#include "app/singleinstance.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

namespace kovalt {
namespace {

const QByteArray activateMessage = QByteArrayLiteral("activate\n");
constexpr int waitMs = 2000;
// A caller sends one short line; anything longer is not one of ours.
constexpr qsizetype maxMessage = 64;
// Callers served at once; the rest wait in the socket's backlog, which is as short.
constexpr int maxCallers = 4;
// A caller that has not said its line by then is dropped.
constexpr int callerTimeoutMs = 2000;
// Out of descriptors: the listener rests this long before it accepts again.
constexpr int restMs = 500;
// Folders tried under the temporary folder when the runtime folder is not usable.
constexpr int tmpFolderTries = 8;

// A folder that exists, is a real folder (no link), belongs to this user and no one else may enter.
// With repair, one of ours that others may enter is closed to them first.
bool IsPrivateFolder(const QByteArray& path, bool repair) {
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    bool ok = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid();
    if (ok && (st.st_mode & 077) != 0) ok = repair && ::fchmod(fd, 0700) == 0;
    ::close(fd);
    return ok;
}

bool FitsSocketAddress(const QByteArray& folder) {
    return folder.size() + 64 < qsizetype(sizeof(sockaddr_un::sun_path));
}

// The user's runtime folder, or the first of a few folders of the user's own under the temporary
// folder (one that someone else made first is passed over). Empty when none can be had.
QByteArray PrivateFolder() {
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (runtime.startsWith('/') && FitsSocketAddress(runtime) && IsPrivateFolder(runtime, false)) return runtime;
    const QByteArray base = QFile::encodeName(QDir::tempPath()) + "/kovalt05-" + QByteArray::number(::getuid());
    for (int i = 0; i < tmpFolderTries; ++i) {
        const QByteArray folder = i == 0 ? base : base + '-' + QByteArray::number(i);
        if (!FitsSocketAddress(folder)) return {};
        if (::mkdir(folder.constData(), 0700) != 0 && errno != EEXIST) continue;
        if (IsPrivateFolder(folder, true)) return folder;
    }
    return {};
}

socklen_t SocketAddress(const QByteArray& path, sockaddr_un* address) {
    std::memset(address, 0, sizeof *address);
    address->sun_family = AF_UNIX;
    std::memcpy(address->sun_path, path.constData(), size_t(path.size()));
    return socklen_t(offsetof(sockaddr_un, sun_path) + size_t(path.size()) + 1);
}

bool PeerIsThisUser(int fd) {
    ucred credentials{};
    socklen_t length = sizeof credentials;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0 && credentials.uid == ::getuid();
}

// One caller: collects what it sends until it hangs up or its time is up.
class Caller : public QObject {
public:
    Caller(int fd, QObject* parent, std::function<void()> activate, std::function<void()> ended)
        : QObject(parent), m_fd(fd), m_notifier(fd, QSocketNotifier::Read, this), m_activate(std::move(activate)),
          m_ended(std::move(ended)) {
        connect(&m_notifier, &QSocketNotifier::activated, this, &Caller::Read);
        m_timeout.setSingleShot(true);
        connect(&m_timeout, &QTimer::timeout, this, &Caller::End);
        m_timeout.start(callerTimeoutMs);
    }
    ~Caller() override {
        m_notifier.setEnabled(false);
        ::close(m_fd);
    }

private:
    void Read() {
        char buf[128];
        while (true) {
            const ssize_t n = ::recv(m_fd, buf, sizeof buf, 0);
            if (n > 0) {
                m_received.append(buf, qsizetype(n));
                if (!m_announced && m_received.contains("activate")) {
                    m_announced = true;
                    m_activate();
                }
                if (m_received.size() > maxMessage) break;
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
            break; // hung up or failed
        }
        End();
    }

    void End() {
        if (m_over) return;
        m_over = true;
        m_notifier.setEnabled(false);
        m_timeout.stop();
        m_ended();
        deleteLater();
    }

    int m_fd;
    QSocketNotifier m_notifier;
    QTimer m_timeout;
    std::function<void()> m_activate;
    std::function<void()> m_ended;
    QByteArray m_received;
    bool m_announced = false;
    bool m_over = false;
};

// The claim (the lock) and the listening socket; the callers it accepted are its children.
class Listener : public QObject {
public:
    Listener(int lockFd, int fd, QByteArray socketPath, QObject* parent, std::function<void()> activate)
        : QObject(parent), m_lockFd(lockFd), m_fd(fd), m_socketPath(std::move(socketPath)),
          m_activate(std::move(activate)) {
        if (m_fd < 0) return;
        m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, &Listener::Accept);
        m_rest.setSingleShot(true);
        connect(&m_rest, &QTimer::timeout, this, &Listener::Resume);
    }
    ~Listener() override {
        if (m_fd >= 0) {
            m_notifier->setEnabled(false);
            ::close(m_fd);
            // Still under the lock: no later instance has bound its own socket yet.
            ::unlink(m_socketPath.constData());
        }
        ::close(m_lockFd);
    }

private:
    void Accept() {
        while (m_callers < maxCallers) {
            const int fd = ::accept4(m_fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd >= 0) {
                if (!PeerIsThisUser(fd)) {
                    ::close(fd);
                    continue;
                }
                ++m_callers;
                new Caller(fd, this, m_activate, [this] { CallerEnded(); });
                continue;
            }
            if (errno == EINTR || errno == ECONNABORTED) continue;
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                // The call stays in the backlog; accepting again at once would only spin.
                m_notifier->setEnabled(false);
                m_rest.start(restMs);
            }
            return;
        }
        // Enough callers at once: the next ones wait in the backlog until one of these ends.
        m_notifier->setEnabled(false);
    }

    void CallerEnded() {
        --m_callers;
        if (!m_rest.isActive()) Resume();
    }

    void Resume() {
        m_notifier->setEnabled(true);
        QTimer::singleShot(0, this, &Listener::Accept);
    }

    int m_lockFd;
    int m_fd;
    QByteArray m_socketPath;
    QSocketNotifier* m_notifier = nullptr;
    QTimer m_rest;
    std::function<void()> m_activate;
    int m_callers = 0;
};

bool SendAll(int fd, const QByteArray& data) {
    qsizetype sent = 0;
    while (sent < data.size()) {
        const ssize_t n = ::send(fd, data.constData() + sent, size_t(data.size() - sent), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        sent += n;
    }
    return true;
}

} // namespace

// The user goes into the key although the folder is the user's own: XDG_RUNTIME_DIR may be shared
// by su or sudo sessions.
QString CurrentUserId() {
    return QString::number(::getuid());
}

// Linux file names are exact: /x/PA and /x/pA are two program folders.
QString GuardPathForm(const QString& programFilePath) {
    return programFilePath;
}

QString SingleInstance::serverName() const {
    const QByteArray folder = PrivateFolder();
    return folder.isEmpty() ? QString()
                            : QFile::decodeName(folder) + QLatin1Char('/') + m_key + QStringLiteral(".sock");
}

bool SingleInstance::listen() {
    const QByteArray folder = PrivateFolder();
    // Nowhere safe to put the guard: better a bar that cannot be found by a second start than none.
    if (folder.isEmpty()) return true;
    const QByteArray base = folder + '/' + m_key.toUtf8();
    const int lockFd = ::open((base + ".lock").constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (lockFd < 0) return true;
    if (::flock(lockFd, LOCK_EX | LOCK_NB) != 0) {
        ::close(lockFd);
        return false;
    }
    // A socket file left by an instance that was killed is in the way.
    const QByteArray socketPath = base + ".sock";
    ::unlink(socketPath.constData());
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_un address;
    const socklen_t length = SocketAddress(socketPath, &address);
    if (fd >= 0 &&
        (::bind(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0 || ::listen(fd, maxCallers) != 0)) {
        ::close(fd);
        fd = -1;
    }
    // Without its socket the claim holds all the same; the bar only cannot be activated.
    m_listener = new Listener(lockFd, fd, socketPath, this, [this] { announceActivation(); });
    return true;
}

bool SingleInstance::askRunning() {
    const QString path = serverName();
    if (path.isEmpty()) return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    // A running instance that has not reached its message loop yet still takes the call into its
    // backlog; a full backlog is waited for, as is the write, at most waitMs each.
    timeval timeout{waitMs / 1000, (waitMs % 1000) * 1000};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    sockaddr_un address;
    const socklen_t length = SocketAddress(QFile::encodeName(path), &address);
    int rc;
    do
        rc = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), length);
    while (rc != 0 && errno == EINTR);
    if (rc != 0 || !PeerIsThisUser(fd)) {
        ::close(fd);
        return false;
    }
    AllowOtherToForeground();
    const bool written = SendAll(fd, activateMessage);
    ::close(fd);
    return written;
}

} // namespace kovalt
