/*
 * Checks the module list file moduly.ini in a program folder: which sections ReadModuleList,
 * ReadModuleSlots and ScanModuleList take, and why others are left out. It also covers how
 * WriteModuleSlots writes a TileList back and how a reorder keeps what the file holds. init
 * empties the shared temporary folder, and each test writes the list and the program files it
 * needs, since a section whose program is missing is left out. WriteModuleSlots copies the old
 * list to moduly.ori and moduly.old and holds moduly.ini.lock while writing; each failure tested
 * throws Error naming the file and leaves the list's bytes unchanged.
 */
#include "modules/modulelist.h"
#include "modules/tilelist.h"
#include "util/codepage.h"
#include "util/error.h"
#include "util/fileutil.h"
#include "util/textfile.h"

#include "support/testfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLockFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace kovalt;

namespace {
void SetModified(const QString& path, const QDateTime& when) {
    QFile file(path);
    // setFileTime needs an open file. A failing QVERIFY here ends only this helper, but the test
    // is still marked failed.
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(when, QFileDevice::FileModificationTime));
}

QDateTime Modified(const QString& path) {
    // Returns the modification time in local time, the form in which the tests build their
    // QDateTime values.
    return QFileInfo(path).lastModified();
}
} // namespace

class TestModuleList : public QObject {
    Q_OBJECT

private:
    // One folder serves every test; Reset empties it instead of making a new one.
    QTemporaryDir m_tmp;
    QString m_dir;

    void Reset() {
        QVERIFY(m_tmp.isValid());
        QDir dir(m_tmp.path());
        // Removes files only, hidden ones included. Tests that create a folder or make a file
        // read-only undo that themselves.
        for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden))
            QVERIFY(dir.remove(name));
        // Ends in a native separator. Expected commands are built as m_dir plus the program name,
        // so {path} must expand to exactly this string.
        m_dir = QDir::toNativeSeparators(m_tmp.path()) + QDir::separator();
    }

private slots:
    void init() { Reset(); }

    // ProgramPathOf takes the text before the first double quote; a command that starts with one
    // has an empty program path.
    void cestaProgramu_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("path");
        QTest::newRow("no quote: whole command") << "C:\\k\\a.exe"
                                                 << "C:\\k\\a.exe";
        QTest::newRow("quoted arguments follow") << "C:\\k\\a.exe\" \"/x"
                                                 << "C:\\k\\a.exe";
        QTest::newRow("leading quote: empty") << "\"C:\\k\\a.exe"
                                              << "";
        QTest::newRow("empty") << ""
                               << "";
    }
    void cestaProgramu() {
        QFETCH(QString, command);
        QFETCH(QString, path);
        QCOMPARE(ProgramPathOf(command), path);
    }

    void read_sampleFileKeepsExistingProgramsInSectionOrder() {
        QFile::copy(TestData("modules/moduly.ini"), m_dir + "moduly.ini");
        // Only these three programs exist, so sections naming any other program drop out.
        for (const char* program : {"ucto.exe", "sklad.exe", "jedna.exe"})
            WriteBytes(m_dir + program, "MZ");
        TileList list;
        // Preset so the check below shows that reading sets Count afresh.
        list.view.Count = 9;
        ReadModuleSlots(list, m_dir);
        // Section 03 lacks its program and section "1" is never looked for.
        QCOMPARE(list.view.Count, 2);
        QCOMPARE(list[1].name, QStringLiteral("Účetnictví"));
        QCOMPARE(list[1].command, m_dir + "ucto.exe");
        QCOMPARE(list[1].description, QStringLiteral("Hlavní kniha"));
        QCOMPARE(list[2].name, QStringLiteral("Sklad"));
        QCOMPARE(list[2].command, m_dir + "sklad.exe");
        QCOMPARE(list[2].description, QStringLiteral("Skladová evidence"));
    }

    // The list is written in the ANSI code page, with {path} standing for the program folder. Each
    // expected row is name, command and description, with {dir} replaced by m_dir before
    // comparing.
    void read_rules_data() {
        QTest::addColumn<QString>("ini");
        QTest::addColumn<QStringList>("programs");
        QTest::addColumn<QStringList>("expected"); // name|command|description, {dir} for the program dir

        // Entries come out in section-number order, not file order; 03 drops out because c.exe was
        // never made.
        QTest::newRow("sections 01 03 07, program of 03 missing")
            << "[07]\nModulnazev=G\nModulexe={path}g.exe\n[03]\nModulnazev=C\nModulexe={path}c.exe\n"
               "[01]\nModulnazev=A\nModulexe={path}a.exe\nModulpopis=first\n"
            << QStringList{"a.exe", "g.exe"} << QStringList{"A|{dir}a.exe|first", "G|{dir}g.exe|"};
        QTest::newRow("one-digit section not read, 01 is")
            << "[1]\nModulnazev=One\nModulexe={path}a.exe\n[01]\nModulnazev=A\nModulexe={path}a.exe\n"
            << QStringList{"a.exe"} << QStringList{"A|{dir}a.exe|"};
        // Only sections 01 to 50 are read.
        QTest::newRow("sections 51 and 00 not read")
            << "[51]\nModulnazev=X\nModulexe={path}a.exe\n[00]\nModulnazev=Y\nModulexe={path}a.exe\n"
            << QStringList{"a.exe"} << QStringList{};
        QTest::newRow("section 50 read") << "[50]\nModulnazev=Z\nModulexe={path}a.exe\n"
                                         << QStringList{"a.exe"} << QStringList{"Z|{dir}a.exe|"};
        // An empty value still counts, but a missing Modulnazev key drops the section.
        QTest::newRow("empty Modulnazev taken") << "[01]\nModulnazev=\nModulexe={path}a.exe\nModulpopis=d\n"
                                                << QStringList{"a.exe"} << QStringList{"|{dir}a.exe|d"};
        QTest::newRow("no Modulnazev key skipped") << "[01]\nModulexe={path}a.exe\n"
                                                   << QStringList{"a.exe"} << QStringList{};
        QTest::newRow("empty Modulexe skipped") << "[01]\nModulnazev=A\nModulexe=\n"
                                                << QStringList{"a.exe"} << QStringList{};
        QTest::newRow("key names in any case") << "[01]\nMODULNAZEV=A\nmodulexe={path}a.exe\nModulPopis=d\n"
                                               << QStringList{"a.exe"} << QStringList{"A|{dir}a.exe|d"};
        QTest::newRow("placeholder in capitals and mixed case")
            << "[01]\nModulnazev=A\nModulexe={PATH}a.exe\n[02]\nModulnazev=B\nModulexe={Path}b.exe\n"
            << QStringList{"a.exe", "b.exe"} << QStringList{"A|{dir}a.exe|", "B|{dir}b.exe|"};
        // Only the pair of quotes around the whole value is removed. The quote, space, quote
        // between program and argument stays, and the placeholder is replaced inside the argument
        // too, in any case.
        QTest::newRow("placeholder in the arguments, value in double quotes")
            << "[01]\nModulnazev=A\nModulexe=\"{path}a.exe\" \"{pAtH}data.txt\"\n"
            << QStringList{"a.exe"} << QStringList{"A|{dir}a.exe\" \"{dir}data.txt|"};
        // Single quotes around a value are removed as well.
        QTest::newRow("value in double quotes loses that pair")
            << "[01]\nModulnazev=\"Modul A\"\nModulexe=\"{path}a.exe\"\nModulpopis='popis'\n"
            << QStringList{"a.exe"} << QStringList{"Modul A|{dir}a.exe|popis"};
        QTest::newRow("leading double quote without closing one: no program")
            << "[01]\nModulnazev=A\nModulexe=\"{path}a.exe /x\n"
            << QStringList{"a.exe"} << QStringList{};
        // Lines starting with a semicolon are comments, so the old Modulnazev is ignored.
        QTest::newRow("values trimmed, comments and other keys ignored")
            << "[01]\n;Modulnazev=Old\nModulnazev=  A  \nOther=1\nModulexe=  {path}a.exe \n"
            << QStringList{"a.exe"} << QStringList{"A|{dir}a.exe|"};
        QTest::newRow("missing file") << QString() << QStringList{"a.exe"} << QStringList{};
    }
    void read_rules() {
        QFETCH(QString, ini);
        QFETCH(QStringList, programs);
        QFETCH(QStringList, expected);
        // isNull is used rather than isEmpty, so the missing file row writes no file at all.
        if (!ini.isNull()) WriteBytes(m_dir + "moduly.ini", EncodeAnsi(ini));
        for (const QString& program : programs)
            WriteBytes(m_dir + program, "MZ");
        QList<ModuleEntry> want;
        for (const QString& row : expected) {
            const QStringList f = QString(row).replace("{dir}", m_dir).split(u'|');
            // Rows with no description still split into three fields because of the trailing bar.
            want.append({f[0], f[1], f[2]});
        }
        QCOMPARE(ReadModuleList(m_dir), want);
    }

    // Every present section with its decision, in the order and slots module mode gives them.
    void scan_leftOutSectionsWithReasons_data() {
        // Each expected row is section, slot, reason text and program path. A shown section gets
        // the next slot in section order, so 04 is slot 2 after 02 and 03 drop out; a left-out
        // section gets slot 0.
        QTest::addColumn<QString>("ini");
        QTest::addColumn<QStringList>("expected"); // section|slot|reason|program path, {dir} for the program dir

        QTest::newRow("shown, no name, program missing, shown")
            << "[04]\nModulnazev=D\nModulexe={path}a.exe\n[02]\nModulexe={path}a.exe\n"
               "[03]\nModulnazev=C\nModulexe={path}c.exe\n[01]\nModulnazev=A\nModulexe={path}a.exe\n"
            << QStringList{"01|1||{dir}a.exe", "02|0|no Modulnazev|", "03|0|program missing|{dir}c.exe",
                           "04|2||{dir}a.exe"};
        // Blanks inside the brackets still name section 05. A section whose only key is commented
        // out counts as having no Modulnazev.
        QTest::newRow("empty section, blanks inside the brackets")
            << "[ 05 ]\n[06]\n;Modulnazev=X\n"
            << QStringList{"05|0|no Modulnazev|", "06|0|no Modulnazev|"};
        QTest::newRow("sections outside 01 to 50 not listed") << "[00]\nModulnazev=X\n[51]\n[1]\nModulnazev=Y\n"
                                                              << QStringList{};
        // A null text splits into one empty line, which yields no section.
        QTest::newRow("no file") << QString() << QStringList{};
    }
    void scan_leftOutSectionsWithReasons() {
        QFETCH(QString, ini);
        QFETCH(QStringList, expected);
        // Only a.exe exists, so c.exe is reported as program missing.
        WriteBytes(m_dir + "a.exe", "MZ");
        QStringList got;
        for (const ModuleSection& s : ScanModuleList(ini.split(u'\n'), m_dir)) {
            // A slot is given exactly when nothing left the section out.
            QCOMPARE(s.slot > 0, s.leftOut == LeftOut::None);
            got << s.section + u'|' + QString::number(s.slot) + u'|' + LeftOutText(s.leftOut) + u'|' + s.programPath;
        }
        // SkipEmptyParts lets an empty expected list compare equal to an empty result.
        QCOMPARE(got, QString(expected.join(u'\n')).replace("{dir}", m_dir).split(u'\n', Qt::SkipEmptyParts));
    }

    void read_directoryWithProgramNameIsNoProgram() {
        // A folder named like the program is not taken as the program.
        WriteBytes(m_dir + "moduly.ini", "[01]\r\nModulnazev=A\r\nModulexe={path}sub\r\n");
        QVERIFY(QDir(m_dir).mkdir("sub"));
        QCOMPARE(ReadModuleList(m_dir).size(), 0);
    }

    // With no list file yet, the slots are written from their texts. The result has CRLF lines in
    // CP1250, sections numbered from 01 in slot order, Modulpopis written even when empty, and a
    // closing comment with the given time. Slot 3 lies beyond Count and is not written.
    void write_fileFormatAndReadBack() {
        for (const char* program : {"a.exe", "b.exe"})
            WriteBytes(m_dir + program, "MZ");
        TileList list;
        list.view.Count = 2;
        list[1].name = QStringLiteral("Účetnictví");
        list[1].command = m_dir + "a.exe\" \"" + m_dir + "x.txt";
        list[1].description = QStringLiteral("Hlavní kniha");
        list[2].name = "B";
        list[2].command = m_dir + "b.exe";
        list[3].name = "beyond Count";
        const QDateTime when(QDate(2026, 3, 4), QTime(5, 6, 7));
        WriteModuleSlots(list, m_dir, when);

        // Commands are written as stored, with the folder spelled out.
        const QByteArray expected =
            EncodeCp1250(QStringLiteral("[01]\r\nModulnazev=Účetnictví\r\nModulexe=") + m_dir + "a.exe\" \"" + m_dir +
                         QStringLiteral("x.txt\r\nModulpopis=Hlavní kniha\r\n"
                                        "[02]\r\nModulnazev=B\r\nModulexe=") +
                         m_dir + "b.exe\r\nModulpopis=\r\n;2026-03-04 05:06:07\r\n");
        QCOMPARE(ReadBytes(m_dir + "moduly.ini"), expected);

        TileList back;
        // Reading the file back gives the same texts, letters outside ASCII included.
        ReadModuleSlots(back, m_dir);
        QCOMPARE(back.view.Count, 2);
        for (int k = 1; k <= 2; ++k) {
            QCOMPARE(back[k].name, list[k].name);
            QCOMPARE(back[k].command, list[k].command);
            QCOMPARE(back[k].description, list[k].description);
        }
    }

    void write_unlaunchableModuleKeepsItsCommandThroughRotation() {
        WriteBytes(m_dir + "moduly.ini", "[01]\r\nModulnazev=A\r\nModulexe={path}a.exe\r\n"
                                         "[02]\r\nModulnazev=B\r\nModulexe=\"{path}b.exe\" \"/x\"\r\n"
                                         "[03]\r\nModulnazev=C\r\nModulexe={path}c.exe\r\n");
        for (const char* program : {"a.exe", "b.exe", "c.exe"})
            WriteBytes(m_dir + program, "MZ");
        TileList list;
        ReadModuleSlots(list, m_dir);
        QCOMPARE(list.view.Count, 3);
        // Its icon could not be taken: no command for this run.
        list.DisableLaunch(2);
        // Moves slot 2 to slot 3, so B now sits last with its empty command.
        list.Rotate(2, 3);
        QCOMPARE(list[3].name, QStringLiteral("B"));
        QVERIFY(list[3].command.isEmpty());
        WriteModuleSlots(list, m_dir, QDateTime(QDate(2026, 1, 1), QTime(0, 0, 0)));
        // B's written section still carries the command from the file, read back without its outer
        // quotes, even though the slot's command was empty.
        const QList<ModuleEntry> back = ReadModuleList(m_dir);
        const QList<ModuleEntry> want{
            {"A", m_dir + "a.exe", ""}, {"C", m_dir + "c.exe", ""}, {"B", m_dir + "b.exe\" \"/x", ""}};
        QCOMPARE(back, want);
        // The slot itself stays unlaunchable.
        QVERIFY(list[3].command.isEmpty());
    }

    void write_backupsAfterFirstAndSecondWrite() {
        const QString ini = m_dir + "moduly.ini";
        const QByteArray original = "; original\r\n[05]\r\nModulnazev=Old\r\nModulexe=old.exe\r\n";
        WriteBytes(ini, original);
        // An odd second, so the rounding of the copies' times shows.
        SetModified(ini, QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9)));
        TileList list;
        list.view.Count = 1;
        list[1].name = "A";
        list[1].command = "a.exe";

        // On the first write, moduly.ori and moduly.old both receive the original bytes.
        WriteModuleSlots(list, m_dir, QDateTime(QDate(2026, 1, 1), QTime(10, 0, 0)));
        QCOMPARE(ReadBytes(m_dir + "moduly.ori"), original);
        QCOMPARE(ReadBytes(m_dir + "moduly.old"), original);
        // The copies carry the source's time at two-second resolution.
        const QDateTime firstStamp(QDate(2024, 5, 6), QTime(7, 8, 8));
        QCOMPARE(Modified(m_dir + "moduly.ori"), firstStamp);
        QCOMPARE(Modified(m_dir + "moduly.old"), firstStamp);

        const QByteArray firstResult = ReadBytes(ini);
        QVERIFY(firstResult.endsWith(";2026-01-01 10:00:00\r\n"));
        // A new odd time on the current list, to see which time the next moduly.old takes.
        SetModified(ini, QDateTime(QDate(2025, 2, 3), QTime(4, 5, 7)));
        list[1].name = "B";
        // On the second write, moduly.ori keeps the very first list and its time. moduly.old now
        // holds the previous result, with its time rounded from 7 to 6 seconds.
        WriteModuleSlots(list, m_dir, QDateTime(QDate(2026, 1, 1), QTime(11, 0, 0)));
        QCOMPARE(ReadBytes(m_dir + "moduly.ori"), original);
        QCOMPARE(Modified(m_dir + "moduly.ori"), firstStamp);
        QCOMPARE(ReadBytes(m_dir + "moduly.old"), firstResult);
        QCOMPARE(Modified(m_dir + "moduly.old"), QDateTime(QDate(2025, 2, 3), QTime(4, 5, 6)));
        QVERIFY(ReadBytes(ini).contains("Modulnazev=B\r\n"));
    }

    void write_withoutOldListMakesNoBackups() {
        TileList list;
        // Count is 0 and no list existed, so there is nothing to back up, and the file holds only
        // the closing time comment.
        WriteModuleSlots(list, m_dir, QDateTime(QDate(2026, 1, 1), QTime(0, 0, 0)));
        QVERIFY(!QFile::exists(m_dir + "moduly.ori"));
        QVERIFY(!QFile::exists(m_dir + "moduly.old"));
        QCOMPARE(ReadBytes(m_dir + "moduly.ini"), QByteArray(";2026-01-01 00:00:00\r\n"));
    }

    // The pure rule of a reorder, as before and after files: what the list holds afterwards.
    void reorder_keepsEverySectionAndItsLines_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QString>("after");
        QTest::newRow("program on an offline share follows its predecessor; {path}, quotes, keys kept")
            << "share-offline" << QStringList{"04", "01", "03"} << "share-offline-after";
        QTest::newRow("modules not shown before the first shown lead; other sections last")
            << "out-of-order" << QStringList{"07", "03"} << "out-of-order-after";
        QTest::newRow("a later section of the same number stays behind its module, unread")
            << "duplicate" << QStringList{"02", "01"} << "duplicate-after";
    }
    void reorder_keepsEverySectionAndItsLines() {
        QFETCH(QString, before);
        QFETCH(QStringList, shown);
        QFETCH(QString, after);
        // Only the decoded lines of the sample files are compared.
        const QStringList lines = DecodeText(ReadBytes(TestData("modules/reorder/" + before + ".ini"))).lines;
        QList<ListedModule> order;
        // Each shown module is given by its section alone, with its texts left empty.
        for (const QString& section : shown)
            order.append({section, {}});
        const QStringList written =
            ReorderedModuleListLines(lines, order, QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7)));
        QCOMPARE(written, DecodeText(ReadBytes(TestData("modules/reorder/" + after + ".ini"))).lines);
    }

    // FindModulesAgain maps each module the bar shows, given by the section it was read from and
    // its texts, to the section holding it in the current file. found lists those sections in the
    // order of the shown modules; an empty found means no result.
    void findModulesAgain_data() {
        QTest::addColumn<QString>("list");
        QTest::addColumn<QStringList>("sections");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("found");
        const QString ab =
            "[01]\nModulnazev=A\nModulexe={path}a.exe\n[02]\nModulnazev=B\nModulexe=\"{PATH}b.exe\" \"/x\"\n";
        // B's command is in quotes, with {PATH} in capitals, and still matches the stored command.
        QTest::newRow("each in its own section")
            << ab << QStringList{"02", "01"} << QStringList{"B", "A"} << QStringList{"02", "01"};
        // A and B were read from 01 and 02 but now sit in 03 and 01, so they are found by name and
        // command.
        QTest::newRow("renumbered by another bar: found by name and command")
            << "[01]\nModulnazev=B\nModulexe={path}b.exe\" \"/x\n[03]\nModulnazev=A\nModulexe={path}a.exe\n"
            << QStringList{"01", "02"} << QStringList{"A", "B"} << QStringList{"03", "01"};
        QTest::newRow("same name, other program: not the module")
            << "[01]\nModulnazev=A\nModulexe={path}z.exe\n[02]\nModulnazev=A\nModulexe={path}a.exe\n"
            << QStringList{"01"} << QStringList{"A"} << QStringList{"02"};
        // Both modules remember 02. The first takes it and the second gets the other matching
        // section, 01, since no section is used twice.
        QTest::newRow("two alike modules take two sections")
            << "[01]\nModulnazev=A\nModulexe={path}a.exe\n[02]\nModulnazev=A\nModulexe={path}a.exe\n"
            << QStringList{"02", "02"} << QStringList{"A", "A"} << QStringList{"02", "01"};
        // B is no longer in the file, so there is no result at all, not a partial one.
        QTest::newRow("removed by another program: none")
            << "[01]\nModulnazev=A\nModulexe={path}a.exe\n"
            << QStringList{"01", "02"} << QStringList{"A", "B"} << QStringList{};
        // An empty section means the module was written from its texts; it needs no file and keeps
        // the empty section.
        QTest::newRow("written from its texts: no section needed")
            << QString() << QStringList{""} << QStringList{"A"} << QStringList{""};
    }
    void findModulesAgain() {
        QFETCH(QString, list);
        QFETCH(QStringList, sections);
        QFETCH(QStringList, names);
        QFETCH(QStringList, found);
        // Commands in the form reading produces them: folder expanded and outer quotes removed.
        const QHash<QString, QString> commands{{"A", m_dir + "a.exe"}, {"B", m_dir + "b.exe\" \"/x"}};
        QList<ListedModule> shown;
        for (qsizetype i = 0; i < sections.size(); ++i)
            shown.append({sections[i], {names[i], commands.value(names[i]), QString()}});
        const auto result = FindModulesAgain(SplitLines(list), shown, m_dir);
        if (found.isEmpty()) {
            QVERIFY(!result);
            return;
        }
        QVERIFY(result);
        QStringList got;
        for (const ListedModule& m : *result)
            got << m.section;
        QCOMPARE(got, found);
    }

    // A reorder through the list file: the bar read it, then another program changed it.
    void write_keepsWhatAnotherProgramAddedSinceReading() {
        const QString ini = m_dir + "moduly.ini";
        WriteBytes(ini,
                   "[01]\r\nModulnazev=A\r\nModulexe={path}a.exe\r\n[02]\r\nModulnazev=B\r\nModulexe={path}b.exe\r\n");
        for (const char* program : {"a.exe", "b.exe"})
            WriteBytes(m_dir + program, "MZ");
        TileList list;
        ReadModuleSlots(list, m_dir);
        QCOMPARE(list.view.Count, 2);
        // Another program adds section 03 after the bar read the list.
        WriteBytes(ini,
                   "[01]\r\nModulnazev=A\r\nModulexe={path}a.exe\r\n[02]\r\nModulnazev=B\r\nModulexe={path}b.exe\r\n"
                   "[03]\r\nModulnazev=New\r\nModulexe={path}new.exe\r\n");
        // B moves to slot 1, ahead of A.
        list.Rotate(2, 1);
        WriteModuleSlots(list, m_dir, QDateTime(QDate(2026, 1, 1), QTime(0, 0, 0)));
        // New follows B, the module before it in section order.
        QCOMPARE(ReadBytes(ini),
                 QByteArray("[01]\r\nModulnazev=B\r\nModulexe={path}b.exe\r\n"
                            "[02]\r\nModulnazev=New\r\nModulexe={path}new.exe\r\n"
                            "[03]\r\nModulnazev=A\r\nModulexe={path}a.exe\r\n;2026-01-01 00:00:00\r\n"));
    }

    void write_moduleRemovedSinceReading_isReportedAndNothingWritten() {
        const QString ini = m_dir + "moduly.ini";
        WriteBytes(ini,
                   "[01]\r\nModulnazev=A\r\nModulexe={path}a.exe\r\n[02]\r\nModulnazev=B\r\nModulexe={path}b.exe\r\n");
        for (const char* program : {"a.exe", "b.exe"})
            WriteBytes(m_dir + program, "MZ");
        TileList list;
        ReadModuleSlots(list, m_dir);
        const QByteArray changed = "[01]\r\nModulnazev=A\r\nModulexe={path}a.exe\r\n";
        // B vanishes from the file after reading.
        WriteBytes(ini, changed);
        list.Rotate(2, 1);
        try {
            WriteModuleSlots(list, m_dir, QDateTime::currentDateTime());
            QFAIL("a list without one of the modules was reordered");
        } catch (const Error& error) {
            QVERIFY2(error.message().contains(QDir::toNativeSeparators(ini)), qPrintable(error.message()));
        }
        // The file keeps its changed bytes, and no moduly.old was made, so the failure comes
        // before the backups.
        QCOMPARE(ReadBytes(ini), changed);
        QVERIFY(!QFile::exists(m_dir + "moduly.old"));
    }

    // Without its backups the list is not rewritten: they are the only way back.
    void write_backupThatCannotBeWritten_stopsTheWrite_data() {
        QTest::addColumn<QString>("backup");
        QTest::addColumn<bool>("folder");
        // A read-only moduly.old cannot be replaced, and a folder named moduly.ori keeps that copy
        // from being made.
        QTest::newRow("moduly.old read-only") << "moduly.old" << false;
        QTest::newRow("moduly.ori cannot be made") << "moduly.ori" << true;
    }
    void write_backupThatCannotBeWritten_stopsTheWrite() {
        QFETCH(QString, backup);
        QFETCH(bool, folder);
        const QString ini = m_dir + "moduly.ini";
        const QByteArray original = "[01]\r\nModulnazev=A\r\nModulexe={path}a.exe\r\n";
        WriteBytes(ini, original);
        WriteBytes(m_dir + "a.exe", "MZ");
        if (folder) {
            QVERIFY(QDir(m_dir).mkdir(backup));
        } else {
            WriteBytes(m_dir + backup, "older");
            QVERIFY(QFile::setPermissions(m_dir + backup, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        }
        TileList list;
        ReadModuleSlots(list, m_dir);
        try {
            WriteModuleSlots(list, m_dir, QDateTime::currentDateTime());
            QFAIL("the list was written without its backup");
        } catch (const Error& error) {
            // The message names both the backup and the list.
            QVERIFY2(error.message().contains(QDir::toNativeSeparators(m_dir + backup)), qPrintable(error.message()));
            QVERIFY2(error.message().contains(QDir::toNativeSeparators(ini)), qPrintable(error.message()));
        }
        QCOMPARE(ReadBytes(ini), original);
        // Undone so Reset can empty the folder and later backups are not blocked.
        if (folder)
            QVERIFY(QDir(m_dir).rmdir(backup));
        else
            QVERIFY(QFile::setPermissions(m_dir + backup, QFile::ReadOwner | QFile::WriteOwner));
    }

    // Another writer holds the list's lock: the write waits, then gives up naming the file.
    void write_whileAnotherWriterHoldsTheLock_isRefused() {
        const QString ini = m_dir + "moduly.ini";
        const QByteArray original = "[01]\r\nModulnazev=A\r\nModulexe={path}a.exe\r\n";
        WriteBytes(ini, original);
        WriteBytes(m_dir + "a.exe", "MZ");
        TileList list;
        ReadModuleSlots(list, m_dir);
        // Uses the same lock file name the write takes, held here as another writer would hold it.
        QLockFile other(ini + ".lock");
        // tryLock(0) takes the lock at once or fails.
        QVERIFY(other.tryLock(0));
        try {
            WriteModuleSlots(list, m_dir, QDateTime::currentDateTime());
            QFAIL("the list was written while another writer held its lock");
        } catch (const Error& error) {
            QVERIFY2(error.message().contains(QDir::toNativeSeparators(ini)), qPrintable(error.message()));
        }
        // Nothing was written while the lock was held.
        QCOMPARE(ReadBytes(ini), original);
        other.unlock();
        // Once the lock is released the write goes through. With the order unchanged only the time
        // comment is added, and the lock file is gone afterwards.
        WriteModuleSlots(list, m_dir, QDateTime(QDate(2026, 1, 1), QTime(0, 0, 0)));
        QCOMPARE(ReadBytes(ini), original + ";2026-01-01 00:00:00\r\n");
        QVERIFY(!QFile::exists(ini + ".lock"));
    }

    void write_failureNamesFileAndKeepsOldList() {
        const QString ini = m_dir + "moduly.ini";
        const QByteArray original = "[01]\r\nModulnazev=A\r\nModulexe=a.exe\r\n";
        WriteBytes(ini, original);
        // The list is read-only: the backups can still be made, but the list cannot be replaced.
        QVERIFY(QFile::setPermissions(ini, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        TileList list;
        list.view.Count = 1;
        list[1].name = "B";
        try {
            WriteModuleSlots(list, m_dir, QDateTime::currentDateTime());
            QFAIL("a read-only list was written");
        } catch (const Error& error) {
            QVERIFY2(error.message().contains(QDir::toNativeSeparators(ini)), qPrintable(error.message()));
        }
        // Writable again, so Reset can remove it.
        QFile::setPermissions(ini, QFile::ReadOwner | QFile::WriteOwner);
        QCOMPARE(ReadBytes(ini), original);
        // The backups were made before the write failed.
        QCOMPARE(ReadBytes(m_dir + "moduly.old"), original);
    }
};

QTEST_GUILESS_MAIN(TestModuleList)
#include "tst_modulelist.moc"
