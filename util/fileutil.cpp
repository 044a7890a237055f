#include "fileutil.h"
#include "error.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace kovalt {

namespace {
QString g_programDirOverride;
} // namespace

QString ProgramDir() {
    if (!g_programDirOverride.isEmpty()) return g_programDirOverride;
    QString dir = QCoreApplication::applicationDirPath();
    if (dir.isEmpty()) return {};
    dir = QDir::toNativeSeparators(dir);
    if (!dir.endsWith(QDir::separator())) dir += QDir::separator();
    return dir;
}

void SetProgramDirOverride(const QString& dir) {
    g_programDirOverride = dir;
    if (!g_programDirOverride.isEmpty() && !g_programDirOverride.endsWith(u'/') &&
        !g_programDirOverride.endsWith(u'\\'))
        g_programDirOverride += QDir::separator();
}

bool FileExists(const QString& path) {
    if (path.isEmpty()) return false;
    const QFileInfo info(path);
    return info.exists() && !info.isDir();
}

// FileSizeOf, FileDateTimeOf and CopyFileWithDate: posix/fileutil_posix.cpp, win32/fileutil_win.cpp.

void WriteFileAtomic(const QString& path, const QByteArray& data) {
#ifndef Q_OS_WIN
    // A file with no write permission is read-only, as the read-only attribute makes it on Windows; keep it
    // even for a privileged user, whom the rename below would not stop.
    const QFileInfo existing(path);
    // WriteUser is left out: it reports access(), which is always granted to root.
    constexpr auto anyWrite = QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther;
    if (existing.exists() && !existing.isDir() && !(existing.permissions() & anyWrite))
        throw Error(QStringLiteral("Cannot create file \"%1\". Access is denied").arg(QDir::toNativeSeparators(path)));
#endif
    QSaveFile file(path);
    // Write through a temporary file even where the folder forbids it, so a failure is reported
    // instead of QSaveFile quietly writing in place.
    file.setDirectWriteFallback(false);
    // Unbuffered, so a full disk fails the write itself: a buffered one lost the error on commit and
    // left an empty file behind.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw Error(
            QStringLiteral("Cannot create file \"%1\". %2").arg(QDir::toNativeSeparators(path), file.errorString()));
    if (file.write(data) != data.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        throw Error(QStringLiteral("Cannot write file \"%1\". %2").arg(QDir::toNativeSeparators(path), reason));
    }
    if (!file.commit())
        throw Error(
            QStringLiteral("Cannot write file \"%1\". %2").arg(QDir::toNativeSeparators(path), file.errorString()));
}

} // namespace kovalt
