#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace kovalt {

/// What a line of the settings file's server part is (upper-casing here touches only a to z).
enum class LineKind {
    Empty,            ///< nothing above a blank once every ";" is removed
    Name,             ///< opens a server block; its name is the line without ";"
    Key,              ///< holds a key marker but does not begin with "IP=" or ";IP="
    AddressActive,    ///< begins with "IP=": its block is the active one
    AddressCommented, ///< begins with ";IP="
};

/// True when the upper-cased line holds one of the markers IP=, USER=, PASSWORD=, DATABASE=,
/// SQLPORT=, PROPERTIES=; address lines are key lines too.
bool IsKeyLine(const QString& line);
LineKind ClassifyLine(const QString& line);
/// The line with every ";" removed: a block's name, or an entry's address text.
QString WithoutSemicolons(const QString& line);

/// The first line of the update part begins with the capitals "FTP".
bool BeginsUpdatePart(const QString& line);

/// The lines after the section line up to, not including, the first line beginning with "FTP".
QStringList ExtractServerPart(const QStringList& lines);
/// Uncomments the key lines of the block named exactly name and comments every other
/// uncommented line; name lines and the line that ends the chosen block stay unchanged.
QStringList ActivationRewrite(const QStringList& serverPart, const QString& name);
/// Prelude and section line as they are, the rewritten server part, then everything from the
/// first line beginning with "FTP". A file without a section line comes back unchanged.
QStringList FileRebuild(const QStringList& allLines, const QStringList& rewrittenServerPart);

/// The server label, "(NAME)" of the active block, "(DATA)" or empty.
QString ServerLabelFromLines(const QStringList& lines);
/// The label from the file, read afresh; throws Error when the file cannot be opened.
QString ServerLabel(const QString& path);
/// The label from "kovalt05.ini" in the program directory.
QString ServerLabel();
/// "Se serverem SQL " + label + " se nelze spojit!"
QString ConnectionErrorText(const QString& label);

/// "kovalt05.ini" in the program directory.
QString SettingsFilePath();
/// Writes the lines over the file atomically, in the ANSI code page with CR LF; throws Error
/// naming the file, and the old file stays whole.
void WriteSettingsFile(const QString& path, const QStringList& lines);

/// A settings file after an activation: its lines, and the rewritten server part among them.
struct ActivatedFile {
    QStringList lines;
    QStringList serverPart;
};
/// The activation of the block named name applied to the file's lines as they are now: the
/// activation rewrite of their server part, put back by the file rebuild. None when the server part
/// no longer holds a block of that name (a name line whose name, without ";", is name).
std::optional<ActivatedFile> ActivateInLines(const QStringList& lines, const QString& name);

/// Activates the block named name in the file as it is now: under the file's lock (FileWriteLock)
/// reads it afresh, applies ActivateInLines and writes it, so a change another program made since
/// server mode read it stays. Only after the write has succeeded do settingsLines and serverPart
/// take the new lines; an Error (the file unreadable or unwritable, the block gone) leaves the file
/// and both lists as they were.
void ActivateServerInFile(const QString& path, QStringList& settingsLines, QStringList& serverPart,
                          const QString& name);

} // namespace kovalt
