#pragma once

#include "installerhold.h"
#include "signature.h"
#include "util/textfile.h"

#include <QDateTime>
#include <QMetaType>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace kovalt {

class IdFtp;

/// What the update check needs of the bar window.
class UpdateHost {
public:
    virtual ~UpdateHost() = default;

    virtual void SetProgressVisible(bool visible) = 0;
    virtual int ProgressPosition() const = 0;
    virtual void SetProgressPosition(int position) = 0;
    /// Makes the ready indicator visible, which opens the readiness gate.
    virtual void ShowReadyIndicator() = 0;
    /// A modal message box owned by the bar with the information icon and an OK button.
    virtual void ShowInformation(const QString& caption, const QString& text) = 0;
    /// The same with the warning icon.
    virtual void ShowWarning(const QString& caption, const QString& text) = 0;
    /// Starts the installer file programPath (a full path, never looked up) with commandLine,
    /// shown and not waited for; StartProgramFile by default.
    virtual bool StartInstaller(const QString& programPath, const QString& commandLine);
    /// Asks the application to terminate without the close sequence.
    virtual void Terminate() = 0;
    /// The current local date and time.
    virtual QDateTime Now() const;
    /// The program directory with its trailing separator; ProgramDir by default.
    virtual QString ProgramDirectory() const;
};

/// The update settings: the FTP keys of section [LogON] of "kovalt05.ini".
struct UpdateSettings {
    QString host;
    QString user;
    QString password;
    QString port;
    bool passive = true;
    QString dir;
    /// FTPkey: the base64 public key that must sign every installer; empty asks for no signature,
    /// and the installer is then only held to kMaxUnsignedInstallerBytes.
    QString key;
    /// An FTPkey line is there, even one with an empty value (a mistake kovalt05-admin reports).
    bool keyGiven = false;
};

UpdateSettings ReadUpdateSettings(const QString& iniPath);

/// The version file is two short lines; a server that offers more than this under its name
/// offers no version file, and the transfer ends there.
constexpr qint64 kMaxVersionFileBytes = 2 * 1024 * 1024;

/// Without FTPkey nothing vouches for the installer's size: no installer is larger than this.
constexpr qint64 kMaxUnsignedInstallerBytes = qint64(1) << 30;

/// Reads the downloaded version file as text; throws Error when it holds a NUL character, which
/// no text file has, so binary data never passes for a version.
TextFile ReadVersionFile(const QString& path);

/// Field 2 of the version file's second line at TAB, cut to 19 characters. Throws Error when the
/// file has fewer than two lines.
QString RemoteVersion(const QStringList& versionLines);
/// A file date-time as "yyyy-mm-dd hh:nn:ss" (24-hour, whatever the locale).
QString LocalVersionText(const QDateTime& fileTime);
/// UTF-16 code units compared as unsigned numbers; a prefix is the smaller.
bool IsNewerVersion(const QString& remote, const QString& local);
/// The update log line: "dd.mm.yyyy", a space, the time in the system's long time format, then
/// " - NOVÁ VERZE programu"; for an installer that no signature vouched for (no FTPkey), then
/// " (instalátor nebyl podepsán)".
QString UpdateLogLine(const QDateTime& now, bool signedInstaller);
/// The text of the warning box of a refused signed update, naming the reason.
QString RefusedSignatureText(SignatureFault fault);
/// The update log line of a refused signed update: the stamp of UpdateLogLine, then
/// " - NEPLATNÝ PODPIS: " and the reason.
QString SignatureLogLine(const QDateTime& now, const QString& reason);
/// The local version: the date of "kovalt05.exe" in programDir (with trailing separator) as LocalVersionText.
QString LocalVersion(const QString& programDir);
/// The version a program file stands for by the same rule: its last-write date-time as the bar
/// reads it (local time, to 2 seconds), as LocalVersionText. kovalt05-admin publish announces it.
QString ProgramFileVersion(const QString& programFile);
/// True when programDir holds the developer marker, which makes the bar skip the check.
bool HasDeveloperMarker(const QString& programDir);
/// "setupkovalt05.exe /DIR=" and the quoted program directory with its trailing separator.
QString InstallerCommandLine(const QString& programDir);

/// How the signature question of a check with FTPkey ended.
enum class SignatureState {
    NoKey,       ///< no FTPkey: no signature is asked for
    NotRequired, ///< no newer build asked for one (or the check failed before one could decide)
    Ok,
    Missing,
    Bad, ///< also a bad FTPkey, reported whether or not a newer build was announced
};

/// Called with the version file once it has been read, and the version it announces.
using VersionRead = std::function<void(const TextFile& version, const QString& remote)>;

/// How an update check ended.
enum class UpdateOutcome {
    NoUpdate, ///< no newer build (or the check was skipped): the bar becomes ready
    Failed,   ///< the check could not tell, or refused what it found: a message, then ready
    Install,  ///< a newer installer is held: it is started and the bar ends
};

/// The outcome's one-letter code as kovalt05-admin prints it: "N", "E" or "A".
QString OutcomeCode(UpdateOutcome outcome);

/// What the steps of the update check found.
struct UpdateResult {
    UpdateOutcome outcome = UpdateOutcome::NoUpdate;
    QString reason; ///< why: the error for Failed, what was found for NoUpdate and Install
    QString remote; ///< the announced version; empty when none arrived
    SignatureState signature = SignatureState::NoKey;
    QString signatureReason; ///< what was wrong with the signature, or why none was required
    /// The refusal of a signed download, for the update log; None otherwise.
    SignatureFault refused = SignatureFault::None;
    /// With "A": the downloaded installer, held as it was checked until it has been started.
    std::shared_ptr<InstallerHold> installer;
};

/// The update check's transfer, for the bar and kovalt05-admin alike: connects with settings, fetches
/// the version file into folder (deleted again when the transfer fails), compares its version with
/// local and, when it is newer, fetches the installer into folder (signed when settings.key is set),
/// then disconnects. A missing version file or an empty one gives NoUpdate; a version file that is
/// too large, a stalled transfer, a failed connection or installer download and a refused signature
/// give Failed. versionRead, when given, runs once the version file has been read, before the
/// comparison; an exception from it gives Failed. Blocks its thread; touches no window.
UpdateResult CheckForUpdate(IdFtp& ftp, const UpdateSettings& settings, const QString& folder, const QString& local,
                            const VersionRead& versionRead = {});

/// The progress step of every FTP work event (the bar's IdFTP1Work): 1, 2, ..., 100, 1, ...
void StepUpdateProgress(UpdateHost& host);

/// What the preparing step of the bar's check found, for its transfer and its finishing step.
struct UpdatePlan {
    QString dir; ///< the program directory, with its trailing separator
    UpdateSettings settings;
    QString local; ///< the local version
    /// The developer marker is there: no transfer, the finishing step makes the bar ready.
    bool skip = false;
};

/// The bar's check, step 1 (on the window thread): reads the developer marker, the settings and the
/// local version; shows the progress bar unless the check is skipped.
UpdatePlan PrepareUpdateCheck(UpdateHost& host);
/// Step 2 (on any thread; blocks it): CheckForUpdate into the program directory, writing the
/// version log once the version file is read. Touches no window.
UpdateResult TransferUpdate(IdFtp& ftp, const UpdatePlan& plan);
/// Step 3 (on the window thread): the update log, then either a message when the check failed and
/// the ready indicator, or the hand-off: the message, the installer's start and the end of the run.
/// Gives the outcome, Failed also when an installer's log line cannot be written.
UpdateOutcome FinishUpdateCheck(UpdateHost& host, const UpdatePlan& plan, const UpdateResult& result);
/// The three steps in a row on the calling thread, which waits for the transfer (for a caller with
/// no window, and tests). The bar runs step 2 on an UpdateCheckWorker.
UpdateOutcome RunUpdateCheck(UpdateHost& host, IdFtp& ftp);

/// The FTP port text as an integer by the update settings' rules: an optional sign, decimal
/// digits, or hexadecimal after "$" or "0x"; throws Error for anything else.
int ToPortNumber(const QString& text);

} // namespace kovalt

Q_DECLARE_METATYPE(kovalt::UpdateOutcome)
