/*
 * Downloads a release's signature file and then its installer over IdFtp, and accepts the
 * installer only when both match the signed release. The signature is verified and its release
 * checked against the installer name and announced version before any installer byte is fetched.
 * The installer's digest is taken from the received chunks through ftp.OnReceived. It is compared
 * with the signed size and SHA-256 once the transfer ends. Every refusal deletes both local files,
 * and the callback is always cleared before returning or rethrowing.
 */
#include "signedfetch.h"

#include "idftp.h"
#include "util/error.h"

#include <QFile>
#include <QFileInfo>

#include <exception>

namespace kovalt {

namespace {
SignedFetch Refused(SignatureFault fault, const QString& detail = QString()) {
    SignedFetch result;
    result.fault = fault;
    // The reason starts with the fault's English text and may carry the server's or the file's
    // detail after a colon.
    result.reason = detail.isEmpty() ? FaultText(fault) : FaultText(fault) + QStringLiteral(": ") + detail;
    return result;
}
} // namespace

SignedFetch FetchSignedInstaller(IdFtp& ftp, const QString& folder, const QString& ftpKey, const QString& installerName,
                                 const QString& remoteVersion) {
    const QString signaturePath = folder + kSignatureFile;
    const QString installerPath = folder + installerName;
    auto discard = [&] {
        QFile::remove(signaturePath);
        QFile::remove(installerPath);
    };
    // Stale copies from an earlier run are deleted before anything can fail, so no old file
    // survives a refusal.
    discard();
    if (!InitCrypto()) return Refused(SignatureFault::NoCrypto);
    const std::optional<QByteArray> key = ParsePublicKey(ftpKey);
    if (!key) return Refused(SignatureFault::BadKey);

    try {
        ftp.Get(kSignatureFile, signaturePath, true, kMaxSignatureFileBytes);
    } catch (const FtpFileTooLarge&) {
        discard();
        return Refused(SignatureFault::Malformed, QStringLiteral("larger than %1 bytes").arg(kMaxSignatureFileBytes));
    } catch (const std::exception& e) {
        discard();
        return Refused(SignatureFault::Missing, ErrorText(e));
    }
    QFile file(signaturePath);
    QByteArray bytes;
    // One byte more than the limit is read, so an oversized file still reaches ReadSignatureFile
    // and is refused there as Malformed. A file that cannot be opened leaves bytes empty and is
    // Malformed too.
    if (file.open(QIODevice::ReadOnly)) bytes = file.read(kMaxSignatureFileBytes + 1);
    file.close();

    SignedRelease release;
    SignatureFault fault = ReadSignatureFile(bytes, *key, &release);
    if (fault == SignatureFault::None) fault = CheckRelease(release, installerName, remoteVersion);
    if (fault == SignatureFault::WrongName) {
        discard();
        return Refused(fault, QStringLiteral("\"%1\"").arg(release.fileName));
    }
    if (fault == SignatureFault::WrongVersion) {
        discard();
        return Refused(fault, QStringLiteral("%1, the server announces %2").arg(release.version, remoteVersion));
    }
    if (fault != SignatureFault::None) {
        discard();
        return Refused(fault);
    }

    // The digest is taken from the very bytes written to the file, on the transfer's thread.
    Sha256 hash;
    qint64 arrived = 0;
    ftp.OnReceived = [&](const char* data, qint64 size) {
        hash.Add(data, size);
        arrived += size;
    };
    try {
        // The signed size is the transfer's limit, so more bytes end the transfer with
        // FtpFileTooLarge instead of filling the disk.
        ftp.Get(installerName, installerPath, true, release.size);
    } catch (const FtpFileTooLarge&) {
        ftp.OnReceived = nullptr;
        discard();
        return Refused(SignatureFault::SizeMismatch,
                       QStringLiteral("more than the signed %1 bytes arrived").arg(release.size));
    } catch (...) {
        ftp.OnReceived = nullptr;
        discard();
        throw;
    }
    ftp.OnReceived = nullptr;
    const QByteArray digest = hash.Final();
    const qint64 onDisk = QFileInfo(installerPath).size();
    // If the counted and on-disk sizes differ, -1 forces SizeMismatch. A file whose disk size
    // disagrees with what was hashed is never accepted.
    fault = CheckInstaller(release, arrived == onDisk ? arrived : -1, digest);
    if (fault == SignatureFault::SizeMismatch) {
        discard();
        return Refused(fault, QStringLiteral("%1 bytes arrived, %2 are signed").arg(onDisk).arg(release.size));
    }
    if (fault != SignatureFault::None) {
        discard();
        return Refused(fault);
    }
    SignedFetch result;
    result.installerSize = arrived;
    result.sha256 = release.sha256;
    return result;
}

} // namespace kovalt
