/*
 * Classifies and rewrites the lines of the settings file. The file has a prelude up to the section
 * line, then the server part of name blocks and their key lines, then the update part from the
 * first line beginning with "FTP". ExtractServerPart and FileRebuild cut the file at those same
 * two places, so a rewritten server part goes back exactly where it was taken. Activation finds
 * the block among the parsed entries, rewrites the part and, in ActivateServerInFile, writes the
 * file under its lock.
 */
#include "settingsfile.h"

#include "serverlist.h"

#include "util/error.h"
#include "util/filelock.h"
#include "util/fileutil.h"
#include "util/programfiles.h"
#include "util/settingskeys.h"
#include "util/strutil.h"
#include "util/textfile.h"

#include <QDir>

#include <algorithm>

namespace kovalt {

namespace {
bool HasVisibleChar(const QString& text) {
    for (const QChar c : text) {
        // Code units up to 32 (the space and the control characters) do not count, so a line of
        // blanks and tabs is Empty.
        if (c.unicode() > 32) return true;
    }
    return false;
}
} // namespace

bool IsKeyLine(const QString& line) {
    static const QString markers[] = {
        QStringLiteral("IP="),       QStringLiteral("USER="),    QStringLiteral("PASSWORD="),
        QStringLiteral("DATABASE="), QStringLiteral("SQLPORT="), QStringLiteral("PROPERTIES="),
    };
    const QString upper = UpperAscii(line);
    for (const QString& marker : markers) {
        // The marker may stand anywhere in the line, so "MYIP=1" counts as a key line too.
        if (upper.contains(marker)) return true;
    }
    return false;
}

QString WithoutSemicolons(const QString& line) {
    QString result = line;
    result.remove(u';');
    return result;
}

LineKind ClassifyLine(const QString& line) {
    if (IsKeyLine(line)) {
        const QString upper = UpperAscii(line);
        // Only a marker at the very start makes an address line: " IP=" with a leading blank, or
        // ";;IP=", is a plain Key line.
        if (upper.startsWith(QLatin1String("IP="))) return LineKind::AddressActive;
        if (upper.startsWith(QLatin1String(";IP="))) return LineKind::AddressCommented;
        return LineKind::Key;
    }
    return HasVisibleChar(WithoutSemicolons(line)) ? LineKind::Name : LineKind::Empty;
}

bool BeginsUpdatePart(const QString& line) {
    return LeftChars(line, 3) == QLatin1String("FTP");
}

QStringList ExtractServerPart(const QStringList& lines) {
    QStringList part;
    bool copying = false;
    for (const QString& line : lines) {
        // The part ends for good: a section line further down must not pull update-part lines in,
        // or the rebuild would write them twice.
        if (copying && BeginsUpdatePart(line)) break;
        // The line is appended before the section test, so the section line itself stays out of
        // the part.
        if (copying) part.append(line);
        if (LogOn::IsSectionLine(line, LogOn::SectionLineRule::WholeLine)) copying = true;
    }
    return part;
}

QStringList ActivationRewrite(const QStringList& serverPart, const QString& name) {
    const QString nameLine = u';' + name;
    QStringList result;
    result.reserve(serverPart.size());
    bool inBlock = false;
    for (const QString& line : serverPart) {
        // The name line must equal ";" plus name exactly; a name line with extra semicolons or
        // blanks does not open the block.
        if (line == nameLine) {
            inBlock = true;
            result.append(line);
        } else if (inBlock) {
            // Inside the chosen block, each key line loses every ";", so ";;USER=x" becomes
            // "USER=x". The first non-key line ends the block and is kept as it is, even when it
            // is uncommented.
            if (IsKeyLine(line)) {
                result.append(WithoutSemicolons(line));
            } else {
                inBlock = false;
                result.append(line);
            }
        } else if (line.startsWith(u';')) {
            result.append(line);
        } else if (ClassifyLine(line) == LineKind::Empty && !line.contains(u';')) {
            result.append(QStringLiteral(";"));
        } else {
            result.append(u';' + line);
        }
    }
    return result;
}

QStringList FileRebuild(const QStringList& allLines, const QStringList& rewrittenServerPart) {
    enum class Stage { Prelude, ServerPart, UpdatePart };
    Stage stage = Stage::Prelude;
    QStringList result;
    result.reserve(allLines.size() + rewrittenServerPart.size());
    for (const QString& line : allLines) {
        switch (stage) {
        case Stage::Prelude:
            result.append(line);
            if (LogOn::IsSectionLine(line, LogOn::SectionLineRule::WholeLine)) {
                result.append(rewrittenServerPart);
                stage = Stage::ServerPart;
            }
            break;
        case Stage::ServerPart:
            // Old server part lines are dropped until the first "FTP" line. From there every line
            // is copied, later section lines included, which matches where ExtractServerPart
            // stopped.
            if (!BeginsUpdatePart(line)) break;
            stage = Stage::UpdatePart;
            [[fallthrough]];
        case Stage::UpdatePart:
            result.append(line);
            break;
        }
    }
    return result;
}

QString ServerLabelFromLines(const QStringList& lines) {
    qsizetype section = -1;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (LogOn::IsSectionLine(lines[i], LogOn::SectionLineRule::Prefix)) {
            section = i;
            break;
        }
    }
    if (section < 0) return {};
    QString label;
    for (qsizetype i = section + 1; i < lines.size(); ++i) {
        if (!lines[i].startsWith(u';')) {
            label = u'(' + UpperLocale(WithoutSemicolons(lines[i - 1])) + u')';
            break;
        }
    }
    // The section line itself stands above the first uncommented line: an unnamed set of keys.
    if (UpperLocale(label).contains(QLatin1String("LOGON"))) label = QStringLiteral("(DATA)");
    return label;
}

QString ServerLabel(const QString& path) {
    return ServerLabelFromLines(ReadTextFile(path).lines);
}

QString ServerLabel() {
    return ServerLabel(SettingsFilePath());
}

QString ConnectionErrorText(const QString& label) {
    return QStringLiteral("Se serverem SQL ") + label + QStringLiteral(" se nelze spojit!");
}

QString SettingsFilePath() {
    return InDir(ProgramDir(), ProgramFiles::Settings());
}

void WriteSettingsFile(const QString& path, const QStringList& lines) {
    WriteTextFile(path, lines, TextEncoding::Ansi);
}

std::optional<ActivatedFile> ActivateInLines(const QStringList& lines, const QString& name) {
    const QStringList serverPart = ExtractServerPart(lines);
    const QList<tserver> entries = ParseServerEntries(serverPart);
    // The lookup goes through the parsed entries, so a block past the first kMaxServers names
    // counts as gone.
    if (std::none_of(entries.cbegin(), entries.cend(), [&](const tserver& e) { return e.server == name; }))
        return std::nullopt;
    ActivatedFile file;
    file.serverPart = ActivationRewrite(serverPart, name);
    file.lines = FileRebuild(lines, file.serverPart);
    return file;
}

void ActivateServerInFile(const QString& path, QStringList& settingsLines, QStringList& serverPart,
                          const QString& name) {
    const FileWriteLock lock(path);
    auto activated = ActivateInLines(ReadTextFile(path).lines, name);
    if (!activated)
        throw Error(QStringLiteral("The server \"%1\" is no longer in \"%2\". The file was not changed")
                        .arg(name, QDir::toNativeSeparators(path)));
    WriteSettingsFile(path, activated->lines);
    settingsLines = std::move(activated->lines);
    serverPart = std::move(activated->serverPart);
}

} // namespace kovalt
