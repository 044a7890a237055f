/*
 * Implements the admin commands that work on a program directory's settings file and module list
 * and print tab-separated lines. Each public command gets the directory with its trailing
 * separator, checks through ReadRequired that the file it needs exists, then hands the work to the
 * bar's own readers (ServerTiles, ScanModuleList, ReadUpdateSettings, CheckForUpdate) and prints
 * one item per line. Activate and TestConnection share ConnectionTest, whose result becomes the
 * exit status. CheckUpdate downloads only into a QTemporaryDir, which is deleted when the function
 * returns, so no file of the directory changes.
 */
#include "commands.h"

#include "output.h"

#include "modules/modulelist.h"
#include "servers/connection.h"
#include "servers/serverlist.h"
#include "servers/settingsfile.h"
#include "update/idftp.h"
#include "update/updatecheck.h"
#include "util/fileutil.h"
#include "util/programfiles.h"
#include "util/textfile.h"

#include <QDir>
#include <QTemporaryDir>

namespace kovalt::admin {

namespace {
// A name relative to the program directory; each command appends it to dir, which already ends in
// a separator.
const QString kSettingsFile = ProgramFiles::Settings();
const QString kModuleList = ProgramFiles::ModuleList();
const QChar kTab = u'\t';

// The bar reads a missing file as empty; here that is almost always a wrong --dir, so it is an error.
TextFile ReadRequired(const QString& path) {
    if (!QFileInfo::exists(path))
        throw Error(
            QStringLiteral("Cannot open file \"%1\". The file does not exist").arg(QDir::toNativeSeparators(path)));
    return ReadTextFile(path);
}

// NoKey, NotRequired and any state not listed in the switch all print as "not required";
// CheckUpdate adds the reason for NoKey itself.
QString SignatureStateText(SignatureState state) {
    switch (state) {
    case SignatureState::Ok:
        return QStringLiteral("ok");
    case SignatureState::Missing:
        return QStringLiteral("missing");
    case SignatureState::Bad:
        return QStringLiteral("bad");
    case SignatureState::NoKey:
    case SignatureState::NotRequired:
        break;
    }
    return QStringLiteral("not required");
}

// The settings are read again from the file on every call, so after Activate the test reaches the
// server that was just written as active. The client's error number and text go to standard output
// and the readable notice to standard error, so scripts can parse the first.
int ConnectionTest(const QString& settingsPath) {
    ZConnection connection;
    if (kovalt::TestConnection(connection, ReadDbSettingsFromFile(settingsPath))) {
        PrintLine(QStringLiteral("OK"));
        return ExitOk;
    }
    PrintLine(QString::number(connection.LastErrorCode()) + u' ' + connection.LastError());
    PrintError(ConnectionErrorText(ServerLabel(settingsPath)));
    return ExitFailed;
}
} // namespace

// Tiles are numbered from 1 in the order ServerTiles returns them: three entries print as 1, 2 and
// 3.
int Servers(const QString& dir) {
    const QStringList lines = ReadRequired(dir + kSettingsFile).lines;
    const QList<tserver> tiles = ServerTiles(ExtractServerPart(lines));
    for (qsizetype j = 0; j < tiles.size(); ++j)
        PrintLine(QString::number(j + 1) + kTab + tiles[j].server + kTab + tiles[j].ip + kTab +
                  (tiles[j].aktivni ? QStringLiteral("active") : QStringLiteral("inactive")));
    return ExitOk;
}

// The name is compared exactly and case-sensitively against every tile before anything is written,
// so an unknown name throws Error and leaves the file as it was.
int Activate(const QString& dir, const QString& name, bool test) {
    const QString path = dir + kSettingsFile;
    QStringList settingsLines = ReadRequired(path).lines;
    QStringList serverPart = ExtractServerPart(settingsLines);
    bool known = false;
    for (const tserver& tile : ServerTiles(serverPart))
        known = known || tile.server == name;
    if (!known)
        throw Error(QStringLiteral("no server named \"%1\" in %2 (see the command servers)")
                        .arg(name, QDir::toNativeSeparators(path)));
    // The lines and server part that were checked are the ones passed in, so the activation works
    // on the same content that proved the name exists.
    ActivateServerInFile(path, settingsLines, serverPart, name);
    PrintLine(QStringLiteral("activated") + kTab + name);
    return test ? ConnectionTest(path) : ExitOk;
}

int Label(const QString& dir) {
    const QString path = dir + kSettingsFile;
    // Called only to fail on a missing file; the lines are dropped because ServerLabel reads the
    // path itself.
    ReadRequired(path);
    PrintLine(ServerLabel(path));
    return ExitOk;
}

int TestConnection(const QString& dir) {
    const QString path = dir + kSettingsFile;
    ReadRequired(path);
    return ConnectionTest(path);
}

int Modules(const QString& dir) {
    const QStringList lines = ReadRequired(dir + kModuleList).lines;
    for (const ModuleSection& section : ScanModuleList(lines, dir)) {
        // A left-out section prints "-" where the slot would be, then its section and the reason;
        // ProgramMissing adds the program's path as a fourth field.
        if (section.leftOut != LeftOut::None) {
            QString line = u'-' + kTab + section.section + kTab + LeftOutText(section.leftOut);
            if (section.leftOut == LeftOut::ProgramMissing) line += kTab + section.programPath;
            PrintLine(line);
        } else {
            const ModuleEntry& module = section.module;
            PrintLine(QString::number(section.slot) + kTab + module.Name + kTab + module.Command + kTab +
                      module.Description);
        }
    }
    return ExitOk;
}

int CheckUpdate(const QString& dir) {
    ReadRequired(dir + kSettingsFile);
    // Notes go to standard error so standard output keeps only the four result lines.
    if (HasDeveloperMarker(dir))
        PrintError(
            QStringLiteral("note: the developer marker unit3.cpp is present, so the bar itself skips this check"));
    if (!FileExists(dir + ProgramFiles::Program()))
        PrintError(QStringLiteral("note: kovalt05.exe is missing, so its date counts as 1899-12-30 00:00:00"));
    const UpdateSettings settings = ReadUpdateSettings(dir + kSettingsFile);
    // A key line left without its key is a mistake, not "no key": the bar refuses every update then.
    if (settings.keyGiven && settings.key.trimmed().isEmpty()) {
        PrintError(QStringLiteral("kovalt05.ini: the FTPkey line of [LogON] has no value; give the update key "
                                  "or remove the line"));
        return ExitUsage;
    }
    const QString local = LocalVersion(dir);
    UpdateResult result;
    QTemporaryDir scratch;
    if (scratch.isValid()) {
        IdFtp ftp;
        result = CheckForUpdate(ftp, settings, scratch.path() + u'/', local);
    } else {
        result.outcome = UpdateOutcome::Failed;
        result.reason = QStringLiteral("cannot create a temporary folder: %1").arg(scratch.errorString());
    }
    PrintLine(QStringLiteral("local") + kTab + local);
    PrintLine(QStringLiteral("remote") + kTab + result.remote);
    PrintLine(QStringLiteral("outcome") + kTab + OutcomeCode(result.outcome) + kTab + result.reason);
    QString line = QStringLiteral("signature") + kTab + SignatureStateText(result.signature);
    // Without FTPkey the bar asks for no signature; the line says so all the same.
    if (result.signature == SignatureState::NoKey)
        line += kTab + QStringLiteral("no FTPkey in kovalt05.ini");
    else if (!result.signatureReason.isEmpty())
        line += kTab + result.signatureReason;
    PrintLine(line);
    // Only Failed gives exit 1; every other outcome, including a refused signature, exits 0.
    return result.outcome == UpdateOutcome::Failed ? ExitFailed : ExitOk;
}

} // namespace kovalt::admin
