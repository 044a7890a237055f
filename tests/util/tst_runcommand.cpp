/*
 * Tests how the run-command utility splits a command line, finds a program and starts it, using a
 * helper program named by KOVALT_ARGDUMP that is copied into a new temporary tree for each test.
 * init builds the prog, cwd and path folders and makes cwd current. It also points the
 * program-folder override at prog and PATH at path, and cleanup puts all three back, so every test
 * function and data row starts from the same layout. Each started copy writes its current
 * directory, its own file and its arguments, one per line, and the tests read that file back
 * through Dump. initTestCase must run first, because it records the directory and PATH that
 * cleanup restores.
 */
#include "util/fileutil.h"
#include "util/runcommand.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace kovalt;

namespace {
const char* const kOut = "argdump.out";

// The helper's path comes only from the environment; initTestCase stops the whole run when it does
// not name an executable file.
QString ArgDump() {
    return qEnvironmentVariable("KOVALT_ARGDUMP");
}

// Parent folders are made first because rows place copies in folders that init does not create,
// such as prog/sub or "prog dir".
bool CopyProgram(const QString& to) {
    QDir().mkpath(QFileInfo(to).absolutePath());
    return QFile::copy(ArgDump(), to);
}

// Quoting keeps a path with a blank, like "prog dir/argdump.exe", as one token when the command
// line is split.
QString Quoted(const QString& path) {
    return u'"' + QDir::toNativeSeparators(path) + u'"';
}

// canonicalFilePath gives an empty string for a path that does not exist, so a comparison through
// it only means something when the expected file exists.
QString Canonical(const QString& path) {
    return QFileInfo(path).canonicalFilePath();
}

// The lines argdump wrote: current directory, own file, then the arguments.
QStringList Dump(const QString& path) {
    QFile f(path);
    // An unreadable or missing file gives an empty list, so the size checks that follow fail
    // instead of indexing past the end.
    if (!f.open(QIODevice::ReadOnly)) return {};
    QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n');
    // A final newline would make split add an empty element; dropping it keeps the count equal to
    // the lines written, for example 3 for folder, program and one argument.
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}
} // namespace

class TestRunCommand : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void splitCommandLine_data();
    void splitCommandLine();
    void resolveProgram_data();
    void resolveProgram();
    void runCommand_passesArgumentsAndCallersFolder();
    void runCommand_takesProgramDirFirst();
    void runCommand_waitReturnsAfterTheEnd();
    void runCommand_missingProgramGivesFalse_data();
    void runCommand_missingProgramGivesFalse();

private:
    // Created anew in each init so every row starts with an empty tree; deleting it in cleanup
    // removes the tree.
    QTemporaryDir* m_dir = nullptr;
    // Saved once in initTestCase and restored after every test function.
    QString m_oldCwd;
    QByteArray m_oldPath;
};

void TestRunCommand::initTestCase() {
    QVERIFY2(QFileInfo(ArgDump()).isExecutable(), "KOVALT_ARGDUMP names no program");
    m_oldCwd = QDir::currentPath();
    m_oldPath = qgetenv("PATH");
}

void TestRunCommand::init() {
    m_dir = new QTemporaryDir;
    QVERIFY(m_dir->isValid());
    // mkdir fails on an existing folder, which cannot happen in the fresh temporary directory.
    for (const char* sub : {"prog", "cwd", "path"})
        QVERIFY(QDir(m_dir->path()).mkdir(sub));
    // Relative names in the rows and the helper's default output file both resolve against this
    // folder.
    QVERIFY(QDir::setCurrent(m_dir->filePath("cwd")));
    // The resolveProgram rows expect prog to be searched as the program's own folder, ahead of the
    // current folder.
    SetProgramDirOverride(m_dir->filePath("prog"));
    // PATH holds only the test folder, so a bare name cannot be found in a system folder.
    qputenv("PATH", QFile::encodeName(m_dir->filePath("path")));
    // takesProgramDirFirst sets this variable and cleanup does not clear it, so it is cleared here
    // before a later test expects output in cwd.
    qunsetenv("ARGDUMP_OUT");
}

void TestRunCommand::cleanup() {
    // The current directory is moved out of the temporary tree before the tree is deleted.
    QDir::setCurrent(m_oldCwd);
    SetProgramDirOverride(QString());
    qputenv("PATH", m_oldPath);
    delete m_dir;
    m_dir = nullptr;
}

// Program and argument tokens follow different rules. In the program token, a quote simply opens
// or closes and a backslash escapes nothing. In arguments, 2n backslashes before a quote give n
// backslashes and the quote toggles quoting, while 2n+1 give n backslashes and a literal quote.
void TestRunCommand::splitCommandLine_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("args");
    QTest::newRow("program and plain arguments") << "prog a b" << QStringList{"prog", "a", "b"};
    QTest::newRow("tabs and runs of blanks separate") << "prog\ta  \t b" << QStringList{"prog", "a", "b"};
    QTest::newRow("blanks around the line") << "  prog a  " << QStringList{"prog", "a"};
    QTest::newRow("empty line") << "" << QStringList{};
    QTest::newRow("blank line") << " \t " << QStringList{};
    QTest::newRow("quoted program with blanks")
        << "\"C:\\Program Files\\k\\modul.exe\" /x" << QStringList{"C:\\Program Files\\k\\modul.exe", "/x"};
    QTest::newRow("program quote is not escaped by a backslash") << "\"C:\\k\\\" a" << QStringList{"C:\\k\\", "a"};
    // Text right after the closing quote of the program becomes the next argument, whereas in an
    // argument it would join the quoted part.
    QTest::newRow("quoted program ends at its quote") << "\"a b\"c d" << QStringList{"a b", "c", "d"};
    QTest::newRow("unquoted program keeps backslashes and quotes")
        << "C:\\k\\a\"b c" << QStringList{"C:\\k\\a\"b", "c"};
    QTest::newRow("quoted argument with blanks") << "p \"a b\" c" << QStringList{"p", "a b", "c"};
    QTest::newRow("quotes in the middle join") << "p a\"b c\"d" << QStringList{"p", "ab cd"};
    QTest::newRow("empty quoted argument") << "p \"\" x" << QStringList{"p", "", "x"};
    // The text is a, then four backslashes and a quote: n is 2, so two backslashes remain, quoting
    // starts and b c stays in one argument until the closing quote.
    QTest::newRow("2n backslashes and a quote: n backslashes, quote toggles")
        << "p a\\\\\\\\\"b c\"" << QStringList{"p", "a\\\\b c"};
    // Three backslashes and a quote give one backslash and a literal quote, which does not start
    // quoting, so the blank still separates c.
    QTest::newRow("2n+1 backslashes and a quote: n backslashes and a quote")
        << "p a\\\\\\\"b c" << QStringList{"p", "a\\\"b", "c"};
    QTest::newRow("one backslash and a quote") << "p \\\"x\\\"" << QStringList{"p", "\"x\""};
    QTest::newRow("backslashes not before a quote are literal")
        << "p a\\\\b\\ c\\" << QStringList{"p", "a\\\\b\\", "c\\"};
    QTest::newRow("backslash before the closing quote escapes it")
        << "setup.exe /DIR=\"C:\\k\\\"" << QStringList{"setup.exe", "/DIR=C:\\k\""};
    QTest::newRow("doubled backslash before the closing quote")
        << "setup.exe /DIR=\"C:\\k\\\\\" x" << QStringList{"setup.exe", "/DIR=C:\\k\\", "x"};
    // Inside quotes, two quotes give one quote and quoting goes on, so the blank in the next row
    // stays in the argument.
    QTest::newRow("doubled quote inside quotes is a quote") << "p \"a\"\"b\"" << QStringList{"p", "a\"b"};
    QTest::newRow("doubled quote keeps the quoting") << "p \"a\"\"b c\"" << QStringList{"p", "a\"b c"};
    // Outside quotes, the pair opens and at once closes quoting, which adds nothing.
    QTest::newRow("doubled quote outside quotes is nothing") << "p a\"\"b" << QStringList{"p", "ab"};
    QTest::newRow("escaped quote inside quotes") << "p \"a\\\"b\"" << QStringList{"p", "a\"b"};
    QTest::newRow("unclosed quote runs to the end") << "p \"a b" << QStringList{"p", "a b"};
    QTest::newRow("Czech letters") << "p žluťoučký" << QStringList{"p", "žluťoučký"};
}

void TestRunCommand::splitCommandLine() {
    QFETCH(QString, line);
    QFETCH(QStringList, args);
    QCOMPARE(SplitCommandLine(line), args);
}

// expected is relative to the temporary root, and an empty value means nothing is found. The
// search order is the program folder, then the current folder, then PATH.
void TestRunCommand::resolveProgram_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    QTest::newRow("bare name from the program folder first") << "tool.exe"
                                                             << "prog/tool.exe";
    QTest::newRow("then from the current folder") << "other.exe"
                                                  << "cwd/other.exe";
    QTest::newRow("then from PATH") << "third.exe"
                                    << "path/third.exe";
    // A name without an extension is looked up with .exe added, so third finds path/third.exe.
    QTest::newRow(".exe appended to a name without extension") << "third"
                                                               << "path/third.exe";
#ifdef Q_OS_WIN
    // Windows takes the first file of the name it finds; the start then fails on it.
    QTest::newRow("a file that cannot run is still the one found") << "plain.exe"
                                                                   << "prog/plain.exe";
#else
    // prog/plain.exe is an empty file rather than a copy of the helper, so it is skipped and the
    // search goes on to PATH.
    QTest::newRow("a file that cannot run is passed over") << "plain.exe"
                                                           << "path/plain.exe";
#endif
    // prog/sub/tool.exe also exists, so this row shows that a name containing a folder is not
    // looked up in the program folder.
    QTest::newRow("a name with a folder is taken from the current folder") << "sub/tool.exe"
                                                                           << "cwd/sub/tool.exe";
    QTest::newRow("a path through .. is taken as it stands") << "../path/tool.exe"
                                                             << "path/tool.exe";
    // The @ is replaced with the temporary root in resolveProgram, because the root is only known
    // at run time.
    QTest::newRow("an absolute path") << "@/path/other.exe"
                                      << "path/other.exe";
    QTest::newRow("missing bare name") << "none.exe"
                                       << "";
    QTest::newRow("missing path") << "sub/none.exe"
                                  << "";
    // cwd/sub exists as a folder, made by the copy into cwd/sub, and there is no sub.exe, so
    // nothing is found.
    QTest::newRow("a folder is no program") << "sub"
                                            << "";
    QTest::newRow("empty name") << ""
                                << "";
}

void TestRunCommand::resolveProgram() {
    QFETCH(QString, name);
    QFETCH(QString, expected);
    const QString root = m_dir->path();
    for (const char* file : {"prog/tool.exe", "prog/sub/tool.exe", "cwd/tool.exe", "cwd/other.exe", "cwd/sub/tool.exe",
                             "path/tool.exe", "path/other.exe", "path/third.exe", "path/plain.exe"})
        QVERIFY(CopyProgram(root + u'/' + QLatin1String(file)));
    // An empty file, made without copying the helper, stands as a file of a program's name that
    // cannot run.
    QFile plain(root + QStringLiteral("/prog/plain.exe"));
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.close();
    name.replace(u'@', root);
    const QString found = ResolveProgram(name);
    // A miss is compared with a null string directly, because Canonical would also turn a wrong
    // path to a missing file into an empty string and hide the error.
    if (expected.isEmpty())
        QCOMPARE(found, QString());
    else
        QCOMPARE(Canonical(found), Canonical(root + u'/' + expected));
}

void TestRunCommand::runCommand_passesArgumentsAndCallersFolder() {
    const QString program = m_dir->filePath("prog dir/argdump.exe");
    QVERIFY(CopyProgram(program));
    // Decoded, the arguments are: a plain word, a quoted blank, an escaped quote, a quoted trail
    // followed by two backslashes (which leaves one backslash and lets the quote close), an empty
    // pair of quotes, and non-ASCII letters.
    const QString line = Quoted(program) + " plain \"with blank\" a\\\"b \"trail\\\\\" \"\" žluť";
    // The call neither hides nor waits, so the output file appears later; the next step polls for
    // up to 20 seconds.
    QVERIFY(RunCommand(line, false, false));
    const QString out = m_dir->filePath("cwd/argdump.out");
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(out), 20000);
    const QStringList dump = Dump(out);
    // Eight lines: the current folder, the program, and six arguments.
    QCOMPARE(dump.size(), 8);
    // The child starts in the caller's current folder, not in the folder of the program file.
    QCOMPARE(Canonical(dump[0]), Canonical(m_dir->filePath("cwd")));
    QCOMPARE(Canonical(dump[1]), Canonical(program));
    QCOMPARE(dump.mid(2), (QStringList{"plain", "with blank", "a\"b", "trail\\", "", QStringLiteral("žluť")}));
}

void TestRunCommand::runCommand_takesProgramDirFirst() {
    QVERIFY(CopyProgram(m_dir->filePath("prog/argdump.exe")));
    QVERIFY(CopyProgram(m_dir->filePath("cwd/argdump.exe")));
    QVERIFY(CopyProgram(m_dir->filePath("path/argdump.exe")));
    const QString out = m_dir->filePath("out.txt");
    // Output goes to the root, away from cwd; the final check that cwd/argdump.out is absent shows
    // that the child received this variable.
    qputenv("ARGDUMP_OUT", QFile::encodeName(out));
    // hidden only matters where windows are shown
    QVERIFY(RunCommand(QStringLiteral("argdump x"), true, false));
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(out), 20000);
    const QStringList dump = Dump(out);
    QCOMPARE(dump.size(), 3);
#ifdef Q_OS_WIN
    // CreateProcessW looks in the folder of the running program file (this test's, where no
    // argdump is), then in the current folder, and before PATH.
    QCOMPARE(Canonical(dump[1]), Canonical(m_dir->filePath("cwd/argdump.exe")));
#else
    // The copy in prog wins over those in cwd and path, in the same order that ResolveProgram
    // uses.
    QCOMPARE(Canonical(dump[1]), Canonical(m_dir->filePath("prog/argdump.exe")));
#endif
    QCOMPARE(dump[2], QStringLiteral("x"));
    QVERIFY(!QFileInfo::exists(m_dir->filePath("cwd/argdump.out")));
}

void TestRunCommand::runCommand_waitReturnsAfterTheEnd() {
    QVERIFY(CopyProgram(m_dir->filePath("path/argdump.exe")));
    // Waiting is requested, so the output must exist once the call returns.
    QVERIFY(RunCommand(QStringLiteral("argdump.exe waited"), false, true));
    // No retry: the program has written its file by the time RunCommand returns.
    const QStringList dump = Dump(m_dir->filePath("cwd/argdump.out"));
    QCOMPARE(dump.size(), 3);
    QCOMPARE(dump[2], QStringLiteral("waited"));
}

void TestRunCommand::runCommand_missingProgramGivesFalse_data() {
    QTest::addColumn<QString>("line");
    // argdump.exe exists in path but is only an argument here; only the first token names the
    // program, so nothing may run.
    QTest::newRow("bare name found nowhere") << "none.exe argdump.exe";
    QTest::newRow("missing path") << "\"@/prog/none.exe\"";
    QTest::newRow("a file that cannot run") << "\"@/prog/plain.exe\"";
    QTest::newRow("a folder") << "\"@/prog\"";
    QTest::newRow("empty command line") << "";
    QTest::newRow("blank command line") << "   ";
}

void TestRunCommand::runCommand_missingProgramGivesFalse() {
    QFETCH(QString, line);
    QVERIFY(CopyProgram(m_dir->filePath("path/argdump.exe")));
    QFile plain(m_dir->filePath("prog/plain.exe"));
    QVERIFY(plain.open(QIODevice::WriteOnly));
#ifdef Q_OS_WIN
    // Not a script: Wine would run a "#!" file as a Linux program, where Windows refuses it.
    plain.write("no program\n");
#else
    // The file is not given execute permission, so despite its header it cannot be started.
    plain.write("#!/bin/sh\n");
#endif
    plain.close();
    // The @ becomes the temporary root, which changes with each row.
    line.replace(u'@', m_dir->path());
    // Both the waiting and the non-waiting start must report the failure.
    QVERIFY(!RunCommand(line, false, false));
    QVERIFY(!RunCommand(line, false, true));
    // No copy of the helper ran in place of the missing program.
    QVERIFY(!QFileInfo::exists(m_dir->filePath("cwd/argdump.out")));
}

QTEST_GUILESS_MAIN(TestRunCommand)
#include "tst_runcommand.moc"
