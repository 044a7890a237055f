#include "filelock.h"
#include "error.h"

#include <QDir>

namespace kovalt {

namespace {
// A write holds the lock for milliseconds; a lock older than this on a shared folder, where the
// holder's process cannot be looked up, is taken as left behind.
constexpr int kStaleMs = 10000;
// Long enough for any real write of another writer, short enough for the window's own handler.
constexpr int kWaitMs = 3000;

QString Reason(QLockFile::LockError error) {
    switch (error) {
    case QLockFile::LockFailedError:
        return QStringLiteral("Another program is writing it");
    case QLockFile::PermissionError:
        return QStringLiteral("Access is denied");
    case QLockFile::UnknownError:
    case QLockFile::NoError:
        break;
    }
    return QStringLiteral("The lock file cannot be created");
}
} // namespace

QString FileWriteLock::LockPathOf(const QString& path) {
    return path + QStringLiteral(".lock");
}

FileWriteLock::FileWriteLock(const QString& path) : m_lock(LockPathOf(path)) {
    m_lock.setStaleLockTime(kStaleMs);
    if (!m_lock.tryLock(kWaitMs))
        throw Error(
            QStringLiteral("Cannot lock file \"%1\". %2").arg(QDir::toNativeSeparators(path), Reason(m_lock.error())));
}

} // namespace kovalt
