// The module list reader over an arbitrary moduly.ini in a program directory that holds a few
// programs; what it reads, written back in the same or a new order, loses no module.
#include "fuzzcommon.h"

#include "modules/modulelist.h"
#include "modules/tilelist.h"
#include "util/fileutil.h"
#include "util/textfile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

using namespace kovalt;

namespace {
// Returns an empty array when the file cannot be opened, so a backup that was never made compares
// equal only to empty input.
QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A failed open or a short write aborts the run, so the list always holds exactly the fuzz bytes.
void WriteRaw(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    FUZZ_CHECK(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    FUZZ_CHECK(f.write(bytes) == bytes.size());
}

// Built once per process by the static lambda, so every input shares the same programs;
// adresar.exe is made as a directory, not a file.
const QString& ProgramDirectory() {
    static const QString dir = [] {
        const QString d = fuzz::MakeScratchDir("modules");
        for (const char* program : {"a.exe", "b.exe", "modul c.exe", "sklad.exe", "ucto.exe", "jedna.exe"})
            WriteRaw(d + QLatin1String(program), "MZ");
        QDir().mkpath(d + QStringLiteral("adresar.exe"));
        return d;
    }();
    return dir;
}

// TileList slots are numbered from 1, so slot n pairs with module n - 1.
void CheckSameAsSlots(const QList<ModuleEntry>& modules, const TileList& list) {
    FUZZ_CHECK(list.view.Count == modules.size());
    for (int n = 1; n <= list.view.Count; ++n) {
        FUZZ_CHECK(list[n].name == modules[n - 1].Name);
        FUZZ_CHECK(list[n].command == modules[n - 1].Command);
        FUZZ_CHECK(list[n].description == modules[n - 1].Description);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString dir = ProgramDirectory();
    const QString list = dir + QStringLiteral("moduly.ini");
    const QByteArray original(reinterpret_cast<const char*>(data), qsizetype(size));
    // The backups are removed first, so the checks below see only what this input's two writes
    // made.
    QFile::remove(dir + QStringLiteral("moduly.ori"));
    QFile::remove(dir + QStringLiteral("moduly.old"));
    WriteRaw(list, original);

    const QList<ModuleEntry> modules = ReadModuleList(dir);
    FUZZ_CHECK(modules.size() <= MaxTiles);
    for (const ModuleEntry& m : modules) {
        FUZZ_CHECK(FileExists(ProgramPathOf(m.Command)));
        FUZZ_CHECK(!m.Command.contains(QLatin1String("{path}"), Qt::CaseInsensitive));
        FUZZ_CHECK(m.Name.size() <= 2047 && m.Command.size() <= 2047 + 2047 * dir.size() &&
                   m.Description.size() <= 2047);
    }
    TileList filled;
    ReadModuleSlots(filled, dir);
    CheckSameAsSlots(modules, filled);

    // Written back as read, then with the first module moved last: every section of the list stays
    // with all its lines, so what module mode shows and leaves out is the same, in the new order.
    const QList<ModuleSection> scanned = ScanModuleList(ReadTextFileOrEmpty(list).lines, dir);
    // Read-back comparisons are made only when the decoded input survives an ANSI round trip,
    // since an ANSI write would otherwise change the text.
    const bool carried = fuzz::AnsiCanHold(DecodeText(original).lines.join(QChar(u'\n')));
    // A fixed time keeps the writes repeatable; the second write uses this time plus one second.
    const QDateTime when(QDate(2026, 3, 14), QTime(15, 9, 26));
    WriteModuleSlots(filled, dir, when);
    const QByteArray written = ReadAll(list);
    // After the first write, both backups hold the fuzz input unchanged.
    FUZZ_CHECK(ReadAll(dir + QStringLiteral("moduly.ori")) == original);
    FUZZ_CHECK(ReadAll(dir + QStringLiteral("moduly.old")) == original);
    if (carried) {
        FUZZ_CHECK(ReadModuleList(dir) == modules);
        const QList<ModuleSection> again = ScanModuleList(ReadTextFileOrEmpty(list).lines, dir);
        FUZZ_CHECK(again.size() == scanned.size());
        for (qsizetype i = 0; i < again.size() && i < scanned.size(); ++i) {
            FUZZ_CHECK(again[i].leftOut == scanned[i].leftOut && again[i].slot == scanned[i].slot &&
                       again[i].module == scanned[i].module && again[i].programPath == scanned[i].programPath);
        }
    }

    TileList back;
    ReadModuleSlots(back, dir);
    // Rotating slots 1..Count moves the first module last; with A, B, C the order becomes B, C, A,
    // matched by takeFirst/append below.
    if (back.view.Count >= 2) back.Rotate(1, back.view.Count);
    WriteModuleSlots(back, dir, when.addSecs(1));
    FUZZ_CHECK(ReadAll(dir + QStringLiteral("moduly.ori")) == original);
    // The second write keeps .ori as the input and moves the first write's bytes into .old.
    FUZZ_CHECK(ReadAll(dir + QStringLiteral("moduly.old")) == written);
    if (carried) {
        QList<ModuleEntry> rotated = modules;
        if (rotated.size() >= 2) rotated.append(rotated.takeFirst());
        FUZZ_CHECK(ReadModuleList(dir) == rotated);
    }
    return 0;
}
