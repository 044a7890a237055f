#pragma once

#include <QByteArray>
#include <QString>

namespace kovalt {

/// Keeps a downloaded installer as it was checked until it has been started: on Windows the file
/// stays open without write or delete sharing, so nobody can change, replace or delete it in the
/// meantime. Linux offers no such lock; there the hold only reads the file once more. Either way
/// the installer is started by its full path.
class InstallerHold {
public:
    InstallerHold() = default;
    ~InstallerHold();
    InstallerHold(const InstallerHold&) = delete;
    InstallerHold& operator=(const InstallerHold&) = delete;

    /// Opens the file so; false when it cannot be (another process has it open for writing).
    bool Hold(const QString& path);
    /// The SHA-256 of the file read from its start through the hold; empty when the read fails.
    QByteArray Digest();
    bool Held() const { return m_handle != nullptr; }

private:
    void Release();
    // The platform's handle (a HANDLE, or a file descriptor + 1).
    void* m_handle = nullptr;
};

} // namespace kovalt
