// The single-instance guard on Windows: a named mutex decides, a named pipe through Qt's local
// socket carries the activation. The pipe alone cannot decide: Windows lets a second process
// create more instances of a pipe name that is in use, so QLocalServer::listen succeeds there too.
#include "app/singleinstance.h"

#include <QLocalServer>
#include <QLocalSocket>

#include <windows.h>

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
} // namespace

bool SingleInstance::listen()
{
    const std::wstring name = L"Local\\" + m_key.toStdWString();
    HANDLE mutex = CreateMutexW(nullptr, FALSE, name.c_str());
    if (!mutex)
        return false;
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        CloseHandle(mutex);
        return false;
    }
    new MutexHolder(mutex, this);
    auto* server = new QLocalServer(this);
    // The mutex makes this the first instance; without its pipe it only cannot be activated.
    if (!server->listen(m_key))
        return true;
    m_listener = server;
    connect(server, &QLocalServer::newConnection, this, [this, server] {
        while (QLocalSocket* s = server->nextPendingConnection()) {
            connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
            connect(s, &QLocalSocket::readyRead, this, [this, s] {
                if (s->readAll().contains("activate"))
                    announceActivation();
            });
        }
    });
    return true;
}

bool SingleInstance::askRunning()
{
    QLocalSocket socket;
    socket.connectToServer(m_key);
    if (!socket.waitForConnected(waitMs))
        return false;
    AllowOtherToForeground();
    socket.write(activateMessage);
    const bool written = socket.waitForBytesWritten(waitMs) || socket.bytesToWrite() == 0;
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(waitMs);
    return written;
}

} // namespace kovalt
