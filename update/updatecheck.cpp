/*
 * Checks the update server for a newer build, fetches its installer, and starts it or reports why
 * not. PrepareUpdateCheck reads the settings and the local version, and TransferUpdate runs
 * CheckForUpdate over FTP. FinishUpdateCheck writes the update log, shows the boxes and starts the
 * installer. The steps share an UpdatePlan and UpdateResult and must run in that order, as
 * RunUpdateCheck does. Versions are fixed-width date texts compared character by character. With
 * an FTPkey the installer must match a verified signature. An InstallerHold then keeps it
 * unchanged until the start, and otherwise it is taken unsigned.
 */
#include "updatecheck.h"

#include "idftp.h"
#include "signedfetch.h"
#include "util/error.h"
#include "util/fileutil.h"
#include "util/ini.h"
#include "util/programfiles.h"
#include "util/runcommand.h"
#include "util/settingskeys.h"
#include "util/strutil.h"
#include "util/textfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <algorithm>
#include <exception>

namespace kovalt {

namespace {
const QString kCaption = QStringLiteral("Kovalt05");
const QString kVersionFile = ProgramFiles::VersionFile();
const QString kInstaller = ProgramFiles::Installer();

// The system's long time format without its time zone, which the suite's time texts never show.
QString LongTimeText(const QTime& time) {
    const QLocale locale = QLocale::system();
    const QString format = locale.timeFormat(QLocale::LongFormat);
    QString kept;
    bool quoted = false;
    // Quotes toggle literal mode and every 't' outside them is dropped. "HH:mm:ss t" becomes
    // "HH:mm:ss ", and simplified then trims the leftover space.
    for (const QChar c : format) {
        if (c == u'\'') quoted = !quoted;
        if (quoted || c != u't') kept += c;
    }
    return locale.toString(time, kept.simplified());
}

void DeleteIfExists(const QString& path) {
    if (FileExists(path)) QFile::remove(path);
}

void MakeExecutable(const QString& path) {
#ifndef Q_OS_WIN
    // Windows needs no execute bit, so there the installer is left as it is.
    QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner | QFile::ExeUser | QFile::ExeGroup |
                                    QFile::ExeOther);
#else
    Q_UNUSED(path);
#endif
}

void AppendUpdateLog(const QString& programDir, const QString& line) {
    const QString folder = programDir + ProgramFiles::UpdateLogFolder();
    // The whole log is read and written back in its own encoding with the line appended. Callers
    // catch exceptions from this.
    QDir().mkpath(folder);
    const QString path = folder + u'/' + ProgramFiles::UpdateLog();
    TextFile log;
    if (FileExists(path)) log = ReadTextFile(path);
    log.lines.append(line);
    WriteTextFile(path, log.lines, log.encoding);
}
} // namespace

// StrToInt's rules: an optional sign, decimal digits, or hexadecimal after "$" or "0x".
int ToPortNumber(const QString& text) {
    QString t = text;
    // Examples: "$15" gives 21 and "-0x10" gives -16.
    bool negative = false;
    if (t.startsWith(u'-') || t.startsWith(u'+')) {
        negative = t.startsWith(u'-');
        t.remove(0, 1);
    }
    int base = 10;
    if (t.startsWith(u'$')) {
        base = 16;
        t.remove(0, 1);
    } else if (t.startsWith(QStringLiteral("0x"), Qt::CaseInsensitive)) {
        base = 16;
        t.remove(0, 2);
    }
    // A second sign as in "+-5", or a blank as in " 21", is refused here because toInt would
    // accept it.
    bool ok = !t.isEmpty() && !t.startsWith(u'+') && !t.startsWith(u'-') && !t.contains(u' ');
    const int value = ok ? t.toInt(&ok, base) : 0;
    if (!ok) throw Error(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return negative ? -value : value;
}

QString OutcomeCode(UpdateOutcome outcome) {
    switch (outcome) {
    case UpdateOutcome::NoUpdate:
        return QStringLiteral("N");
    case UpdateOutcome::Failed:
        return QStringLiteral("E");
    case UpdateOutcome::Install:
        return QStringLiteral("A");
    }
    // Fallback for a value outside the enumerators.
    return QStringLiteral("E");
}

bool UpdateHost::StartInstaller(const QString& programPath, const QString& commandLine) {
    return StartProgramFile(programPath, commandLine, QString());
}

QDateTime UpdateHost::Now() const {
    return QDateTime::currentDateTime();
}

QString UpdateHost::ProgramDirectory() const {
    return ProgramDir();
}

QString LocalVersion(const QString& programDir) {
    return ProgramFileVersion(programDir + ProgramFiles::Program());
}

QString ProgramFileVersion(const QString& programFile) {
    return LocalVersionText(FromDateTime(FileDateTimeOf(programFile)));
}

bool HasDeveloperMarker(const QString& programDir) {
    return FileExists(programDir + ProgramFiles::DeveloperMarker());
}

UpdateSettings ReadUpdateSettings(const QString& iniPath) {
    // One read of the file serves every key; the lookups are those of a fresh read per key.
    const QStringList lines = ReadTextFileOrEmpty(iniPath).lines;
    UpdateSettings s;
    const QString section = LogOn::Section();
    s.host = LogOn::FTP.Read(lines, section);
    s.user = LogOn::FTPuser.Read(lines, section);
    s.password = LogOn::FTPpassword.Read(lines, section);
    s.port = LogOn::FTPport.Read(lines, section);
    s.passive = LogOn::FTPpassive.Read(lines, section);
    s.dir = LogOn::FTPdir.Read(lines, section);
    s.key = LogOn::FTPkey.Read(lines, section);
    // keyGiven tells an absent FTPkey from one that is given but empty.
    s.keyGiven = IniHasKey(lines, section, LogOn::FTPkey.Name());
    return s;
}

TextFile ReadVersionFile(const QString& path) {
    TextFile version = ReadTextFile(path);
    for (const QString& line : version.lines)
        if (line.contains(QChar(0)))
            throw Error(
                QStringLiteral("The version file \"%1\" is not a text file.").arg(QDir::toNativeSeparators(path)));
    return version;
}

QString RemoteVersion(const QStringList& versionLines) {
    // Line two, the field FieldAt gives for index 2 with TAB as separator, cut to 19 characters.
    // That is the length of LocalVersionText's "yyyy-MM-dd HH:mm:ss".
    if (versionLines.size() < 2) throw Error(QStringLiteral("List index out of bounds (1)"));
    return LeftChars(FieldAt(versionLines[1], u'\t', 2), 19);
}

QString LocalVersionText(const QDateTime& fileTime) {
    return fileTime.date().toString(QStringLiteral("yyyy-MM-dd")) + u' ' +
           fileTime.time().toString(QStringLiteral("HH:mm:ss"));
}

bool IsNewerVersion(const QString& remote, const QString& local) {
    // Both sides have fixed-width digits, so comparing code units orders them in time. On an equal
    // prefix the longer one is newer, for example "ab" over "a".
    const qsizetype n = std::min(remote.size(), local.size());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t r = remote[i].unicode(), l = local[i].unicode();
        if (r != l) return r > l;
    }
    return remote.size() > local.size();
}

QString UpdateLogLine(const QDateTime& now, bool signedInstaller) {
    return now.date().toString(QStringLiteral("dd.MM.yyyy")) + u' ' + LongTimeText(now.time()) +
           QStringLiteral(" - NOVÁ VERZE programu") +
           (signedInstaller ? QString() : QStringLiteral(" (instalátor nebyl podepsán)"));
}

QString RefusedSignatureText(SignatureFault fault) {
    // '\r' breaks the line in the message box.
    return QStringLiteral("Nová verze nebyla nainstalována: instalátor nemá platný podpis!\rDůvod: ") +
           FaultLogText(fault) + u'.';
}

QString SignatureLogLine(const QDateTime& now, const QString& reason) {
    return now.date().toString(QStringLiteral("dd.MM.yyyy")) + u' ' + LongTimeText(now.time()) +
           QStringLiteral(" - NEPLATNÝ PODPIS: ") + reason;
}

QString InstallerCommandLine(const QString& programDir) {
    // The directory is quoted so that a path with blanks reaches the installer as one argument.
    return kInstaller + QStringLiteral(" /DIR=\"") + programDir + u'"';
}

void StepUpdateProgress(UpdateHost& host) {
    // Wraps at 100: 100 goes to 0 and then to 1, so the position stays within 1 to 100.
    if (host.ProgressPosition() == 100) host.SetProgressPosition(0);
    host.SetProgressPosition(host.ProgressPosition() + 1);
}

UpdateResult CheckForUpdate(IdFtp& ftp, const UpdateSettings& settings, const QString& folder, const QString& local,
                            const VersionRead& versionRead) {
    UpdateResult result;
    // With no key the signature state keeps its default. Otherwise the key is judged here so that
    // the result reports it even when no newer build appears.
    if (!settings.key.isEmpty()) {
        // The key is needed only once a newer build asks for a signature; a bad one is known at once.
        if (!ParsePublicKey(settings.key)) {
            result.signature = SignatureState::Bad;
            result.signatureReason = FaultText(SignatureFault::BadKey);
        } else {
            result.signature = SignatureState::NotRequired;
            result.signatureReason = QStringLiteral("no newer build was announced");
        }
    }
    // Any failure here ends like a failed connection, so the bar never stays disabled.
    try {
        ftp.Passive = settings.passive;
        // A bad port text throws, and the outer catch makes this a failed check.
        ftp.Port = ToPortNumber(settings.port);
        ftp.Username = settings.user;
        ftp.Password = settings.password;
        ftp.Host = settings.host;
        ftp.Connect();
        ftp.ChangeDir(settings.dir);

        const QString versionPath = folder + kVersionFile;
        // An old copy must not be read in place of a fresh download.
        DeleteIfExists(versionPath);
        bool versionArrived = false;
        try {
            // Binary: the text-file rules read its encoding and line ends, which an ASCII
            // transfer would spoil (a UTF-16 file's CR LF).
            ftp.Get(kVersionFile, versionPath, true, kMaxVersionFileBytes);
            versionArrived = true;
        } catch (const FtpFileTooLarge&) {
            // What the server offers under that name is no version file: the check cannot tell.
            DeleteIfExists(versionPath);
            throw;
        } catch (const FtpStalled&) {
            // A server that stops sending cannot be asked: like a failed connection.
            DeleteIfExists(versionPath);
            throw;
        } catch (const std::exception& e) {
            // A missing version file means no newer build.
            DeleteIfExists(versionPath);
            result.reason = QStringLiteral("no version file: %1").arg(ErrorText(e));
        }

        // An empty version file counts as no newer build, not as a failure.
        if (versionArrived && FileSizeOf(versionPath) <= 0) {
            result.reason = QStringLiteral("the version file is empty");
        } else if (versionArrived) {
            const TextFile version = ReadVersionFile(versionPath);
            result.remote = RemoteVersion(version.lines);
            // Version and remote are handed out only once the file was read as text.
            if (versionRead) versionRead(version, result.remote);
            if (!IsNewerVersion(result.remote, local)) {
                result.reason = QStringLiteral("the remote version is not newer");
            } else {
                const QString installerPath = folder + kInstaller;
                DeleteIfExists(installerPath);
                auto hold = std::make_shared<InstallerHold>();
                // Without a key, the unsigned installer is taken up to kMaxUnsignedInstallerBytes.
                // It is still held so that it cannot change before its start.
                if (settings.key.isEmpty()) {
                    // Binary: an ASCII transfer would mangle the installer's CR LF pairs.
                    ftp.Get(kInstaller, installerPath, true, kMaxUnsignedInstallerBytes);
                    if (!hold->Hold(installerPath)) {
                        DeleteIfExists(installerPath);
                        throw Error(QStringLiteral("the downloaded installer cannot be held for its start"));
                    }
                } else {
                    const SignedFetch fetched =
                        FetchSignedInstaller(ftp, folder, settings.key, kInstaller, result.remote);
                    if (fetched.fault != SignatureFault::None) {
                        result.refused = fetched.fault;
                        // Only a signature file that could not be fetched counts as Missing. Every
                        // other refusal counts as Bad.
                        result.signature =
                            fetched.fault == SignatureFault::Missing ? SignatureState::Missing : SignatureState::Bad;
                        result.signatureReason = fetched.reason;
                        throw Error(QStringLiteral("no valid signature: ") + fetched.reason);
                    }
                    // From here to its start the installer is held, and its bytes are checked once
                    // more through the hold: what starts is what was signed.
                    if (!hold->Hold(installerPath) || hold->Digest() != fetched.sha256) {
                        // The hold is dropped before the deletion, so on Windows the file can be
                        // removed.
                        hold.reset();
                        DeleteIfExists(installerPath);
                        DeleteIfExists(folder + kSignatureFile);
                        result.refused = SignatureFault::HashMismatch;
                        result.signature = SignatureState::Bad;
                        result.signatureReason = FaultText(SignatureFault::HashMismatch) +
                                                 QStringLiteral(": the file changed after its download");
                        throw Error(QStringLiteral("no valid signature: ") + result.signatureReason);
                    }
                    result.signature = SignatureState::Ok;
                    result.signatureReason.clear();
                }
                // The hold moves into the result and stays alive until FinishUpdateCheck has
                // started the installer.
                result.installer = std::move(hold);
                result.outcome = UpdateOutcome::Install;
                result.reason = QStringLiteral("installer downloaded, %1 bytes").arg(QFileInfo(installerPath).size());
            }
        }
    } catch (const std::exception& e) {
        result.outcome = UpdateOutcome::Failed;
        result.reason = ErrorText(e);
        // A still-valid key gets a reason that says no signature was ever asked for.
        if (result.signature == SignatureState::NotRequired)
            result.signatureReason = QStringLiteral("the check failed before a signature could decide");
    }
    // Reached on every path, the failed ones included.
    ftp.Disconnect();
    return result;
}

UpdatePlan PrepareUpdateCheck(UpdateHost& host) {
    UpdatePlan plan;
    plan.dir = host.ProgramDirectory();
    plan.settings = ReadUpdateSettings(plan.dir + ProgramFiles::Settings());
    // The developer marker skips the whole check: no progress bar, no transfer.
    plan.skip = HasDeveloperMarker(plan.dir);
    if (!plan.skip) {
        host.SetProgressVisible(true);
        plan.local = LocalVersion(plan.dir);
    }
    return plan;
}

UpdateResult TransferUpdate(IdFtp& ftp, const UpdatePlan& plan) {
    const QString& dir = plan.dir;
    const QString& local = plan.local;
    return CheckForUpdate(ftp, plan.settings, dir, local, [&](const TextFile& version, const QString& remote) {
        // The version log takes the encoding of the downloaded version file.
        WriteTextFile(dir + ProgramFiles::VersionLog(),
                      {QStringLiteral("Verze programu: ") + local, QStringLiteral("Verze internet: ") + remote},
                      version.encoding);
    });
}

UpdateOutcome FinishUpdateCheck(UpdateHost& host, const UpdatePlan& plan, const UpdateResult& result) {
    const QString& dir = plan.dir;
    UpdateOutcome outcome = UpdateOutcome::NoUpdate;
    SignatureFault refused = SignatureFault::None;
    bool signedInstaller = false;
    std::shared_ptr<InstallerHold> installer;
    // With skip set the result is ignored and the outcome stays NoUpdate.
    if (!plan.skip) {
        outcome = result.outcome;
        refused = result.refused;
        signedInstaller = result.signature == SignatureState::Ok;
        installer = result.installer;
        host.SetProgressVisible(false);
    }

    if (outcome == UpdateOutcome::Install) {
        try {
            AppendUpdateLog(dir, UpdateLogLine(host.Now(), signedInstaller));
        } catch (const std::exception&) {
            // An install whose log line cannot be written is not started.
            outcome = UpdateOutcome::Failed;
        }
    }

    if (refused != SignatureFault::None) {
        // The administrator's record of why no update was installed; the check fails even when the
        // log cannot be written.
        try {
            // Errors here are swallowed: the outcome is Failed already, and the box below still
            // explains the refusal.
            AppendUpdateLog(dir, SignatureLogLine(host.Now(), FaultLogText(refused)));
        } catch (const std::exception&) {
        }
    }

    if (outcome != UpdateOutcome::Install) {
        if (outcome == UpdateOutcome::Failed) {
            // A refused signature is no network trouble: its own box says why.
            if (refused != SignatureFault::None)
                host.ShowWarning(kCaption, RefusedSignatureText(refused));
            else
                host.ShowInformation(
                    kCaption, QStringLiteral("Problém při připojeni k aktulizacím!\rNelze zkontrolovat novou verzi."));
        }
        host.SetProgressVisible(false);
        host.ShowReadyIndicator();
        return outcome;
    }

    host.ShowInformation(
        kCaption,
        QStringLiteral("Nyní bude aktualizována aplikace Kovalt05!\rAplikace bude ukončena a spuštěna instalace."));
    // Set just before the start, because a Linux download keeps no execute bit.
    MakeExecutable(dir + kInstaller);
    // The file that was downloaded and checked, by its full path: never one found through the
    // current folder or PATH.
    host.StartInstaller(dir + kInstaller, InstallerCommandLine(dir));
    // The hold is released only after the installer has been started, then the program ends so
    // that the installer can replace it.
    installer.reset();
    host.Terminate();
    return outcome;
}

UpdateOutcome RunUpdateCheck(UpdateHost& host, IdFtp& ftp) {
    const UpdatePlan plan = PrepareUpdateCheck(host);
    // A skipped check runs no transfer, and a default result stands in.
    const UpdateResult result = plan.skip ? UpdateResult{} : TransferUpdate(ftp, plan);
    return FinishUpdateCheck(host, plan, result);
}

} // namespace kovalt
