/*
 * Reads and rewrites the module list, an INI file whose two-digit sections each describe one
 * module. ScanModuleList decides section by section which modules are shown, and ReadModuleList
 * and ReadModuleSlots take those into a list or into the tile slots. Writing goes the other way:
 * WriteModuleSlots collects the slots with the sections they came from, and WriteModuleList locks
 * the file, finds each module again with FindModulesAgain, rebuilds the lines with
 * ReorderedModuleListLines, backs the file up and writes it. The rewrite keeps the lines of every
 * section and renumbers only the module headers.
 */
#include "modulelist.h"

#include "util/error.h"
#include "util/filelock.h"
#include "util/fileutil.h"
#include "util/ini.h"
#include "util/programfiles.h"
#include "util/strutil.h"
#include "util/textfile.h"

#include <QDir>
#include <QMap>
#include <QRegularExpression>
#include <QSet>

namespace kovalt {

namespace {

// Zero-padded to two digits: 3 gives "03".
QString SectionName(int s) {
    return PadLeftWith(QString::number(s), u'0', 2);
}
} // namespace

QString ProgramPathOf(const QString& command) {
    return FieldAt(command, u'"', 0);
}

QString ExpandProgramDir(const QString& value, const QString& programDir) {
    return ReplaceNoCase(value, QStringLiteral("{path}"), programDir);
}

QList<ModuleSection> ScanModuleList(const QStringList& lines, const QString& programDir) {
    QList<ModuleSection> sections;
    int slot = 0;
    // Slots count only shown modules, so they run without gaps: sections 01 shown, 02 with a
    // missing program and 03 shown give slots 1, 0 and 2.
    for (int s = 1; s <= MaxTiles; ++s) {
        ModuleSection entry;
        entry.section = SectionName(s);
        // A section that exists but lacks Modulnazev is recorded as NoName without its Modulexe
        // being read.
        if (!IniHasKey(lines, entry.section, QStringLiteral("Modulnazev"))) {
            if (IniHasSection(lines, entry.section)) {
                entry.leftOut = LeftOut::NoName;
                sections.append(entry);
            }
            continue;
        }
        const QString command = IniReadString(lines, entry.section, QStringLiteral("Modulexe"), QString());
        entry.programPath = ExpandProgramDir(ProgramPathOf(command), programDir);
        // Only the program path is checked: the part of the command before its first double quote,
        // after {path} expansion.
        if (!FileExists(entry.programPath)) {
            entry.leftOut = LeftOut::ProgramMissing;
        } else {
            entry.slot = ++slot;
            entry.module = {IniReadString(lines, entry.section, QStringLiteral("Modulnazev"), QString()),
                            ExpandProgramDir(command, programDir),
                            IniReadString(lines, entry.section, QStringLiteral("Modulpopis"), QString())};
        }
        sections.append(entry);
    }
    return sections;
}

QString LeftOutText(LeftOut reason) {
    switch (reason) {
    case LeftOut::NoName:
        return QStringLiteral("no Modulnazev");
    case LeftOut::ProgramMissing:
        return QStringLiteral("program missing");
    case LeftOut::None:
        break;
    }
    return {};
}

QList<ModuleEntry> ReadModuleList(const QString& programDir) {
    const QStringList lines = ReadTextFileOrEmpty(InDir(programDir, ProgramFiles::ModuleList())).lines;
    QList<ModuleEntry> modules;
    for (const ModuleSection& section : ScanModuleList(lines, programDir))
        if (section.leftOut == LeftOut::None) modules.append(section.module);
    return modules;
}

QStringList ModuleListLines(const QList<ModuleEntry>& modules, const QDateTime& written) {
    QStringList lines;
    for (int k = 0; k < modules.size(); ++k) {
        // Sections are numbered by position, so the written list starts at "01" without gaps.
        lines << QStringLiteral("[%1]").arg(SectionName(k + 1)) << QStringLiteral("Modulnazev=") + modules[k].Name
              << QStringLiteral("Modulexe=") + modules[k].Command
              << QStringLiteral("Modulpopis=") + modules[k].Description;
    }
    lines << u';' + written.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return lines;
}

namespace {

// "01" to "50": a section the module list is read from; its number, else 0.
int ModuleNumber(const QString& section) {
    // Only exactly two digits count: "07" gives 7, while "7", "007" and "00" give 0.
    if (section.size() != 2 || !section[0].isDigit() || !section[1].isDigit()) return 0;
    const int number = section.toInt();
    return number >= 1 && number <= MaxTiles ? number : 0;
}

bool HoldsModule(const QStringList& lines, const QString& section, const ModuleEntry& module,
                 const QString& programDir) {
    const QString name = QStringLiteral("Modulnazev");
    // Description is not compared; Modulexe is expanded first because module.Command holds the
    // expanded form.
    return IniHasKey(lines, section, name) && IniReadString(lines, section, name, QString()) == module.Name &&
           ExpandProgramDir(IniReadString(lines, section, QStringLiteral("Modulexe"), QString()), programDir) ==
               module.Command;
}

// The date comment the bar puts last: ";yyyy-mm-dd hh:nn:ss".
bool IsDateLine(const QString& line) {
    // Any character is accepted between the parts of the time.
    static const QRegularExpression date(QStringLiteral("^;\\d{4}-\\d{2}-\\d{2} \\d{2}.\\d{2}.\\d{2}$"));
    return date.match(line).hasMatch();
}

// The lines of a list cut at its section lines: what stands before the first one, then each
// section from its section line to the next.
struct Section {
    QString name;
    QStringList lines;
};
struct SectionedList {
    QStringList head;
    QList<Section> sections;
};

SectionedList CutIntoSections(const QStringList& lines) {
    SectionedList list;
    for (const QString& line : lines) {
        // A repeated section name starts a new Section rather than joining the earlier one.
        if (const auto name = IniSectionName(line))
            list.sections.append({*name, {line}});
        else if (list.sections.isEmpty())
            list.head.append(line);
        else
            list.sections.last().lines.append(line);
    }
    return list;
}

} // namespace

std::optional<QList<ListedModule>> FindModulesAgain(const QStringList& lines, const QList<ListedModule>& shown,
                                                    const QString& programDir) {
    QList<ListedModule> found = shown;
    QSet<int> taken;
    QList<qsizetype> lost;
    // A module still in its own section keeps it before any other is looked for elsewhere.
    for (qsizetype i = 0; i < found.size(); ++i) {
        // A module without a two-digit section is skipped here and keeps its section as is, to be
        // written from its texts. A second module naming an already taken section goes to the lost
        // list.
        const int number = ModuleNumber(found[i].section);
        if (number == 0) continue;
        if (!taken.contains(number) && HoldsModule(lines, found[i].section, found[i].module, programDir))
            taken.insert(number);
        else
            lost.append(i);
    }
    // Each lost module takes the first untaken section from 1 to MaxTiles that holds its name and
    // command; a single module with no such section makes the whole result nullopt.
    for (const qsizetype i : lost) {
        int at = 0;
        for (int number = 1; number <= MaxTiles && at == 0; ++number) {
            if (!taken.contains(number) && HoldsModule(lines, SectionName(number), found[i].module, programDir))
                at = number;
        }
        if (at == 0) return std::nullopt;
        taken.insert(at);
        found[i].section = SectionName(at);
    }
    return found;
}

QStringList ReorderedModuleListLines(const QStringList& lines, const QList<ListedModule>& shown,
                                     const QDateTime& written) {
    QStringList body = lines;
    // The old date comment is dropped only when it is the last line; the new one is appended at
    // the end.
    if (!body.isEmpty() && IsDateLine(body.last())) body.removeLast();
    const SectionedList list = CutIntoSections(body);

    // Each module section with the later sections of the same name, which the reader never sees.
    QMap<int, QList<Section>> modules;
    QList<Section> others;
    for (const Section& section : list.sections) {
        if (const int number = ModuleNumber(section.name))
            modules[number].append(section);
        else
            others.append(section);
    }
    // Only numbers the file holds count as shown; a shown module whose section the file lacks is
    // written from its texts further down.
    QSet<int> shownNumbers;
    for (const ListedModule& m : shown)
        if (const int number = ModuleNumber(m.section); modules.contains(number)) shownNumbers.insert(number);
    // The modules not shown follow the shown one before them in section order.
    QList<int> leading;
    QMap<int, QList<int>> following;
    int previous = 0;
    // QMap iterates in ascending number. Example: 01 A shown, 02 B not shown, 03 C shown, with C
    // shown before A: B follows A, so the output is C as 01, A as 02 and B as 03.
    for (auto it = modules.cbegin(); it != modules.cend(); ++it) {
        if (shownNumbers.contains(it.key()))
            previous = it.key();
        else if (previous == 0)
            leading.append(it.key());
        else
            following[previous].append(it.key());
    }

    QStringList out = list.head;
    int n = 0;
    // Each number gets one new index n, and every section sharing that number gets the same new
    // header; section is a copy, so the map keeps its original header line.
    const auto put = [&](int number) {
        ++n;
        for (Section section : modules.value(number)) {
            section.lines[0] = QStringLiteral("[%1]").arg(SectionName(n));
            out += section.lines;
        }
    };
    for (const int number : leading)
        put(number);
    for (const ListedModule& m : shown) {
        const int number = ModuleNumber(m.section);
        if (shownNumbers.contains(number)) {
            put(number);
            for (const int next : following.value(number))
                put(next);
            // A module listed twice is written once.
            shownNumbers.remove(number);
        } else if (!modules.contains(number)) {
            ++n;
            out << QStringLiteral("[%1]").arg(SectionName(n)) << QStringLiteral("Modulnazev=") + m.module.Name
                << QStringLiteral("Modulexe=") + m.module.Command
                << QStringLiteral("Modulpopis=") + m.module.Description;
        }
    }
    // Non-module sections keep their order and headers and come after all module sections.
    for (const Section& section : others)
        out += section.lines;
    out << u';' + written.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return out;
}

void WriteModuleList(const QString& programDir, const QList<ListedModule>& shown, const QDateTime& written) {
    const QString list = InDir(programDir, ProgramFiles::ModuleList());
    const QString native = QDir::toNativeSeparators(list);
    // Read, backed up and written under the list's lock: another bar's write in between is neither
    // undone nor half-copied into a backup.
    const FileWriteLock lock(list);
    const bool exists = FileExists(list);
    // An existing list that cannot be read is not replaced by the shown modules alone.
    const QStringList current = exists ? ReadTextFile(list).lines : QStringList();
    // The lookup runs against the lines just read under the lock, so modules whose sections moved
    // since the bar read the list are followed. When the list is absent, current is empty, so any
    // shown module that carries a section is not found and the call throws.
    const auto found = FindModulesAgain(current, shown, programDir);
    if (!found)
        throw Error(QStringLiteral("Cannot write file \"%1\". It has changed since it was read; the new order "
                                   "was not written")
                        .arg(native));
    const QStringList lines = ReorderedModuleListLines(current, *found, written);
    if (exists) {
        // Without its backups the list is not rewritten: they are the only way back.
        const QString firstBackup = InDir(programDir, ProgramFiles::ModuleListFirstBackup());
        const QString lastBackup = InDir(programDir, ProgramFiles::ModuleListLastBackup());
        for (const QString& backup : {firstBackup, lastBackup}) {
            // The first backup is written once and then kept; the last backup is overwritten on
            // every write.
            if (backup == firstBackup && FileExists(firstBackup)) continue;
            if (!CopyFileWithDate(list, backup))
                throw Error(QStringLiteral("Cannot write file \"%1\". Without this backup \"%2\" was not changed")
                                .arg(QDir::toNativeSeparators(backup), native));
        }
    }
    // Reached only after every backup copy succeeded.
    WriteTextFile(list, lines, TextEncoding::Ansi);
}

void ReadModuleSlots(TileList& list, const QString& programDir) {
    const QStringList lines = ReadTextFileOrEmpty(InDir(programDir, ProgramFiles::ModuleList())).lines;
    // Slots are filled from 1 in section order; slots above n keep whatever they held before.
    int n = 0;
    for (const ModuleSection& section : ScanModuleList(lines, programDir)) {
        if (section.leftOut != LeftOut::None) continue;
        ++n;
        list[n].name = section.module.Name;
        list[n].command = section.module.Command;
        list[n].keptCommand = section.module.Command;
        list[n].description = section.module.Description;
        list[n].section = section.section;
    }
    list.view.Count = n;
}

void WriteModuleSlots(const TileList& list, const QString& programDir, const QDateTime& written) {
    QList<ListedModule> shown;
    // Count is clamped to 0..MaxTiles so that the loop never indexes past the slot array.
    for (int k = 1; k <= qBound(0, int(list.view.Count), MaxTiles); ++k) {
        // An unlaunchable tile has no command for this run, but the module stays in the list.
        const QString& command = list[k].keptCommand.isEmpty() ? list[k].command : list[k].keptCommand;
        shown.append({list[k].section, {list[k].name, command, list[k].description}});
    }
    WriteModuleList(programDir, shown, written);
}

} // namespace kovalt
