#pragma once

#include "tilelist.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace kovalt {

/// One module as the module list holds it; Command in its expanded form.
struct ModuleEntry {
    QString Name;
    QString Command;
    QString Description;
    friend bool operator==(const ModuleEntry&, const ModuleEntry&) = default;
};

/// The program path of a module command: the part before its first double quote.
QString CestaProgramu(const QString& command);
/// Replaces every "{path}", in any letter case, by the program directory.
QString ExpandProgramDir(const QString& value, const QString& programDir);

/// Why module mode leaves a section of the module list out.
enum class LeftOut {
    None,           ///< the module is shown
    NoName,         ///< no Modulnazev key
    ProgramMissing, ///< no file at the program path of Modulexe
};

/// One of the sections "01" to "50" that the module list holds, with the decision module mode takes on it.
struct ModuleSection {
    QString section;
    LeftOut leftOut = LeftOut::None;
    QString programPath; ///< expanded program path of Modulexe
    int slot = 0;        ///< slot of a shown module, from 1
    ModuleEntry module;  ///< the shown module
};

/// The module filter: the sections "01" to "50" of the module list's lines in ascending number, each
/// present one with its decision (absent sections are not listed). ReadModuleList keeps the shown ones.
QList<ModuleSection> ScanModuleList(const QStringList& lines, const QString& programDir);
/// The reason as kovalt05-admin prints it: "no Modulnazev", "program missing"; empty for None.
QString LeftOutText(LeftOut reason);

/// Reads "moduly.ini" of programDir: sections "01" to "50" in ascending order, those with a
/// Modulnazev key and an existing program; at most MaxTiles entries. A missing file gives none.
QList<ModuleEntry> ReadModuleList(const QString& programDir);
/// The lines of the module list as written: four per module and the date comment last.
QStringList ModuleListLines(const QList<ModuleEntry>& modules, const QDateTime& written);
/// Backs up "moduly.ini" to "moduly.ori" (only when absent) and "moduly.old", then writes the
/// list atomically in the ANSI code page. Failed backups are ignored; a failed write throws Error.
void WriteModuleList(const QString& programDir, const QList<ModuleEntry>& modules, const QDateTime& written);

/// Fills Names, Commands (also into KeptCommands) and Descriptions of slots 1 to n and sets Count to n.
void NactiModuly(TileList& list, const QString& programDir);
/// Writes slots 1 to Count as the module list, with the current local time; a slot whose Commands
/// is empty (an unlaunchable tile) writes its KeptCommands.
void UlozModuly(const TileList& list, const QString& programDir, const QDateTime& written);

} // namespace kovalt
