#pragma once

#include <QLockFile>
#include <QString>

namespace kovalt {

/// The lock every writer of a shared file takes around its read, change and write: the lock file
/// "<file>.lock" beside it. Another bar, kovalt05-admin, or a second user on a shared folder then
/// waits for the write in progress instead of overwriting it with what it read before. A lock left
/// by a process that ended is taken over.
class FileWriteLock {
public:
    /// Takes the lock for path, waiting a short while for another writer; throws Error naming the
    /// file when the lock cannot be had.
    explicit FileWriteLock(const QString& path);
    FileWriteLock(const FileWriteLock&) = delete;
    FileWriteLock& operator=(const FileWriteLock&) = delete;

    /// The lock file of path.
    static QString LockPathOf(const QString& path);

private:
    QLockFile m_lock;
};

} // namespace kovalt
