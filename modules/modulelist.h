#pragma once

#include "tilelist.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace kovalt {

/// One module as the module list holds it; Command in its expanded form.
struct ModuleEntry {
    QString Name;
    QString Command;
    QString Description;
    friend bool operator==(const ModuleEntry&, const ModuleEntry&) = default;
};

/// The program path of a module command: the part before its first double quote.
QString ProgramPathOf(const QString& command);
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

/// A shown module as the bar writes it back: the section it was read from ("03") and its texts as
/// read (Command expanded), which find it again. Without a section it is written from its texts.
struct ListedModule {
    QString section;
    ModuleEntry module;
    friend bool operator==(const ListedModule&, const ListedModule&) = default;
};

/// Where the shown modules stand in the list's current lines: each keeps its section while that
/// section still holds its Modulnazev and (expanded) Modulexe, else takes the first other section
/// that does; none when a module is no longer in the list.
std::optional<QList<ListedModule>> FindModulesAgain(const QStringList& lines, const QList<ListedModule>& shown,
                                                    const QString& programDir);
/// The module list after a reorder, from its current lines: the lines before the first section,
/// then the shown modules in their new order, each section as the file has it (every key and
/// comment, Modulexe as written) and followed by the module sections not shown that came after it
/// in ascending section order (those before the first shown one lead); module sections renumbered
/// from "01"; other sections after them; the date comment last, in place of the old one.
QStringList ReorderedModuleListLines(const QStringList& lines, const QList<ListedModule>& shown,
                                     const QDateTime& written);
/// Under the list's lock (FileWriteLock): reads "moduly.ini" as it is now, backs it up to
/// "moduly.ori" (only when absent) and "moduly.old", then writes ReorderedModuleListLines
/// atomically in the ANSI code page. Throws Error, leaving the list as it was, when the list cannot
/// be read, a shown module is no longer in it, a backup cannot be written, or the write fails.
void WriteModuleList(const QString& programDir, const QList<ListedModule>& shown, const QDateTime& written);

/// Fills name, command (also into keptCommand), description and section of slots 1 to n and sets
/// the view's Count to n.
void ReadModuleSlots(TileList& list, const QString& programDir);
/// Writes the module list in the order of slots 1 to Count (WriteModuleList), with the given local
/// time; a slot is found again by its section and its texts (keptCommand where the tile cleared
/// command).
void WriteModuleSlots(const TileList& list, const QString& programDir, const QDateTime& written);

} // namespace kovalt
