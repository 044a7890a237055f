// The single-instance guard on Windows: a named mutex decides, a named pipe through Qt's local
// socket carries the activation. The pipe alone cannot decide: Windows lets a second process
// create more instances of a pipe name that is in use, so QLocalServer::listen succeeds there too.
// The mutex is per session (Local\); the pipe's name is global, so it carries the session and the
// user, only the user may open it, and a caller talks only to a pipe served by its own user and
// session: on a terminal server another session can neither own the name nor catch the call.
#include "app/singleinstance.h"

#include <QLocalServer>
#include <QLocalSocket>

#include <memory>

#include <windows.h>
// After windows.h, which it needs.
#include <sddl.h>

namespace kovalt {
namespace {
const QByteArray activateMessage = QByteArrayLiteral("activate\n");
constexpr int waitMs = 2000;

// Holds the mutex for the guard's life; Windows also releases it when the process ends, however.
class MutexHolder : public QObject {
public:
    MutexHolder(HANDLE mutex, QObject* parent) : QObject(parent), m_mutex(mutex) {}
    ~MutexHolder() override { CloseHandle(m_mutex); }

private:
    HANDLE m_mutex;
};

DWORD CurrentSession() {
    DWORD session = 0;
    ProcessIdToSessionId(GetCurrentProcessId(), &session);
    return session;
}

// The user's SID as text, e.g. S-1-5-21-...; empty when the token cannot be read.
QString ProcessUserSid(HANDLE process) {
    HANDLE token = nullptr;
    if (!OpenProcessToken(process, TOKEN_QUERY, &token)) return QString();
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    QString result;
    if (size > 0) {
        auto buffer = std::make_unique<unsigned char[]>(size);
        if (GetTokenInformation(token, TokenUser, buffer.get(), size, &size)) {
            wchar_t* text = nullptr;
            if (ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.get())->User.Sid, &text)) {
                result = QString::fromWCharArray(text);
                LocalFree(text);
            }
        }
    }
    CloseHandle(token);
    return result;
}

// The process at the other end of a pipe runs as this user in this session.
bool PipePeerIsThisUser(HANDLE pipe, bool peerIsServer) {
    ULONG pid = 0;
    const BOOL known = peerIsServer ? GetNamedPipeServerProcessId(pipe, &pid) : GetNamedPipeClientProcessId(pipe, &pid);
    if (!known) return false;
    DWORD session = 0;
    if (!ProcessIdToSessionId(pid, &session) || session != CurrentSession()) return false;
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (!process) return false;
    const QString sid = ProcessUserSid(process);
    CloseHandle(process);
    return !sid.isEmpty() && sid == ProcessUserSid(GetCurrentProcess());
}
} // namespace

QString CurrentUserId() {
    QString user = ProcessUserSid(GetCurrentProcess());
    if (user.isEmpty()) {
        wchar_t name[256];
        DWORD size = 256;
        if (GetUserNameW(name, &size)) user = QString::fromWCharArray(name);
    }
    return user + QStringLiteral("/session ") + QString::number(CurrentSession());
}

// Windows file names ignore letter case.
QString GuardPathForm(const QString& programFilePath) {
    return programFilePath.toLower();
}

QString SingleInstance::serverName() const {
    return m_key + QStringLiteral("-s") + QString::number(CurrentSession());
}

bool SingleInstance::listen() {
    const std::wstring name = L"Local\\" + m_key.toStdWString();
    HANDLE mutex = CreateMutexW(nullptr, FALSE, name.c_str());
    if (!mutex) return false;
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        CloseHandle(mutex);
        return false;
    }
    new MutexHolder(mutex, this);
    auto* server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    // The mutex makes this the first instance; without its pipe it only cannot be activated.
    if (!server->listen(serverName())) return true;
    m_listener = server;
    connect(server, &QLocalServer::newConnection, this, [this, server] {
        while (QLocalSocket* s = server->nextPendingConnection()) {
            if (!PipePeerIsThisUser(HANDLE(s->socketDescriptor()), false)) {
                s->abort();
                s->deleteLater();
                continue;
            }
            connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
            connect(s, &QLocalSocket::readyRead, this, [this, s] {
                if (s->readAll().contains("activate")) announceActivation();
            });
        }
    });
    return true;
}

bool SingleInstance::askRunning() {
    QLocalSocket socket;
    socket.connectToServer(serverName());
    if (!socket.waitForConnected(waitMs)) return false;
    if (!PipePeerIsThisUser(HANDLE(socket.socketDescriptor()), true)) {
        socket.abort();
        return false;
    }
    AllowOtherToForeground();
    socket.write(activateMessage);
    const bool written = socket.waitForBytesWritten(waitMs) || socket.bytesToWrite() == 0;
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(waitMs);
    return written;
}

} // namespace kovalt
