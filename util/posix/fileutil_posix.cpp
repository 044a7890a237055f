// POSIX: file sizes, dates and copies as the Windows calls give them (win32/fileutil_win.cpp).
#include "../error.h"
#include "../fileutil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace kovalt {

namespace {
QFileInfo FirstMatch(const QString& path) {
    if (path.isEmpty()) return {};
    const QFileInfo info(path);
    const QString name = info.fileName();
    if (name.contains(u'*') || name.contains(u'?')) {
        const QDir dir = info.dir();
        const QFileInfoList list =
            dir.entryInfoList({name}, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                              QDir::Name | QDir::IgnoreCase);
        return list.isEmpty() ? QFileInfo() : list.first();
    }
    return info.exists() ? info : QFileInfo();
}
} // namespace

qint32 FileSizeOf(const QString& path) {
    const QFileInfo info = FirstMatch(path);
    if (!info.exists() || info.isDir()) return 0;
    return qint32(quint32(quint64(info.size()) & 0xFFFFFFFFu));
}

DateTime FileDateTimeOf(const QString& path) {
    const QFileInfo info = FirstMatch(path);
    if (!info.exists()) return 0;
    return ToDateTime(ToDosResolution(info.lastModified()));
}

bool CopyFileWithDate(const QString& source, const QString& destination) {
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) return false;
    // A read-only destination stays, as Windows' copy leaves it (see WriteFileAtomic for root).
    const QFileInfo existing(destination);
    constexpr auto anyWrite = QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther;
    if (existing.exists() && !existing.isDir() && !(existing.permissions() & anyWrite)) return false;
    // Through a temporary file in the destination's folder: a copy that fails half-way (a full
    // disk) leaves the old backup whole instead of an empty or cut one.
    QSaveFile out(destination);
    out.setDirectWriteFallback(false);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return false;
    char block[16384];
    while (true) {
        const qint64 got = in.read(block, sizeof block);
        if (got < 0) {
            out.cancelWriting();
            return false;
        }
        if (got == 0) break;
        if (out.write(block, got) != got) {
            out.cancelWriting();
            return false;
        }
    }
    // The time is set on the temporary file; the rename keeps it.
    const QDateTime stamp = ToDosResolution(QFileInfo(in).lastModified());
    if (stamp.isValid()) out.setFileTime(stamp, QFileDevice::FileModificationTime);
    return out.commit();
}

} // namespace kovalt
