/*
 * Tests the ini helpers at two levels: functions that read or change a list of lines in memory,
 * and file functions that load, decode and rewrite a file on disk. The in-memory rows pin down the
 * parsing rules. Section and key names match regardless of case, and the first match in file order
 * wins. Commented lines and lines without = never match, blanks are trimmed, one pair of
 * surrounding quotes is removed, and values are cut to 2047 characters. The file tests use sample
 * files in four encodings, copied into a temporary folder. They check that a write changes only
 * the edited text and leaves every other byte alone.
 */
#include "util/ini.h"

#include "support/testfiles.h"

#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

using namespace kovalt;

namespace {
// Copies a sample file into dir and gives its path there.
QString CopySample(const QTemporaryDir& dir, const QString& name) {
    // qFatal stops the run if a sample cannot be copied, since every later check would fail for
    // that reason alone. The copy is then made owner read-write, whatever mode the sample had, so
    // the write tests can change it.
    const QString source = TestData(QStringLiteral("util/") + name);
    const QString target = dir.filePath(name);
    if (!QFile::copy(source, target)) qFatal("cannot copy %s", qPrintable(source));
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
    return target;
}
} // namespace

// The readString, readInt, readBool and writeKey slots work on lists of lines; the file slots work
// on files copied or created in a temporary folder.
class TestIni : public QObject {
    Q_OBJECT
private slots:
    void readString_data();
    void readString();
    void readInt_data();
    void readInt();
    void readBool_data();
    void readBool();
    void writeKey_data();
    void writeKey();
    void fileRead_readsSampleInEveryEncoding_data();
    void fileRead_readsSampleInEveryEncoding();
    void fileRead_missingFileGivesDefaults();
    void fileRead_seesChangesBetweenCalls();
    void fileWriteKey_keepsEveryOtherByte_data();
    void fileWriteKey_keepsEveryOtherByte();
    void fileWriteKey_newFileIsAnsiWithSectionFirst();
};

// Every row reads with the default DEF. readString also expects IniHasKey to be true exactly when
// the result differs from DEF. So a row giving DEF says the key is absent and every other row says
// it is present, including the rows with an empty value.
void TestIni::readString_data() {
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");
    // 3000 characters is longer than the 2047-character cut.
    const QString longValue(3000, u'x');
    QTest::newRow("section and key ignore case") << QStringList{"[logon]", "ip=1.2.3.4"} << "LogON"
                                                 << "IP"
                                                 << "1.2.3.4";
    QTest::newRow("accented section name ignores case") << QStringList{"[Jiné]", "k=1"} << "JINÉ"
                                                        << "k"
                                                        << "1";
    QTest::newRow("first match in file order") << QStringList{"[S]", "k=1", "K=2"} << "S"
                                               << "k"
                                               << "1";
    QTest::newRow("commented line never matches") << QStringList{"[S]", ";k=1", "k=2"} << "S"
                                                  << "k"
                                                  << "2";
    // A comment mark still counts after leading blanks, and with no uncommented line the key is
    // absent.
    QTest::newRow("only commented lines give the default") << QStringList{"[S]", ";k=1", " ; k=1"} << "S"
                                                           << "k"
                                                           << "DEF";
    // Spaces and tabs are trimmed on both sides of the key and of the value, but the blank between
    // v and w stays.
    QTest::newRow("blanks around key and value") << QStringList{"[S]", "  k \t=  v w \t"} << "S"
                                                 << "k"
                                                 << "v w";
    QTest::newRow("value runs from the first =") << QStringList{"[S]", "k=a=b"} << "S"
                                                 << "k"
                                                 << "a=b";
    QTest::newRow("double quotes removed, inner blanks kept") << QStringList{"[S]", "k=\"  x \""} << "S"
                                                              << "k"
                                                              << "  x ";
    QTest::newRow("single quotes removed") << QStringList{"[S]", "k='x'"} << "S"
                                           << "k"
                                           << "x";
    // Only the outermost pair goes, so the inner quotes stay in the value.
    QTest::newRow("only one pair of quotes removed") << QStringList{"[S]", "k=\"\"x\"\""} << "S"
                                                     << "k"
                                                     << "\"x\"";
    QTest::newRow("mismatched quotes stay") << QStringList{"[S]", "k=\"x'"} << "S"
                                            << "k"
                                            << "\"x'";
    QTest::newRow("a lone quote stays") << QStringList{"[S]", "k=\""} << "S"
                                        << "k"
                                        << "\"";
    QTest::newRow("quotes not around the whole value stay") << QStringList{"[S]", "k=a\"b\""} << "S"
                                                            << "k"
                                                            << "a\"b\"";
    // An empty value still counts as a present key, which sets it apart from the default.
    QTest::newRow("empty value is empty, not the default") << QStringList{"[S]", "k="} << "S"
                                                           << "k"
                                                           << "";
    QTest::newRow("blank value is empty") << QStringList{"[S]", "k=   "} << "S"
                                          << "k"
                                          << "";
    QTest::newRow("empty quoted value is empty") << QStringList{"[S]", "k=\"\""} << "S"
                                                 << "k"
                                                 << "";
    QTest::newRow("absent key gives the default") << QStringList{"[S]", "other=1"} << "S"
                                                  << "k"
                                                  << "DEF";
    QTest::newRow("key of another section") << QStringList{"[A]", "k=1", "[S]", "x=2"} << "S"
                                            << "k"
                                            << "DEF";
    // A section runs only until the next section line, so the k under [T] is not seen.
    QTest::newRow("section ends at the next section line") << QStringList{"[S]", "x=1", "[T]", "k=2"} << "S"
                                                           << "k"
                                                           << "DEF";
    QTest::newRow("missing section") << QStringList{"[A]", "k=1"} << "S"
                                     << "k"
                                     << "DEF";
    // Lines before the first section line belong to no section.
    QTest::newRow("key before any section") << QStringList{"k=1", "[S]"} << "S"
                                            << "k"
                                            << "DEF";
    // The trailing blank after the bracket is ignored, and the differing case of the name does not
    // matter.
    QTest::newRow("section line with a blank after it") << QStringList{"[LogON] ", "IP=1"} << "LogOn"
                                                        << "IP"
                                                        << "1";
    QTest::newRow("indented section line") << QStringList{"  [S]", "k=1"} << "S"
                                           << "k"
                                           << "1";
    // Text after the closing bracket does not change the section name.
    QTest::newRow("text after the closing bracket") << QStringList{"[S] ; note", "k=1"} << "S"
                                                    << "k"
                                                    << "1";
    QTest::newRow("line without = is no key") << QStringList{"[S]", "k", "k=2"} << "S"
                                              << "k"
                                              << "2";
    // Parentheses in a key name are plain characters, and all letters compare regardless of case,
    // the x included.
    QTest::newRow("key with brackets in its name") << QStringList{"[S]", "NormPos(1920x1080)=1,2,3,4"} << "S"
                                                   << "normpos(1920X1080)"
                                                   << "1,2,3,4";
    // Of the 3000 characters, the first 2047 are kept.
    QTest::newRow("value cut to 2047 characters") << QStringList{"[S]", "k=" + longValue} << "S"
                                                  << "k" << longValue.left(2047);
    // Quotes are stripped before the cut. The quoted value has 2049 characters and yields all 2047
    // inner ones. Cutting first would keep the opening quote, lose one y, and leave the now
    // unmatched quote in place.
    QTest::newRow("quotes removed before the cut") << QStringList{"[S]", "k=\"" + QString(2047, u'y') + "\""} << "S"
                                                   << "k" << QString(2047, u'y');
    QTest::newRow("empty file") << QStringList{} << "S"
                                << "k"
                                << "DEF";
}

void TestIni::readString() {
    QFETCH(QStringList, lines);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    // The same rows check both reading the value and testing for the key.
    QCOMPARE(IniReadString(lines, section, key, QStringLiteral("DEF")), expected);
    QCOMPARE(IniHasKey(lines, section, key), expected != QStringLiteral("DEF"));
}

// Every row reads with default 3306, so a row expecting 3306 marks a rejected value. A leading 0
// stays decimal, so 010 is 10. A 0x or 0X prefix switches to base 16, and the 32 hex bits are read
// as signed, so 0xFFFFFFFF gives -1. Values that do not fit in 32 bits, have stray characters,
// hold only a sign or 0x, or are empty give the default. Surrounding blanks and quotes are removed
// first, as for strings.
void TestIni::readInt_data() {
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<int>("expected");
    const auto value = [](const QString& v) { return QStringList{"[LogON]", "SQLport=" + v}; };
    QTest::newRow("decimal") << value("3307") << 3307;
    QTest::newRow("leading zeros are decimal") << value("010") << 10;
    QTest::newRow("negative") << value("-12") << -12;
    QTest::newRow("plus sign") << value("+5") << 5;
    // -2147483648 fits into an int, while the next row's 2147483648 does not.
    QTest::newRow("smallest integer") << value("-2147483648") << int(-2147483647 - 1);
    QTest::newRow("beyond 32 bits gives the default") << value("2147483648") << 3306;
    QTest::newRow("hexadecimal") << value("0x0CEB") << 3307;
    QTest::newRow("hexadecimal with capital X") << value("0X1f") << 31;
    QTest::newRow("hexadecimal filling 32 bits") << value("0xFFFFFFFF") << -1;
    QTest::newRow("hexadecimal beyond 32 bits") << value("0x100000000") << 3306;
    QTest::newRow("0x alone gives the default") << value("0x") << 3306;
    QTest::newRow("hexadecimal with a bad digit") << value("0x1G") << 3306;
    QTest::newRow("non-numeric") << value("abc") << 3306;
    QTest::newRow("digits then letters") << value("12ab") << 3306;
    QTest::newRow("blank inside") << value("1 2") << 3306;
    QTest::newRow("blanks around are trimmed") << value("  7 ") << 7;
    QTest::newRow("quoted number") << value("\"42\"") << 42;
    QTest::newRow("empty value gives the default") << value("") << 3306;
    QTest::newRow("a sign alone") << value("-") << 3306;
    QTest::newRow("absent key") << QStringList{"[LogON]", ";SQLport=1"} << 3306;
}

void TestIni::readInt() {
    QFETCH(QStringList, lines);
    QFETCH(int, expected);
    QCOMPARE(IniReadInt(lines, QStringLiteral("LogON"), QStringLiteral("SQLport"), 3306), expected);
}

// A value is true when it reads as a nonzero integer under the readInt rules and false when it
// reads as zero. The words True and False do not parse, so they give the default, as does an empty
// value. Wherever the value parses, def is set opposite to the expected result, so no such row can
// pass by falling back to the default.
void TestIni::readBool_data() {
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<bool>("def");
    QTest::addColumn<bool>("expected");
    const auto value = [](const QString& v) { return QStringList{"[LogOn]", "FTPpassive=" + v}; };
    QTest::newRow("1 is true") << value("1") << false << true;
    QTest::newRow("0 is false") << value("0") << true << false;
    QTest::newRow("any nonzero is true") << value("5") << false << true;
    QTest::newRow("negative is true") << value("-1") << false << true;
    QTest::newRow("hexadecimal zero is false") << value("0x0") << true << false;
    QTest::newRow("the word True leaves the default false") << value("True") << false << false;
    QTest::newRow("the word False leaves the default true") << value("False") << true << true;
    QTest::newRow("empty value leaves the default") << value("") << true << true;
    QTest::newRow("absent key gives the default") << QStringList{"[LogOn]"} << true << true;
}

void TestIni::readBool() {
    QFETCH(QStringList, lines);
    QFETCH(bool, def);
    QFETCH(bool, expected);
    // Section and key are asked for in a case different from the one in the lines.
    QCOMPARE(IniReadBool(lines, QStringLiteral("LOGON"), QStringLiteral("ftppassive"), def), expected);
}

// A replacement keeps everything of the first matching line up to and including its =, with
// indentation, blanks and spelling, and puts the new value right after it. A new key goes after
// the section's last non-empty line, and lines holding only blanks count as empty. A section with
// no entries gets the key right after its section line. A missing section is appended at the end,
// spelled as the caller gave it, with no blank line added before it.
void TestIni::writeKey_data() {
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("replace keeps the line's key part") << QStringList{"[TForm3]", "  Left \t= 5", "Top=1"} << "tform3"
                                                       << "LEFT"
                                                       << "7" << QStringList{"[TForm3]", "  Left \t=7", "Top=1"};
    QTest::newRow("replace only the first match") << QStringList{"[S]", "k=1", "k=2"} << "S"
                                                  << "k"
                                                  << "9" << QStringList{"[S]", "k=9", "k=2"};
    QTest::newRow("replace with an empty value") << QStringList{"[S]", "k=1"} << "S"
                                                 << "k"
                                                 << "" << QStringList{"[S]", "k="};
    // The commented line is the last non-empty line of the section, so the new key goes after it
    // and before the trailing empty line.
    QTest::newRow("commented key is not replaced") << QStringList{"[S]", ";k=1", ""} << "S"
                                                   << "k"
                                                   << "9" << QStringList{"[S]", ";k=1", "k=9", ""};
    // The blank lines before [T] stay between the new key and the next section.
    QTest::newRow("insert after the last non-empty line of the section")
        << QStringList{"[A]", "x=1", "", "[S]", "a=1", "", "b=2", "", "  ", "[T]", "c=3"} << "S"
        << "k"
        << "9" << QStringList{"[A]", "x=1", "", "[S]", "a=1", "", "b=2", "k=9", "", "  ", "[T]", "c=3"};
    QTest::newRow("insert into an empty section after its line") << QStringList{"[S]", "", "[T]"} << "S"
                                                                 << "k"
                                                                 << "9" << QStringList{"[S]", "k=9", "", "[T]"};
    QTest::newRow("insert into the last section") << QStringList{"[A]", "[S]", "a=1", ""} << "S"
                                                  << "k"
                                                  << "9" << QStringList{"[A]", "[S]", "a=1", "k=9", ""};
    QTest::newRow("key of another section is not touched") << QStringList{"[A]", "k=1"} << "S"
                                                           << "k"
                                                           << "9" << QStringList{"[A]", "k=1", "[S]", "k=9"};
    QTest::newRow("missing section goes at the end without a blank line")
        << QStringList{"[LogON]", "FTP=x"} << "TForm3"
        << "FormVersion"
        << "0" << QStringList{"[LogON]", "FTP=x", "[TForm3]", "FormVersion=0"};
    // The existing final empty line is kept and comes before the appended section.
    QTest::newRow("missing section after a final empty line") << QStringList{"a", ""} << "S"
                                                              << "k"
                                                              << "9" << QStringList{"a", "", "[S]", "k=9"};
    QTest::newRow("empty file") << QStringList{} << "S"
                                << "k"
                                << "9" << QStringList{"[S]", "k=9"};
    // The existing section line keeps its own case; only the key is added under it.
    QTest::newRow("section line in other case is kept") << QStringList{"[tform3]"} << "TForm3"
                                                        << "Flags"
                                                        << "0" << QStringList{"[tform3]", "Flags=0"};
}

// Reading the written lines back must give the new value, which ties where the writer puts a key
// to how the reader finds it.
void TestIni::writeKey() {
    QFETCH(QStringList, lines);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QStringList, expected);
    const QStringList written = IniWriteKey(lines, section, key, value);
    QCOMPARE(written, expected);
    QCOMPARE(IniReadString(written, section, key, QStringLiteral("DEF")), value);
}

// The same sample content stored in four encodings; every row must give the same results.
void TestIni::fileRead_readsSampleInEveryEncoding_data() {
    QTest::addColumn<QString>("file");
    QTest::newRow("ANSI") << "placement-ansi.ini";
    QTest::newRow("UTF-8") << "placement-utf8.ini";
    QTest::newRow("UTF-16 LE") << "placement-utf16le.ini";
    QTest::newRow("UTF-16 BE") << "placement-utf16be.ini";
}

// The sample has no FontColor in TForm3, so that read checks that an absent key gives the default.
// The last read checks that accented section names match regardless of case and that non-ASCII
// values decode in each encoding.
void TestIni::fileRead_readsSampleInEveryEncoding() {
    QFETCH(QString, file);
    QTemporaryDir dir;
    const QString path = CopySample(dir, file);
    QCOMPARE(IniFileReadString(path, "LogON", "IP", ""), QStringLiteral("10.0.0.1"));
    QCOMPARE(IniFileReadInt(path, "LogON", "SQLport", 0), 3306);
    QCOMPARE(IniFileReadString(path, "LogOn", "FTPdir", ""), QStringLiteral("trenix/kovalt05"));
    QCOMPARE(IniFileReadBool(path, "LogOn", "FTPpassive", true), true);
    QCOMPARE(IniFileReadInt(path, "TForm3", "AlphaBlendValue", 255), 200);
    QCOMPARE(IniFileReadInt(path, "TForm3", "FontColor", 16777215), 16777215);
    QCOMPARE(IniFileReadString(path, "JINÉ", "popis", ""), QStringLiteral("Účetnictví"));
}

void TestIni::fileRead_missingFileGivesDefaults() {
    QTemporaryDir dir;
    const QString path = dir.filePath("kovalt05.ini");
    QCOMPARE(IniFileReadString(path, "LogON", "Database", "kovalt"), QStringLiteral("kovalt"));
    QCOMPARE(IniFileReadInt(path, "LogON", "SQLport", 3306), 3306);
    QCOMPARE(IniFileReadBool(path, "LogOn", "FTPpassive", true), true);
    // Reading a missing file gives the defaults and never creates the file.
    QVERIFY(!QFileInfo::exists(path));
}

void TestIni::fileRead_seesChangesBetweenCalls() {
    QTemporaryDir dir;
    const QString path = dir.filePath("kovalt05.ini");
    WriteBytes(path, "[LogON]\r\nIP=1\r\n");
    QCOMPARE(IniFileReadString(path, "LogON", "IP", ""), QStringLiteral("1"));
    WriteBytes(path, "[LogON]\r\nIP=2\r\n");
    // Nothing is cached between calls, so the second read sees the rewritten content.
    QCOMPARE(IniFileReadString(path, "LogON", "IP", ""), QStringLiteral("2"));
}

// Each sample gets three edits: replacing a value, inserting a key at the end of a section, and
// appending a new section. The expected file is the original bytes with only the changed text
// swapped, encoded the same way. So every byte outside that text must come through the rewrite
// untouched.
void TestIni::fileWriteKey_keepsEveryOtherByte_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("encoding");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    // before/after: the text that changes; an empty before means the text is appended at the end.
    const QString replaceBefore = "NormPos=100,50,190,950\r\n";
    const QString replaceAfter = "NormPos=-15\r\n";
    const QString insertBefore = "AlphaBlendValue=200\r\n";
    const QString insertAfter = "AlphaBlendValue=200\r\nFontColor=255\r\n";
    for (const auto& [file, encoding] :
         {std::pair{"placement-ansi.ini", "ISO-8859-1"}, std::pair{"placement-utf8.ini", "UTF-8"},
          std::pair{"placement-utf16le.ini", "UTF-16LE"}, std::pair{"placement-utf16be.ini", "UTF-16BE"}}) {
        QTest::addRow("%s: replace the value", file) << file << encoding << "tform3"
                                                     << "normpos" << -15 << replaceBefore << replaceAfter;
        QTest::addRow("%s: insert at the end of the section", file)
            << file << encoding << "TForm3"
            << "FontColor" << 255 << insertBefore << insertAfter;
        // The expected appended text starts straight after the last original byte, with no blank
        // line before the new section.
        QTest::addRow("%s: append the section", file) << file << encoding << "Extra"
                                                      << "Count" << 1 << ""
                                                      << "[Extra]\r\nCount=1\r\n";
    }
}

void TestIni::fileWriteKey_keepsEveryOtherByte() {
    QFETCH(QString, file);
    QFETCH(QString, encoding);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(int, value);
    QFETCH(QString, before);
    QFETCH(QString, after);
    QTemporaryDir dir;
    const QString path = CopySample(dir, file);
    const QByteArray original = ReadBytes(path);
    // The changed lines hold ASCII only, so ISO-8859-1 encodes them as Windows-1250 would.
    QStringEncoder encoder(qPrintable(encoding));
    QVERIFY(encoder.isValid());
    // An empty before encodes to empty bytes, which the branch below takes to mean an append.
    const QByteArray from = encoder.encode(before);
    const QByteArray to = encoder.encode(after);
    QByteArray expected = original;
    if (from.isEmpty()) {
        expected += to;
    } else {
        // The changed text must occur exactly once, so the replace touches only the intended spot.
        QCOMPARE(original.count(from), 1);
        expected.replace(from, to);
    }
    IniFileWriteInt(path, section, key, value);
    QCOMPARE(ReadBytes(path), expected);
    // The written value must read back through the file reader as well.
    QCOMPARE(IniFileReadInt(path, section, key, 0), value);
}

// The first write creates the file with its section line first; the second adds a key to that
// section. Both lines end in CRLF. The three-character value is stored as three bytes, one per
// character, and no temporary file remains in the folder.
void TestIni::fileWriteKey_newFileIsAnsiWithSectionFirst() {
    QTemporaryDir dir;
    const QString path = dir.filePath("kovalt05.ini");
    IniFileWriteKey(path, "TForm3", "Popis", QStringLiteral("čas"));
    IniFileWriteInt(path, "TForm3", "FontColor", 255);
    QCOMPARE(ReadBytes(path), QByteArray("[TForm3]\r\nPopis=\xE8\x61s\r\nFontColor=255\r\n"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"kovalt05.ini"});
}

// Runs the tests without a GUI application object. The moc include supplies the meta-object code
// for the class declared in this .cpp file.
QTEST_GUILESS_MAIN(TestIni)
#include "tst_ini.moc"
