/*
 * Holds the downloaded installer open through one Win32 handle, so nobody can change it between
 * its check and its start. Its SHA-256 digest is also taken through that same handle.
 */
#include "update/installerhold.h"

#include "update/signature.h"

#include <QDir>

#include <windows.h>

namespace kovalt {

InstallerHold::~InstallerHold() {
    Release();
}

void InstallerHold::Release() {
    if (m_handle) CloseHandle(HANDLE(m_handle));
    m_handle = nullptr;
}

bool InstallerHold::Hold(const QString& path) {
    // Hold on a second path first closes the handle of the first.
    Release();
    // Others may read (and so start) it; nobody may write, rename or delete it while it is held.
    const std::wstring name = QDir::toNativeSeparators(path).toStdWString();
    HANDLE file = CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    m_handle = file;
    return true;
}

QByteArray InstallerHold::Digest() {
    if (!m_handle) return {};
    LARGE_INTEGER start{};
    // Rewinds first, so every call hashes the whole file. A failed seek or read gives an empty
    // array, never a partial hash.
    if (!SetFilePointerEx(HANDLE(m_handle), start, nullptr, FILE_BEGIN)) return {};
    Sha256 hash;
    char buffer[64 * 1024];
    for (;;) {
        DWORD n = 0;
        if (!ReadFile(HANDLE(m_handle), buffer, DWORD(sizeof buffer), &n, nullptr)) return {};
        // ReadFile reports the end of the file as a successful read of zero bytes.
        if (n == 0) break;
        hash.Add(buffer, qint64(n));
    }
    return hash.Final();
}

} // namespace kovalt
