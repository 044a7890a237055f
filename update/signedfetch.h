#pragma once

#include "signature.h"

#include <QString>

namespace kovalt {

class IdFtp;

/// How a signed download ended.
struct SignedFetch {
    SignatureFault fault = SignatureFault::None;
    QString reason; ///< for the administrator, in English: what differed or what the server said
    qint64 installerSize = 0;
    QByteArray sha256; ///< the signed digest, which the installer matched
};

/// The signed download of an update key: fetches the signature file (at most 4 KiB) from the
/// server's current directory into folder, verifies it with the key text of FTPkey, checks that
/// it names the installer and remoteVersion, then fetches the installer into folder with the
/// signed size as its limit, taking its SHA-256 while it arrives, and compares size and digest.
/// Any stale local copies are deleted first; on a fault both files are deleted again. A transfer
/// of the installer that fails for another reason than its size throws, as an unsigned one does.
SignedFetch FetchSignedInstaller(IdFtp& ftp, const QString& folder, const QString& ftpKey, const QString& installerName,
                                 const QString& remoteVersion);

} // namespace kovalt
