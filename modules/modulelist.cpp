#include "modulelist.h"

#include "util/fileutil.h"
#include "util/ini.h"
#include "util/programfiles.h"
#include "util/strutil.h"
#include "util/textfile.h"

namespace kovalt {

namespace {

QString SectionName(int s) {
    return PadLeftWith(QString::number(s), u'0', 2);
}
} // namespace

QString CestaProgramu(const QString& command) {
    return FieldAt(command, u'"', 0);
}

QString ExpandProgramDir(const QString& value, const QString& programDir) {
    return ReplaceNoCase(value, QStringLiteral("{path}"), programDir);
}

QList<ModuleSection> ScanModuleList(const QStringList& lines, const QString& programDir) {
    QList<ModuleSection> sections;
    int slot = 0;
    for (int s = 1; s <= MaxTiles; ++s) {
        ModuleSection entry;
        entry.section = SectionName(s);
        if (!IniHasKey(lines, entry.section, QStringLiteral("Modulnazev"))) {
            if (IniHasSection(lines, entry.section)) {
                entry.leftOut = LeftOut::NoName;
                sections.append(entry);
            }
            continue;
        }
        const QString command = IniReadString(lines, entry.section, QStringLiteral("Modulexe"), QString());
        entry.programPath = ExpandProgramDir(CestaProgramu(command), programDir);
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
        lines << QStringLiteral("[%1]").arg(SectionName(k + 1)) << QStringLiteral("Modulnazev=") + modules[k].Name
              << QStringLiteral("Modulexe=") + modules[k].Command
              << QStringLiteral("Modulpopis=") + modules[k].Description;
    }
    lines << u';' + written.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return lines;
}

void WriteModuleList(const QString& programDir, const QList<ModuleEntry>& modules, const QDateTime& written) {
    const QStringList lines = ModuleListLines(modules, written);
    const QString list = InDir(programDir, ProgramFiles::ModuleList());
    const QString firstBackup = InDir(programDir, ProgramFiles::ModuleListFirstBackup());
    if (!FileExists(firstBackup)) CopyFileWithDate(list, firstBackup);
    CopyFileWithDate(list, InDir(programDir, ProgramFiles::ModuleListLastBackup()));
    WriteTextFile(list, lines, TextEncoding::Ansi);
}

void NactiModuly(TileList& list, const QString& programDir) {
    const QList<ModuleEntry> modules = ReadModuleList(programDir);
    for (int n = 1; n <= modules.size(); ++n) {
        list.Names[n] = modules[n - 1].Name;
        list.Commands[n] = modules[n - 1].Command;
        list.KeptCommands[n] = modules[n - 1].Command;
        list.Descriptions[n] = modules[n - 1].Description;
    }
    list.Count = qint32(modules.size());
}

void UlozModuly(const TileList& list, const QString& programDir, const QDateTime& written) {
    QList<ModuleEntry> modules;
    for (int k = 1; k <= qBound(0, int(list.Count), MaxTiles); ++k) {
        // An unlaunchable tile has no command for this run, but the module stays in the list.
        const QString& command = list.Commands[k].isEmpty() ? list.KeptCommands[k] : list.Commands[k];
        modules.append({list.Names[k], command, list.Descriptions[k]});
    }
    WriteModuleList(programDir, modules, written);
}

} // namespace kovalt
