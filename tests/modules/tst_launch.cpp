/*
 * Checks how a module is started: DirectoryPart and LaunchCommandLine on fixed strings, then
 * StartModule on a copy of the ARGDUMP_EXE program placed in a folder whose name holds a space.
 * The started copy writes what it received to the file named by ARGDUMP_OUT. Record reads that
 * file back while QTRY_VERIFY_WITH_TIMEOUT polls it for up to 10 seconds. init deletes the file
 * before each test, so a poll can only succeed on that test's own process, and cleanup puts back
 * the current folder that start_relativeProgramKeepsDirectory changes.
 */
#include "modules/launch.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace kovalt;

class TestLaunch : public QObject {
    Q_OBJECT

private:
    // Holds both the program folder and the record file; QTemporaryDir deletes it when the test
    // object goes away.
    QTemporaryDir m_tmp;
    // The current folder at start. Each launch is compared against it to show StartModule leaves
    // the caller's folder alone, and cleanup restores it.
    QString m_startDir;
    // Uses native separators and ends in one. The space in the folder name means the program path
    // must be quoted to launch.
    QString m_dir;
    QString m_out;

    // Lines of the argdump record once it is complete: directory, program, arguments.
    QStringList Record() {
        QFile file(m_out);
        // A record not yet written reads as empty, so the polling checks simply try again.
        if (!file.open(QIODevice::ReadOnly)) return {};
        // SkipEmptyParts drops the empty piece after the final newline.
        return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }

private slots:
    void initTestCase() {
        QVERIFY(m_tmp.isValid());
        m_startDir = QDir::currentPath();
        m_dir = QDir::toNativeSeparators(m_tmp.path() + "/prog dir") + QDir::separator();
        QVERIFY(QDir().mkpath(m_dir));
        // If ARGDUMP_EXE is unset, the source path is empty, the copy fails and initTestCase stops
        // every test here.
        QVERIFY(QFile::copy(QString::fromLocal8Bit(qgetenv("ARGDUMP_EXE")), m_dir + "modul.exe"));
        m_out = m_tmp.path() + "/argdump.out";
        // qputenv takes the path in the local 8-bit encoding that QFile::encodeName produces.
        qputenv("ARGDUMP_OUT", QFile::encodeName(m_out));
    }
    void init() { QFile::remove(m_out); }
    // Runs even when a check inside the test failed, so a later test never starts in the program
    // folder.
    void cleanup() { QDir::setCurrent(m_startDir); }

    // The expected directory is everything up to and including the last backslash, slash or drive
    // colon; with none of them it is empty.
    void directoryPart_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("dir");
        QTest::newRow("Windows path") << "C:\\Kovalt\\mzdy.exe"
                                      << "C:\\Kovalt\\";
        QTest::newRow("drive colon only") << "D:mzdy.exe"
                                          << "D:";
        QTest::newRow("slashes") << "/opt/kovalt/mzdy.exe"
                                 << "/opt/kovalt/";
        QTest::newRow("bare name") << "mzdy.exe"
                                   << "";
        QTest::newRow("empty") << ""
                               << "";
    }
    void directoryPart() {
        QFETCH(QString, path);
        QFETCH(QString, dir);
        QCOMPARE(DirectoryPart(path), dir);
    }

    // A command holds the program path and its arguments joined by quote, space, quote, without
    // outer quotes; the line adds the first and last quote, so C:\K\a.exe" "/x y becomes
    // "C:\K\a.exe" "/x y".
    void commandLine_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("line");
        QTest::newRow("program alone") << "C:\\K\\a.exe"
                                       << "\"C:\\K\\a.exe\"";
        QTest::newRow("quoted argument") << "C:\\K\\a.exe\" \"/x y"
                                         << "\"C:\\K\\a.exe\" \"/x y\"";
        QTest::newRow("unlaunchable: two quotes") << ""
                                                  << "\"\"";
        // By Windows' rules a backslash before a closing quote escapes it: doubled, the argument
        // keeps its separator. The program name knows no escapes and is left alone.
        QTest::newRow("argument ending in a separator") << "C:\\K\\a.exe\" \"C:\\K\\"
                                                        << "\"C:\\K\\a.exe\" \"C:\\K\\\\\"";
        // Each argument that ends in a backslash has it doubled on its own, not only the last one.
        QTest::newRow("two such arguments") << "a.exe\" \"C:\\K\\\" \"D:\\"
                                            << "\"a.exe\" \"C:\\K\\\\\" \"D:\\\\\"";
        QTest::newRow("backslashes inside an argument stay") << "a.exe\" \"C:\\K\\x y"
                                                             << "\"a.exe\" \"C:\\K\\x y\"";
    }
    void commandLine() {
        QFETCH(QString, command);
        QFETCH(QString, line);
        QCOMPARE(LaunchCommandLine(command), line);
    }

    void start_runsInProgramDirWithQuotedArguments() {
        QVERIFY(StartModule(m_dir + "modul.exe\" \"first arg\" \"second"));
        QTRY_VERIFY_WITH_TIMEOUT(Record().size() >= 2, 10000);
        const QStringList record = Record();
        // Both sides go through canonicalPath, so separator style and a trailing separator do not
        // matter.
        QCOMPARE(QDir(record.value(0)).canonicalPath(), QDir(m_dir).canonicalPath());
        QCOMPARE(record.mid(2), (QStringList{"first arg", "second"}));
        // The new process gets the folder; the caller's own current folder stays.
        QCOMPARE(QDir::currentPath(), m_startDir);
    }

    // {path} ends in a separator: an argument that ends in it reaches the module whole.
    void start_argumentEndingInSeparatorArrivesWhole() {
        // Both arguments end in a separator, and m_dir also carries the space.
        QVERIFY(StartModule(m_dir + "modul.exe\" \"C:\\K\\\" \"" + m_dir));
        QTRY_VERIFY_WITH_TIMEOUT(Record().size() >= 4, 10000);
        QCOMPARE(Record().mid(2), (QStringList{"C:\\K\\", m_dir}));
    }

    void start_programAloneGetsNoArguments() {
        QVERIFY(StartModule(m_dir + "modul.exe"));
        QTRY_VERIFY_WITH_TIMEOUT(Record().size() >= 2, 10000);
        // Only the directory and program lines are present: the bare program got no argument.
        QCOMPARE(Record().size(), 2);
    }

    void start_emptyCommandFailsAndKeepsDirectory() {
        // An empty command cannot be started, and StartModule reports false.
        QVERIFY(!StartModule(QString()));
        QCOMPARE(QDir::currentPath(), m_startDir);
    }

    void start_relativeProgramKeepsDirectory() {
        // The program is now named without a folder, so DirectoryPart gives it an empty directory,
        // as the bare name row shows. The record proves the program still runs in the current
        // folder.
        QVERIFY(QDir::setCurrent(m_dir));
        QVERIFY(StartModule("modul.exe\" \"x"));
        QTRY_VERIFY_WITH_TIMEOUT(Record().size() >= 3, 10000);
        QCOMPARE(QDir(Record().value(0)).canonicalPath(), QDir(m_dir).canonicalPath());
        QCOMPARE(Record().value(2), QStringLiteral("x"));
    }
};

// Builds a QCoreApplication main, so no GUI is needed.
QTEST_GUILESS_MAIN(TestLaunch)
#include "tst_launch.moc"
