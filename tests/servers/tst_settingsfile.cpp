/*
 * Tests the server settings file: classifying single lines, cutting out the server part between
 * the LogON section line and the first line starting with "FTP", and rewriting that part so one
 * named block is active. It also covers rebuilding the file around that part and deriving the
 * server label. Most cases come in data-driven pairs, where a _data slot fills rows that the slot
 * of the same name fetches. File tests copy fixtures into a QTemporaryDir and call
 * ActivateServerInFile with the caller's line list and server part. They then compare the bytes
 * written with expected fixtures, including after a failed write and after another program changed
 * the file since it was read.
 */
#include "servers/settingsfile.h"
#include "testdata.h"
#include "util/error.h"
#include "util/ini.h"
#include "util/settingskeys.h"
#include "util/textfile.h"

#include <QtTest>

using namespace kovalt;

// Each _data slot adds the columns and rows for the slot of the same name without the suffix,
// which QTest runs once per row.
class TestSettingsFile : public QObject {
    Q_OBJECT

private slots:
    void sectionLine_eachReaderKeepsItsRule_data();
    void sectionLine_eachReaderKeepsItsRule();
    void classify_data();
    void classify();
    void serverPart_data();
    void serverPart();
    void activate_data();
    void activate();
    void label_data();
    void label();
    void connectionErrorText_namesLabel();
    void workedExample_activatesBetaByteForByte();
    void rebuild_writesAnsiWhateverEncodingRead_data();
    void rebuild_writesAnsiWhateverEncodingRead();
    void czechNames_surviveReadAndRebuild();
    void label_missingFileThrows();
    void write_failureLeavesFileAndListsWhole();
    void activateInLines_appliesToTheFileAsItIsNow_data();
    void activateInLines_appliesToTheFileAsItIsNow();
    void activateInFile_keepsWhatAnotherProgramWroteSinceReading();
    void activateInFile_serverGoneSinceReading_isReportedAndNothingWritten();
};

void TestSettingsFile::classify_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("name");

    const int empty = int(LineKind::Empty), name = int(LineKind::Name), key = int(LineKind::Key);
    const int active = int(LineKind::AddressActive), commented = int(LineKind::AddressCommented);
    // An address line has IP= at its start in any case. A single semicolon directly before it
    // makes it a commented address.
    QTest::newRow("active address") << "IP=10.0.0.1" << active << "";
    QTest::newRow("active address in lower case") << "ip=10.0.0.1" << active << "";
    QTest::newRow("commented address") << ";IP=10.0.0.1" << commented << "";
    QTest::newRow("commented address in mixed case") << ";Ip=x" << commented << "";
    // A blank before or after the mark, or a second mark, demotes an address to a plain key line.
    QTest::newRow("blank before address is a key line") << " IP=x" << key << "";
    QTest::newRow("blank after mark is a key line") << "; IP=x" << key << "";
    QTest::newRow("two marks is a key line") << ";;IP=x" << key << "";
    // A key marker counts anywhere in the line, even inside a longer word, and makes a key line
    // whether the line is commented or not.
    QTest::newRow("marker anywhere") << "xxPROPERTIES=a" << key << "";
    QTest::newRow("commented port") << ";SQLport=3306" << key << "";
    QTest::newRow("database") << "database=kovalt" << key << "";
    QTest::newRow("user marker inside a name") << ";NEWUSER=x" << key << "";
    // Any other text is a name line, with or without the mark. Only semicolons are stripped from
    // the name; blanks stay.
    QTest::newRow("canonical name line") << ";Alpha" << name << "Alpha";
    QTest::newRow("name line without mark") << "Alpha" << name << "Alpha";
    QTest::newRow("name keeps its blanks") << "; Alpha 2 ;" << name << " Alpha 2 ";
    QTest::newRow("accented name") << QStringLiteral(u";Šumperk") << name << QStringLiteral(u"Šumperk");
    QTest::newRow("dotless i is no marker") << QStringLiteral(u";ıp=1") << name << QStringLiteral(u"ıp=1");
    QTest::newRow("long s is no marker") << QStringLiteral(u"paſſword=1") << name << QStringLiteral(u"paſſword=1");
    // A line holding nothing, or only blanks, semicolons and control characters, is empty.
    QTest::newRow("nothing") << "" << empty << "";
    QTest::newRow("blanks") << "   " << empty << "";
    QTest::newRow("marks only") << ";;;" << empty << "";
    QTest::newRow("marks and control characters") << "; \t;\x01" << empty << "";
}

// Also checks that IsKeyLine holds exactly for the kinds other than Empty and Name, so both
// address kinds count as key lines. For name lines, it checks that WithoutSemicolons gives the
// name.
void TestSettingsFile::classify() {
    QFETCH(QString, line);
    QFETCH(int, kind);
    QFETCH(QString, name);
    QCOMPARE(int(ClassifyLine(line)), kind);
    QCOMPARE(IsKeyLine(line), kind != int(LineKind::Empty) && kind != int(LineKind::Name));
    if (kind == int(LineKind::Name)) QCOMPARE(WithoutSemicolons(line), name);
}

void TestSettingsFile::serverPart_data() {
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("part");

    // The part starts after the first section line and ends before the first line that starts with
    // upper-case FTP. The empty line before FTP belongs to it; the prelude and the FTP lines do
    // not.
    QTest::newRow("between section and FTP")
        << QStringList{"; prelude", "[LogON]", ";A", "IP=1", "", "FTP=h", "FTPdir=d"} << QStringList{";A", "IP=1", ""};
    QTest::newRow("section line in other case") << QStringList{"[logon]", ";A", "FTP=h"} << QStringList{";A"};
    // Here the section line must match as a whole line, ignoring case, so a trailing blank means
    // there is no part.
    QTest::newRow("blank after section line") << QStringList{"[LogON] ", ";A", "FTP=h"} << QStringList{};
    // Only FTP in capitals ends the part, so ftp=x and Ftp stay in it.
    QTest::newRow("lower-case ftp does not end it")
        << QStringList{"[LogON]", ";A", "ftp=x", "Ftp", "FTP"} << QStringList{";A", "ftp=x", "Ftp"};
    // Without an FTP line, the part runs to the end of the file.
    QTest::newRow("file ends with server part") << QStringList{"[LogON]", ";A", "IP=1"} << QStringList{";A", "IP=1"};
    QTest::newRow("update part right after section") << QStringList{"[LogON]", "FTP=h", ";A"} << QStringList{};
    QTest::newRow("no section line") << QStringList{";A", "IP=1", "FTP=h"} << QStringList{};
    // Only the first section line counts, and an FTP line before it ends nothing, so each of these
    // rows yields just ;A.
    QTest::newRow("section line in the update part starts nothing")
        << QStringList{"[LogON]", ";A", "FTP=h", "[LogON]", ";B"} << QStringList{";A"};
    QTest::newRow("FTP line in the prelude ends nothing")
        << QStringList{"FTP=p", "[LogON]", ";A", "FTP=h"} << QStringList{";A"};
}

void TestSettingsFile::serverPart() {
    QFETCH(QStringList, lines);
    QFETCH(QStringList, part);
    QCOMPARE(ExtractServerPart(lines), part);
}

// Each row: the file before, the block chosen, the file after the rewrite and rebuild, and what
// the label and the key lookups make of the file before and after.
void TestSettingsFile::activate_data() {
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<QString>("labelBefore");
    QTest::addColumn<QString>("labelAfter");
    QTest::addColumn<QString>("ipBefore");
    QTest::addColumn<int>("portBefore");
    QTest::addColumn<QString>("ipAfter");
    QTest::addColumn<int>("portAfter");

    // Choosing B comments out A's uncommented lines and turns B's lines on by dropping their
    // single mark. The empty line after A lies outside the chosen block and becomes a bare ";".
    QTest::newRow("comments the other block, empty line becomes a mark")
        << QStringList{"[LogON]", ";A", "IP=1", "SQLport=3307", "", ";B", ";IP=2", ";SQLport=3308", "FTP=h"} << "B"
        << QStringList{"[LogON]", ";A", ";IP=1", ";SQLport=3307", ";", ";B", "IP=2", "SQLport=3308", "FTP=h"} << "(A)"
        << "(B)"
        << "1" << 3307 << "2" << 3308;
    // An empty line right after the chosen block ends that block and stays empty, unlike the empty
    // line after A in the row above.
    QTest::newRow("empty line right after the chosen block ends it and stays")
        << QStringList{"[LogON]", ";A", "IP=1", ";B", ";IP=2", "", "FTP=h"} << "B"
        << QStringList{"[LogON]", ";A", ";IP=1", ";B", "IP=2", "", "FTP=h"} << "(A)"
        << "(B)"
        << "1" << 3306 << "2" << 3306;
    // A line of blanks outside the chosen block loses its blanks and becomes ";".
    QTest::newRow("blank line outside the block becomes a bare mark")
        << QStringList{"[LogON]", ";A", "IP=1", "  ", ";B", ";IP=2", "FTP=h"} << "B"
        << QStringList{"[LogON]", ";A", ";IP=1", ";", ";B", "IP=2", "FTP=h"} << "(A)"
        << "(B)"
        << "1" << 3306 << "2" << 3306;
    // The rewrite and the key lookup both find "[LOGON]" because they ignore case. The label needs
    // the exact "[LogON]" prefix, so it stays empty.
    QTest::newRow("section line in other case")
        << QStringList{"[LOGON]", ";A", "IP=1", "", ";B", ";IP=2", ";SQLport=3307", "FTP=h"} << "B"
        << QStringList{"[LOGON]", ";A", ";IP=1", ";", ";B", "IP=2", "SQLport=3307", "FTP=h"} << ""
        << ""
        << "1" << 3306 << "2" << 3307;
    // A trailing blank hides the section line from ExtractServerPart, so the part is empty and
    // nothing changes. The prefix rule still gives the label (A).
    QTest::newRow("blank after section line: nothing to rewrite")
        << QStringList{"[LogON] ", ";A", "IP=1", ";B", ";IP=2", "FTP=h"} << "B"
        << QStringList{"[LogON] ", ";A", "IP=1", ";B", ";IP=2", "FTP=h"} << "(A)"
        << "(A)"
        << "1" << 3306 << "1" << 3306;
    // The label comes from the line just before the first line after the section line that has no
    // leading semicolon. That line is stripped of semicolons, upper-cased and put in parentheses.
    // Here the first such line is FTP=h, so the label comes from ";SQLport=3310", and the lookups
    // before the rewrite see no IP.
    QTest::newRow("no uncommented line before the update part")
        << QStringList{"[LogON]", ";A", ";IP=1", ";SQLport=3310", "FTP=h"} << "A"
        << QStringList{"[LogON]", ";A", "IP=1", "SQLport=3310", "FTP=h"} << "(SQLPORT=3310)"
        << "(A)"
        << "" << 3306 << "1" << 3310;
    // The empty line counts as uncommented for the label, so the label before the rewrite comes
    // from ;IP=1 rather than from a block name.
    QTest::newRow("empty line above the active block")
        << QStringList{"[LogON]", ";A", ";IP=1", "", ";B", "IP=2", "SQLport=3307", "FTP=h"} << "A"
        << QStringList{"[LogON]", ";A", "IP=1", "", ";B", ";IP=2", ";SQLport=3307", "FTP=h"} << "(IP=1)"
        << "(A)"
        << "2" << 3307 << "1" << 3306;
    // Choosing the block that is already active leaves it as it is. Only the empty line after B,
    // outside the chosen block, becomes ";".
    QTest::newRow("already active block")
        << QStringList{"[LogON]", ";A", "IP=1", "SQLport=3307", "", ";B", ";IP=2", "", "FTP=h"} << "A"
        << QStringList{"[LogON]", ";A", "IP=1", "SQLport=3307", "", ";B", ";IP=2", ";", "FTP=h"} << "(A)"
        << "(A)"
        << "1" << 3307 << "1" << 3307;
    // The unmarked line C gives no block to activate. It gains a mark like the other lines outside
    // the chosen block, and ;IP=3 stays commented, so no IP is set.
    QTest::newRow("name line without mark turns nothing on")
        << QStringList{"[LogON]", ";A", "IP=1", "SQLport=3307", "C", ";IP=3", "FTP=h"} << "C"
        << QStringList{"[LogON]", ";A", ";IP=1", ";SQLport=3307", ";C", ";IP=3", "FTP=h"} << "(A)"
        << "(IP=3)"
        << "1" << 3307 << "" << 3306;
    // Block names compare case-sensitively, so "b" matches nothing and every block ends up
    // commented.
    QTest::newRow("name compares exactly") << QStringList{"[LogON]", ";A", "IP=1", ";B", ";IP=2", "FTP=h"} << "b"
                                           << QStringList{"[LogON]", ";A", ";IP=1", ";B", ";IP=2", "FTP=h"} << "(A)"
                                           << "(IP=2)"
                                           << "1" << 3306 << "" << 3306;
    // Both blocks named B are turned on, and the lookups then read the first of them: 2 and 3307.
    QTest::newRow("two blocks with the same name")
        << QStringList{"[LogON]", ";A", "IP=1", ";B", ";IP=2", ";SQLport=3307", ";B", ";IP=3", ";SQLport=3308", "FTP=h"}
        << "B"
        << QStringList{"[LogON]", ";A", ";IP=1", ";B", "IP=2", "SQLport=3307", ";B", "IP=3", "SQLport=3308", "FTP=h"}
        << "(A)"
        << "(B)"
        << "1" << 3306 << "2" << 3307;
    QTest::newRow("file ends with its server part") << QStringList{"[LogON]", ";A", "IP=1", ";B", ";IP=2"} << "B"
                                                    << QStringList{"[LogON]", ";A", ";IP=1", ";B", "IP=2"} << "(A)"
                                                    << "(B)"
                                                    << "1" << 3306 << "2" << 3306;
    // Without a section line there is no part, so the file stays the same and the label and
    // lookups stay at their defaults.
    QTest::newRow("file without section line stays as it is")
        << QStringList{";A", "IP=1", ";B", ";IP=2", "FTP=h"} << "B" << QStringList{";A", "IP=1", ";B", ";IP=2", "FTP=h"}
        << ""
        << ""
        << "" << 3306 << "" << 3306;
    // FTPuser=u starts the update part, so the empty line and IP=9 after it are copied unchanged.
    // IP=9 is still in the LogON section, but the lookup returns the first IP, which is 2.
    QTest::newRow("prelude, update part and later sections kept verbatim")
        << QStringList{"; top", "Key=1",     "[LogON]", ";A",   "IP=1",     ";B",
                       ";IP=2", "FTPuser=u", "",        "IP=9", "[TForm3]", "Top=5"}
        << "B" << QStringList{"; top", "Key=1",     "[LogON]", ";A",   ";IP=1",    ";B",
                              "IP=2",  "FTPuser=u", "",        "IP=9", "[TForm3]", "Top=5"}
        << "(A)"
        << "(B)"
        << "1" << 3306 << "2" << 3306;
    // The later [LogON] line inside the update part appears once in the rebuilt file.
    QTest::newRow("second section line in the update part is not copied twice")
        << QStringList{"[LogON]", ";A", "IP=1", ";B", ";IP=2", "FTP=h", "[LogON]", ";C", ";IP=3"} << "B"
        << QStringList{"[LogON]", ";A", ";IP=1", ";B", "IP=2", "FTP=h", "[LogON]", ";C", ";IP=3"} << "(A)"
        << "(B)"
        << "1" << 3306 << "2" << 3306;
}

// Checks the label and lookups on the file before the change, then rewrites the extracted part and
// rebuilds the file. Extracting from the rebuilt file must return exactly the rewritten part, so
// FileRebuild puts it where ExtractServerPart looks.
void TestSettingsFile::activate() {
    QFETCH(QStringList, before);
    QFETCH(QString, name);
    QFETCH(QStringList, after);
    QFETCH(QString, labelBefore);
    QFETCH(QString, labelAfter);
    QFETCH(QString, ipBefore);
    QFETCH(int, portBefore);
    QFETCH(QString, ipAfter);
    QFETCH(int, portAfter);

    QCOMPARE(ServerLabelFromLines(before), labelBefore);
    QCOMPARE(IniReadString(before, "LogON", "IP", ""), ipBefore);
    QCOMPARE(IniReadInt(before, "LogON", "SQLport", 3306), portBefore);

    const QStringList rewritten = ActivationRewrite(ExtractServerPart(before), name);
    const QStringList rebuilt = FileRebuild(before, rewritten);
    QCOMPARE(rebuilt, after);
    QCOMPARE(ExtractServerPart(rebuilt), rewritten);

    QCOMPARE(ServerLabelFromLines(rebuilt), labelAfter);
    QCOMPARE(IniReadString(rebuilt, "LogON", "IP", ""), ipAfter);
    QCOMPARE(IniReadInt(rebuilt, "LogON", "SQLport", 3306), portAfter);
}

void TestSettingsFile::label_data() {
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("label");

    // An uncommented line right after the section line has no name line before it, so the label is
    // "(DATA)".
    QTest::newRow("unnamed set of keys") << QStringList{"[LogON]", "IP=1", "FTP=h"} << "(DATA)";
    // The label's section test is a prefix match, so any text may follow the section name.
    QTest::newRow("text after section line") << QStringList{"[LogON]xyz", "IP=1"} << "(DATA)";
    QTest::newRow("anything may follow the section name") << QStringList{"[LogON] x", ";A", "IP=1"} << "(A)";
    QTest::newRow("first line of the update part counts") << QStringList{"[LogON]", ";A", ";IP=1", "FTP=h"} << "(IP=1)";
    QTest::newRow("nothing uncommented to the end") << QStringList{"[LogON]", ";A", ";IP=1"} << "";
    QTest::newRow("section line alone") << QStringList{"[LogON]"} << "";
    // Only the first section line is used.
    QTest::newRow("first section line wins") << QStringList{"[LogON]", ";A", "IP=1", "[LogON]", ";B", "IP=2"} << "(A)";
    // Semicolons are removed but blanks stay, and the name is upper-cased, accented letters
    // included.
    QTest::newRow("blanks inside and at the ends kept")
        << QStringList{"[LogON]", "; Alpha 2 ;", "IP=1"} << "( ALPHA 2 )";
    QTest::newRow("accented letters upper-cased")
        << QStringList{"[LogON]", QStringLiteral(u";Žďár-čtvrť"), "IP=1"} << QStringLiteral(u"(ŽĎÁR-ČTVRŤ)");
}

void TestSettingsFile::label() {
    QFETCH(QStringList, lines);
    QFETCH(QString, label);
    QCOMPARE(ServerLabelFromLines(lines), label);
}

// The label goes between the fixed words with a space on each side, so an empty label leaves two
// spaces.
void TestSettingsFile::connectionErrorText_namesLabel() {
    QCOMPARE(ConnectionErrorText("(ALPHA)"), QStringLiteral("Se serverem SQL (ALPHA) se nelze spojit!"));
    QCOMPARE(ConnectionErrorText(""), QStringLiteral("Se serverem SQL  se nelze spojit!"));
}

// ActivateServerInFile writes the file and updates lines and part in place to match what it wrote.
// The bytes must equal example-beta.ini, and the lists must equal a fresh read of the file.
void TestSettingsFile::workedExample_activatesBetaByteForByte() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = CopyServersData(dir, "example.ini");

    QCOMPARE(ServerLabel(path), QStringLiteral("(ALPHA)"));
    QCOMPARE(IniFileReadString(path, "LogON", "IP", ""), QStringLiteral("10.0.0.1"));
    QCOMPARE(IniFileReadInt(path, "LogON", "SQLport", 3306), 3306);
    QCOMPARE(IniFileReadString(path, "LogON", "User", ""), QStringLiteral(u"jiří"));

    QStringList lines = ReadTextFile(path).lines;
    QStringList part = ExtractServerPart(lines);
    QCOMPARE(part.size(), 13);
    ActivateServerInFile(path, lines, part, "Beta");

    QCOMPARE(ReadBytes(path), ServersDataBytes("example-beta.ini"));
    QCOMPARE(lines, ReadTextFile(path).lines);
    QCOMPARE(part, ExtractServerPart(lines));

    QCOMPARE(ServerLabel(path), QStringLiteral("(BETA)"));
    QCOMPARE(IniFileReadString(path, "LogON", "IP", ""), QStringLiteral("10.0.0.2"));
    QCOMPARE(IniFileReadInt(path, "LogON", "SQLport", 3306), 3307);
    QCOMPARE(IniFileReadString(path, "LogON", "User", ""), QStringLiteral(u"kůň"));
    // Reading FTPdir under "LogOn" shows that section names match regardless of case and that the
    // update keys survive the rewrite.
    QCOMPARE(IniFileReadString(path, "LogOn", "FTPdir", ""), QStringLiteral("trenix/kovalt05"));

    // The next activation works on the lists as now written.
    ActivateServerInFile(path, lines, part, "Alpha");
    // Alpha's label and port return to their values from before the first activation.
    QCOMPARE(ServerLabel(path), QStringLiteral("(ALPHA)"));
    QCOMPARE(IniFileReadInt(path, "LogON", "SQLport", 3306), 3306);
}

// All three inputs must rebuild to the same bytes as example-beta.ini. So the output is ANSI
// whatever the input encoding was, and its line ends do not follow the lone CRs of the last input.
void TestSettingsFile::rebuild_writesAnsiWhateverEncodingRead_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("encoding");
    QTest::newRow("UTF-8 with byte-order mark") << "example-utf8bom.ini" << int(TextEncoding::Utf8);
    QTest::newRow("UTF-16 LE") << "example-utf16le.ini" << int(TextEncoding::Utf16LE);
    QTest::newRow("lone CR line ends") << "example-cr.ini" << int(TextEncoding::Ansi);
}

void TestSettingsFile::rebuild_writesAnsiWhateverEncodingRead() {
    QFETCH(QString, file);
    QFETCH(int, encoding);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = CopyServersData(dir, file);

    const TextFile read = ReadTextFile(path);
    QCOMPARE(int(read.encoding), encoding);
    QCOMPARE(ServerLabel(path), QStringLiteral("(ALPHA)"));
    QStringList lines = read.lines;
    QStringList part = ExtractServerPart(lines);
    ActivateServerInFile(path, lines, part, "Beta");

    QCOMPARE(ReadBytes(path), ServersDataBytes("example-beta.ini"));
    QCOMPARE(ServerLabel(path), QStringLiteral("(BETA)"));
}

// Accented names must be decoded on reading, upper-cased in the label and matched as the chosen
// name. They must also be written back exactly as in czech-caslav.ini.
void TestSettingsFile::czechNames_surviveReadAndRebuild() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = CopyServersData(dir, "czech.ini");

    QCOMPARE(ServerLabel(path), QStringLiteral(u"(ŠUMPERK)"));
    QStringList lines = ReadTextFile(path).lines;
    QCOMPARE(lines.first(), QStringLiteral(u"; Nastavení serverů"));
    QStringList part = ExtractServerPart(lines);
    ActivateServerInFile(path, lines, part, QStringLiteral(u"Čáslav"));

    QCOMPARE(ReadBytes(path), ServersDataBytes("czech-caslav.ini"));
    QCOMPARE(ServerLabel(path), QStringLiteral(u"(ČÁSLAV)"));
    QCOMPARE(IniFileReadString(path, "LogON", "IP", ""), QStringLiteral("192.168.1.20"));
    QCOMPARE(IniFileReadString(path, "LogON", "User", ""), QStringLiteral(u"správce"));
}

// ServerLabel throws Error for a missing file, and the message names the file.
void TestSettingsFile::label_missingFileThrows() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("kovalt05.ini");
    try {
        ServerLabel(path);
        QFAIL("no error for a missing file");
    } catch (const Error& e) {
        QVERIFY2(e.message().contains("kovalt05.ini"), qPrintable(e.message()));
    }
}

// With the file read-only, the activation must throw with the file name in the message. It must
// leave the file's bytes and the caller's lines and part unchanged, and create no other file in
// the directory.
void TestSettingsFile::write_failureLeavesFileAndListsWhole() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = CopyServersData(dir, "example.ini");
    QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));

    const QStringList originalLines = ReadTextFile(path).lines;
    const QStringList originalPart = ExtractServerPart(originalLines);
    QStringList lines = originalLines;
    QStringList part = originalPart;
    try {
        ActivateServerInFile(path, lines, part, "Beta");
        QFAIL("writing a read-only file succeeded");
    } catch (const Error& e) {
        QVERIFY2(e.message().contains("example.ini"), qPrintable(e.message()));
    }
    QCOMPARE(ReadBytes(path), ServersDataBytes("example.ini"));
    QCOMPARE(lines, originalLines);
    QCOMPARE(part, originalPart);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"example.ini"});
}

// An empty after column means ActivateInLines must find no block to activate and return an empty
// result.
void TestSettingsFile::activateInLines_appliesToTheFileAsItIsNow_data() {
    QTest::addColumn<QString>("now");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("after");
    QTest::newRow("worked example") << "example.ini"
                                    << "Beta"
                                    << "example-beta.ini";
    QTest::newRow("Gama added and activated since, a placement key written") << "since-open.ini"
                                                                             << "Beta"
                                                                             << "since-open-beta.ini";
    QTest::newRow("server no longer in the file") << "since-open.ini"
                                                  << "Delta" << QString();
    // The text of a key line is not a block name, so it activates nothing.
    QTest::newRow("a name only as a key's value is no block") << "since-open.ini"
                                                              << "IP=10.0.0.3" << QString();
}

// Activates in lines decoded from the fixture. The ANSI encoding of the result must equal the
// expected fixture, and the returned server part must be what ExtractServerPart finds in the
// returned lines.
void TestSettingsFile::activateInLines_appliesToTheFileAsItIsNow() {
    QFETCH(QString, now);
    QFETCH(QString, name);
    QFETCH(QString, after);
    const QStringList lines = DecodeText(ServersDataBytes(now)).lines;
    const auto activated = ActivateInLines(lines, name);
    if (after.isEmpty()) {
        QVERIFY(!activated);
        return;
    }
    QVERIFY(activated);
    QCOMPARE(EncodeText(activated->lines, TextEncoding::Ansi), ServersDataBytes(after));
    QCOMPARE(activated->serverPart, ExtractServerPart(activated->lines));
}

// Server mode read the file; kovalt05-admin then activated another server and the bar saved its place.
void TestSettingsFile::activateInFile_keepsWhatAnotherProgramWroteSinceReading() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = CopyServersData(dir, "example.ini");
    QStringList lines = ReadTextFile(path).lines;
    QStringList part = ExtractServerPart(lines);
    // Overwrites the file after the lists were taken. The result must keep what was written since,
    // and the lists must end up matching the file as written.
    WriteBytes(path, ServersDataBytes("since-open.ini"));

    ActivateServerInFile(path, lines, part, "Beta");
    QCOMPARE(ReadBytes(path), ServersDataBytes("since-open-beta.ini"));
    QCOMPARE(lines, ReadTextFile(path).lines);
    QCOMPARE(part, ExtractServerPart(lines));
    // No lock file may remain beside the settings file.
    QVERIFY(!QFile::exists(path + ".lock"));
}

void TestSettingsFile::activateInFile_serverGoneSinceReading_isReportedAndNothingWritten() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = CopyServersData(dir, "example.ini");
    const QStringList originalLines = ReadTextFile(path).lines;
    QStringList lines = originalLines;
    QStringList part = ExtractServerPart(lines);
    const QStringList originalPart = part;
    // Another program removed Beta's block.
    QStringList without = originalLines;
    // Removes the six lines at indices 8 to 13 of the file as it was read.
    without.erase(without.begin() + 8, without.begin() + 14);
    const QByteArray changed = EncodeText(without, TextEncoding::Ansi);
    WriteBytes(path, changed);
    try {
        ActivateServerInFile(path, lines, part, "Beta");
        QFAIL("a server that is gone was activated");
    } catch (const Error& e) {
        // The message quotes the server name and gives the path with the platform's native
        // separators.
        QVERIFY2(e.message().contains("\"Beta\"") && e.message().contains(QDir::toNativeSeparators(path)),
                 qPrintable(e.message()));
    }
    // The file keeps the other program's content, and the caller's lists stay as they were.
    QCOMPARE(ReadBytes(path), changed);
    QCOMPARE(lines, originalLines);
    QCOMPARE(part, originalPart);
}

// The three readers of the file find the section line each by its own rule; the helper that
// names the rules must agree with what each reader does with a file that starts with that line.
void TestSettingsFile::sectionLine_eachReaderKeepsItsRule_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("wholeLine");
    QTest::addColumn<bool>("prefix");
    QTest::addColumn<bool>("lookup");
    // WholeLine matches the whole line ignoring case, and Prefix needs the exact text at the
    // start. Lookup also allows blanks around and inside the brackets. None of the three matches
    // another section.
    QTest::newRow("exact") << "[LogON]" << true << true << true;
    QTest::newRow("capitals") << "[LOGON]" << true << false << true;
    QTest::newRow("small letters") << "[logon]" << true << false << true;
    QTest::newRow("blank after") << "[LogON] " << false << true << true;
    QTest::newRow("text after") << "[LogON]; servers" << false << true << true;
    QTest::newRow("blanks inside") << "[ LogON ]" << false << false << true;
    QTest::newRow("blank before") << " [LogON]" << false << false << true;
    QTest::newRow("other section") << "[LogOff]" << false << false << false;
}

// Pairs each rule with its reader: WholeLine with ExtractServerPart, Prefix with
// ServerLabelFromLines, and Lookup with IniReadString. The small file has a named block and an IP,
// so each reader gives a non-empty result only if it finds the section line.
void TestSettingsFile::sectionLine_eachReaderKeepsItsRule() {
    QFETCH(QString, line);
    QFETCH(bool, wholeLine);
    QFETCH(bool, prefix);
    QFETCH(bool, lookup);
    using kovalt::LogOn::SectionLineRule;
    QCOMPARE(kovalt::LogOn::IsSectionLine(line, SectionLineRule::WholeLine), wholeLine);
    QCOMPARE(kovalt::LogOn::IsSectionLine(line, SectionLineRule::Prefix), prefix);
    QCOMPARE(kovalt::LogOn::IsSectionLine(line, SectionLineRule::Lookup), lookup);

    const QStringList file{line, QStringLiteral(";ALPHA"), QStringLiteral("IP=10.0.0.1"),
                           QStringLiteral("FTP=ftp.example")};
    QCOMPARE(!kovalt::ExtractServerPart(file).isEmpty(), wholeLine);
    QCOMPARE(!kovalt::ServerLabelFromLines(file).isEmpty(), prefix);
    QCOMPARE(kovalt::IniReadString(file, kovalt::LogOn::Section(), QStringLiteral("IP"), QString()) == "10.0.0.1",
             lookup);
}

QTEST_GUILESS_MAIN(TestSettingsFile)
#include "tst_settingsfile.moc"
