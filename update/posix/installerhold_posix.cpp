/*
 * Keeps the installer open on POSIX as a read-only descriptor opened without following a final
 * symlink. The descriptor is stored in the pointer field as fd + 1. Digest reads the whole file
 * again from offset 0 through that descriptor.
 */
#include "update/installerhold.h"

#include "update/signature.h"

#include <QFile>

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <unistd.h>

namespace kovalt {

namespace {
int Fd(void* handle) {
    return int(reinterpret_cast<std::intptr_t>(handle)) - 1;
}
} // namespace

InstallerHold::~InstallerHold() {
    Release();
}

void InstallerHold::Release() {
    if (m_handle) ::close(Fd(m_handle));
    m_handle = nullptr;
}

bool InstallerHold::Hold(const QString& path) {
    Release();
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
    // Adding one keeps descriptor 0 distinct from null, so Held() stays true for it. Fd subtracts
    // the one again: fd 3 is stored as 4.
    m_handle = reinterpret_cast<void*>(std::intptr_t(fd) + 1);
    return true;
}

QByteArray InstallerHold::Digest() {
    if (!m_handle) return {};
    const int fd = Fd(m_handle);
    if (::lseek(fd, 0, SEEK_SET) != 0) return {};
    Sha256 hash;
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return {};
        if (n == 0) break;
        hash.Add(buffer, qint64(n));
    }
    return hash.Final();
}

} // namespace kovalt
