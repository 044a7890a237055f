/*
 * Runs the update check step by step in the bar's manner and records every step's result as text
 * in an UpdateProbe instead of letting it escape as an exception. The local version comes from the
 * date of kovalt05.exe, and the settings come from kovalt05.ini. A given key is parsed before any
 * connection. IdFtp then fetches the version file into a temporary folder, compares it with the
 * local version and, when it is newer, fetches the installer, through FetchSignedInstaller
 * whenever a key is set. Any exception inside the try ends as outcome "E" with its message. A
 * missing version file or a version that is not newer leaves "N".
 */
#include "updateprobe.h"

#include "update/idftp.h"
#include "update/signedfetch.h"
#include "update/updatecheck.h"
#include "util/error.h"
#include "util/fileutil.h"
#include "util/textfile.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <exception>

namespace kovalt::admin {

namespace {
const QString kVersionFile = QStringLiteral("setupkovalt05.ver");
const QString kInstaller = QStringLiteral("setupkovalt05.exe");

// An Error carries its own message text; any other exception falls back to what(), read as UTF-8.
QString MessageOf(const std::exception& e) {
    if (const auto* error = dynamic_cast<const Error*>(&e)) return error->message();
    return QString::fromUtf8(e.what());
}
} // namespace

UpdateProbe ProbeUpdate(const QString& programDir) {
    UpdateProbe probe;
    probe.local = LocalVersionText(FromDateTime(FileDateTimeOf(programDir + QStringLiteral("kovalt05.exe"))));
    // Starting at "N" means every path that finds nothing newer can return without setting the
    // outcome.
    probe.outcome = QStringLiteral("N");
    const UpdateSettings settings = ReadUpdateSettings(programDir + QStringLiteral("kovalt05.ini"));
    // Without a key the signature fields keep the probe's initial values.
    if (!settings.key.isEmpty()) {
        // The bar reads the key only once a newer build asks for a signature; a bad one is told at once here.
        if (!ParsePublicKey(settings.key)) {
            probe.signature = QStringLiteral("bad");
            probe.signatureReason = FaultText(SignatureFault::BadKey);
        } else {
            probe.signature = QStringLiteral("not required");
            probe.signatureReason = QStringLiteral("no newer build was announced");
        }
    }

    QTemporaryDir scratch;
    // Returns before any connection; there is no place to download into.
    if (!scratch.isValid()) {
        probe.outcome = QStringLiteral("E");
        probe.reason = QStringLiteral("cannot create a temporary folder: %1").arg(scratch.errorString());
        return probe;
    }
    IdFtp ftp;
    try {
        ftp.Passive = settings.passive;
        ftp.Port = ToPortNumber(settings.port);
        ftp.Username = settings.user;
        ftp.Password = settings.password;
        ftp.Host = settings.host;
        ftp.Connect();
        ftp.ChangeDir(settings.dir);

        const QString versionPath = scratch.filePath(kVersionFile);
        try {
            ftp.Get(kVersionFile, versionPath, true, kMaxVersionFileBytes);
        } catch (const FtpFileTooLarge&) {
            throw; // the bar gives E for it
        } catch (const FtpStalled&) {
            throw; // so does it for a server that stops sending
        } catch (const std::exception& e) {
            // The bar takes a missing version file for "no newer build".
            probe.reason = QStringLiteral("no version file: %1").arg(MessageOf(e));
            // This early return skips the Disconnect at the end of the function, so the connection
            // is closed here.
            ftp.Disconnect();
            return probe;
        }
        // An empty or unreadable version file is also "no newer build" and keeps outcome "N".
        if (FileSizeOf(versionPath) <= 0) {
            probe.reason = QStringLiteral("the version file is empty");
        } else {
            probe.remote = RemoteVersion(ReadVersionFile(versionPath).lines);
            // A remote version equal to or older than the local one stops here with "N", and the
            // installer is not fetched.
            if (!IsNewerVersion(probe.remote, probe.local)) {
                probe.reason = QStringLiteral("the remote version is not newer");
            } else {
                const QString installerPath = scratch.filePath(kInstaller);
                if (settings.key.isEmpty()) {
                    ftp.Get(kInstaller, installerPath, true);
                } else {
                    const SignedFetch fetched =
                        FetchSignedInstaller(ftp, scratch.path() + u'/', settings.key, kInstaller, probe.remote);
                    // A missing signature file prints "missing" and every other fault prints
                    // "bad". The throw carries the reason to the outer catch, which sets "E" but
                    // keeps these fields.
                    if (fetched.fault != SignatureFault::None) {
                        probe.signature = fetched.fault == SignatureFault::Missing ? QStringLiteral("missing")
                                                                                  : QStringLiteral("bad");
                        probe.signatureReason = fetched.reason;
                        throw Error(QStringLiteral("no valid signature: ") + fetched.reason);
                    }
                    probe.signature = QStringLiteral("ok");
                    probe.signatureReason.clear();
                }
                probe.outcome = QStringLiteral("A");
                // The reported size is that of the file as it lies in the scratch folder after the
                // download.
                probe.reason = QStringLiteral("installer downloaded, %1 bytes").arg(QFileInfo(installerPath).size());
            }
        }
    } catch (const std::exception& e) {
        probe.outcome = QStringLiteral("E");
        probe.reason = MessageOf(e);
        // Only the provisional "not required" is reworded; "bad", "missing" or "ok" set before the
        // failure stay as they were.
        if (probe.signature == QStringLiteral("not required"))
            probe.signatureReason = QStringLiteral("the check failed before a signature could decide");
    }
    // Reached after success, after the "N" results and after any caught error alike.
    ftp.Disconnect();
    return probe;
}

} // namespace kovalt::admin
