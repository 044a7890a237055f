/*
 * Puts the program's three file writers under faults and checks that the file on disk stays whole.
 * The writers are a server activation and a placement key in kovalt05.ini, and a rewritten module
 * list in moduly.ini. A full or read-only disk must keep the old bytes and raise an Error naming
 * the file. A killed writer must leave a state some complete write produces, and two concurrent
 * writers must lose nothing. Prepare copies samples from KOVALT_TEST_DATA, Write performs write
 * number k, and States gathers reachable states.
 */
#include "modules/modulelist.h"
#include "modules/tilelist.h"
#include "servers/settingsfile.h"
#include "util/error.h"
#include "util/ini.h"
#include "util/textfile.h"

#include "support/testfiles.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace kovalt;

namespace {
enum class Writer { Activation, PlacementKey, ModuleList };

QString FileOf(Writer w) {
    // Activation and PlacementKey both write kovalt05.ini; only the module list has a file of its
    // own.
    return w == Writer::ModuleList ? QStringLiteral("moduly.ini") : QStringLiteral("kovalt05.ini");
}

// Puts the writer's sample file into dir.
void Prepare(Writer w, const QString& dir) {
    const QString data = qEnvironmentVariable("KOVALT_TEST_DATA");
    const QString source = w == Writer::ModuleList   ? data + QStringLiteral("/modules/moduly.ini")
                           : w == Writer::Activation ? data + QStringLiteral("/servers/example.ini")
                                                     : data + QStringLiteral("/placement/kovalt05.ini");
    const QString target = QDir(dir).filePath(FileOf(w));
    // QFile::copy refuses to overwrite an existing file, so any earlier copy is removed first; a
    // failed copy aborts the whole run.
    QFile::remove(target);
    if (!QFile::copy(source, target)) qFatal("cannot copy %s", qPrintable(source));
    // Owner write permission is set explicitly, whatever permissions the copy carried over from
    // the sample.
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
}

// Write number k as the program makes it: an activation, a placement key, a reordered module list.
void Write(Writer w, const QString& dir, int k) {
    const QString path = QDir(dir).filePath(FileOf(w));
    switch (w) {
    case Writer::Activation: {
        QStringList lines = ReadTextFile(path).lines;
        QStringList part = ExtractServerPart(lines);
        // Odd k activates Beta and even k activates Alpha, so consecutive writes always change the
        // file.
        ActivateServerInFile(path, lines, part, k % 2 ? QStringLiteral("Beta") : QStringLiteral("Alpha"));
        break;
    }
    case Writer::PlacementKey:
        // The two values differ in length, so consecutive writes also change the file's size.
        IniFileWriteKey(path, QStringLiteral("TForm3"), QStringLiteral("Left"),
                        k % 2 ? QStringLiteral("7") : QStringLiteral("-1234567890"));
        break;
    case Writer::ModuleList: {
        // The sample's modules, found again by their sections and texts; odd writes show two of them.
        const QString programDir = QDir(dir).absolutePath() + u'/';
        const QString sections[] = {QStringLiteral("01"), QStringLiteral("03"), QStringLiteral("07")};
        const QString names[] = {QStringLiteral("Účetnictví"), QStringLiteral("Mzdy"), QStringLiteral("Sklad")};
        const QString programs[] = {QStringLiteral("ucto.exe"), QStringLiteral("mzdy.exe"),
                                    QStringLiteral("sklad.exe")};
        TileList list;
        for (int j = 1; j <= 3; ++j) {
            // Even k fills slots 1..3 with the sample entries in order, and odd k reverses them:
            // for k 1, slot 1 gets Sklad. Odd writes count only two slots.
            const int from = k % 2 ? 3 - j : j - 1;
            list[j].section = sections[from];
            list[j].name = names[from];
            list[j].command = programDir + programs[from];
        }
        list.view.Count = k % 2 ? 2 : 3;
        // A fixed time keeps each write's bytes independent of the clock.
        WriteModuleSlots(list, programDir, QDateTime(QDate(2026, 12, 11), QTime(12, 0, 0)));
        break;
    }
    }
}

// Every state the file may be in during a run of writes: the sample and each write's result.
QSet<QByteArray> States(Writer w) {
    // Four writes cover both parities of k, the cycle the killed writer's longer run repeats. The
    // set holds the sample plus each result, with duplicates merged.
    QTemporaryDir dir;
    Prepare(w, dir.path());
    const QString path = dir.filePath(FileOf(w));
    QSet<QByteArray> states{ReadBytes(path)};
    for (int k = 0; k < 4; ++k) {
        Write(w, dir.path(), k);
        states.insert(ReadBytes(path));
    }
    return states;
}

// True only when the program finishes within 30 seconds, exits normally and returns 0.
bool Run(const QStringList& args) {
    QProcess p;
    p.start(args.first(), args.mid(1));
    return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// A small tmpfs at a folder of its own, unmounted whatever the test's outcome.
class SmallDisk {
public:
    // Mounts a 256 KiB tmpfs over the folder. m_mounted records success, so the destructor
    // unmounts only what was mounted.
    explicit SmallDisk(const QString& at) : m_at(at) {
        m_mounted = Run({QStringLiteral("mount"), QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                         QStringLiteral("size=256k"), QStringLiteral("tmpfs"), at});
    }
    ~SmallDisk() {
        if (m_mounted) Run({QStringLiteral("umount"), m_at});
    }
    bool mounted() const { return m_mounted; }
    // Remounting read-only keeps the files in place and readable.
    bool makeReadOnly() {
        return Run({QStringLiteral("mount"), QStringLiteral("-o"), QStringLiteral("remount,ro"), m_at});
    }

private:
    QString m_at;
    bool m_mounted = false;
};

// Fills the rest of the file system, so the next write finds no room.
void Fill(const QString& dir) {
    const QByteArray name = QFile::encodeName(QDir(dir).filePath(QStringLiteral("filler")));
    // Raw open and write expose the first short write. 1024 blocks of 4 KiB make 4 MiB, far beyond
    // the disk, so a loop that runs to the end means the disk never filled.
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    QVERIFY(fd >= 0);
    const QByteArray block(4096, 'x');
    int i = 0;
    for (; i < 1024; ++i) {
        if (::write(fd, block.constData(), size_t(block.size())) < block.size()) break;
    }
    ::close(fd);
    QVERIFY2(i < 1024, "the small disk did not fill up");
}

void ExpectFailedWrite(Writer w, const QString& dir, const QByteArray& before) {
    const QString path = QDir(dir).filePath(FileOf(w));
    try {
        Write(w, dir, 0);
        QFAIL(qPrintable(QStringLiteral("the write was reported as done: %1 bytes now, %2 before, files %3")
                             .arg(ReadBytes(path).size())
                             .arg(before.size())
                             .arg(QDir(dir).entryList(QDir::Files).join(u' '))));
    } catch (const Error& e) {
        // The Error's message must contain the file's path in native separators.
        QVERIFY2(e.message().contains(QDir::toNativeSeparators(path)), qPrintable(e.message()));
    }
    QCOMPARE(ReadBytes(path), before);
    // No half-written temporary file is left beside it.
    for (const QString& name : QDir(dir).entryList(QDir::Files))
        QVERIFY2(!name.startsWith(FileOf(w) + u'.'), qPrintable(name));
}
} // namespace

Q_DECLARE_METATYPE(Writer)

class TestFaults : public QObject {
    Q_OBJECT
private slots:
    // All three fault tests take the same three writer rows.
    void fullDisk_keepsOldFileAndNamesIt_data() { writers(); }
    void fullDisk_keepsOldFileAndNamesIt();
    void readOnlyFolder_keepsOldFileAndNamesIt_data() { writers(); }
    void readOnlyFolder_keepsOldFileAndNamesIt();
    void killedWriter_leavesOldOrNewFileWhole_data() { writers(); }
    void killedWriter_leavesOldOrNewFileWhole();
    void concurrentWriters_loseNoWrite_data() {
        QTest::addColumn<bool>("activations");
        QTest::newRow("two writers of placement keys") << false;
        QTest::newRow("placement keys and server activations") << true;
    }
    void concurrentWriters_loseNoWrite();

private:
    void writers() {
        QTest::addColumn<Writer>("writer");
        QTest::newRow("settings file by an activation") << Writer::Activation;
        QTest::newRow("settings file by a placement key") << Writer::PlacementKey;
        QTest::newRow("module list") << Writer::ModuleList;
    }
};

// Two forked processes each make 120 read-change-write passes on one copy of the sample. The first
// writes keys A0..A119 under TForm3; the second writes B keys or alternating activations. Every
// key must then hold its number, not the default "lost" that a write overwritten from the other
// process's stale copy would leave.
void TestFaults::concurrentWriters_loseNoWrite() {
    // Forked writers under valgrind end early without a memory error; the default and asan runs
    // test the race.
    if (qEnvironmentVariableIsSet("KOVALT_UNDER_VALGRIND")) QSKIP("forked writers are not traced by valgrind");
    QFETCH(bool, activations);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("kovalt05.ini"));
    QVERIFY(QFile::copy(TestData(QStringLiteral("servers/example.ini")), path));
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    constexpr int kWrites = 120;
    // Each writer reads the file, changes it and writes it back, as the bar and kovalt05-admin do.
    const auto writer = [&](const QString& prefix, bool activate) {
        const pid_t child = fork();
        // The parent gets the child's pid back. The child leaves only through _exit, never
        // returning into the test runner, and any exception becomes exit code 1.
        if (child != 0) return child;
        try {
            for (int k = 0; k < kWrites; ++k) {
                if (activate) {
                    QStringList lines, part;
                    ActivateServerInFile(path, lines, part, k % 2 ? QStringLiteral("Beta") : QStringLiteral("Alpha"));
                } else {
                    IniFileWriteKey(path, QStringLiteral("TForm3"), prefix + QString::number(k), QString::number(k));
                }
            }
        } catch (...) {
            _exit(1);
        }
        _exit(0);
    };
    const pid_t first = writer(QStringLiteral("A"), false);
    const pid_t second = writer(QStringLiteral("B"), activations);
    QVERIFY(first > 0 && second > 0);
    for (const pid_t child : {first, second}) {
        int status = 0;
        QCOMPARE(waitpid(child, &status, 0), child);
        // Each child must have exited on its own with code 0; a signal or exit code 1 fails the
        // row.
        QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const QStringList lines = ReadTextFile(path).lines;
    for (int k = 0; k < kWrites; ++k) {
        QCOMPARE(IniReadString(lines, QStringLiteral("TForm3"), QStringLiteral("A%1").arg(k), QStringLiteral("lost")),
                 QString::number(k));
        if (!activations)
            QCOMPARE(
                IniReadString(lines, QStringLiteral("TForm3"), QStringLiteral("B%1").arg(k), QStringLiteral("lost")),
                QString::number(k));
    }
    // The last activation chose Beta.
    if (activations)
        QCOMPARE(ExtractServerPart(lines),
                 ExtractServerPart(DecodeText(ReadBytes(TestData(QStringLiteral("servers/example-beta.ini")))).lines));
    // No lock file may remain after both writers end.
    QVERIFY(!QFile::exists(path + QStringLiteral(".lock")));
}

void TestFaults::fullDisk_keepsOldFileAndNamesIt() {
    // Mounting needs root, so other users skip these tests.
    if (geteuid() != 0) QSKIP("mounting the small file systems needs root");
    QFETCH(Writer, writer);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // SmallDisk is built after QTemporaryDir, so it is destroyed first and the tmpfs is unmounted
    // before the folder is removed.
    SmallDisk disk(dir.path());
    QVERIFY(disk.mounted());
    Prepare(writer, dir.path());
    const QByteArray before = ReadBytes(dir.filePath(FileOf(writer)));
    // The sample is copied before filling, so only the write under test lacks room.
    Fill(dir.path());
    ExpectFailedWrite(writer, dir.path(), before);
}

void TestFaults::readOnlyFolder_keepsOldFileAndNamesIt() {
    if (geteuid() != 0) QSKIP("mounting the small file systems needs root");
    QFETCH(Writer, writer);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    SmallDisk disk(dir.path());
    QVERIFY(disk.mounted());
    Prepare(writer, dir.path());
    const QByteArray before = ReadBytes(dir.filePath(FileOf(writer)));
    // The sample is placed before the remount, so the write under test is the first to meet the
    // read-only file system.
    QVERIFY(disk.makeReadOnly());
    ExpectFailedWrite(writer, dir.path(), before);
}

void TestFaults::killedWriter_leavesOldOrNewFileWhole() {
    QFETCH(Writer, writer);
    const QSet<QByteArray> states = States(writer);
    // At least three distinct states show the writes really change the file, so the membership
    // check is not trivially met.
    QVERIFY(states.size() >= 3);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(FileOf(writer));
    Prepare(writer, dir.path());
    int interrupted = 0;
    // The file is prepared once, so each round starts from whatever state the last killed writer
    // left.
    for (int round = 0; round < 40; ++round) {
        const pid_t child = fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            // The writer: writes until it is killed, bounded all the same.
            for (int k = 0; k < 100000; ++k)
                Write(writer, dir.path(), k);
            _exit(0);
        }
        // Waits a random 1 to 30 ms, so the kill lands at varying points of a write.
        usleep(useconds_t(QRandomGenerator::global()->bounded(1000, 30000)));
        kill(child, SIGKILL);
        int status = 0;
        QCOMPARE(waitpid(child, &status, 0), child);
        // A child that finished its bounded run before the kill exits normally and is not counted.
        if (WIFSIGNALED(status)) ++interrupted;
        const QByteArray now = ReadBytes(path);
        QVERIFY(!now.isEmpty());
        QVERIFY2(states.contains(now),
                 qPrintable(QStringLiteral("round %1: a mixture of %2 bytes").arg(round).arg(now.size())));
    }
    // At least one of the 40 rounds must have been cut off by the signal.
    QVERIFY(interrupted > 0);
}

QTEST_GUILESS_MAIN(TestFaults)
#include "tst_faults.moc"
