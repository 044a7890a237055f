/*
 * Tests the file helpers: conversion between local date-times and day-count doubles, the program
 * folder and its override, size and modification time lookup with wildcards, copying a file
 * together with a rounded time, and replacing a file's content in one step. Each test builds its
 * files in a fresh temporary folder, and SetMTime pins modification times so the time results are
 * exact. The full-disk and read-only-folder cases mount a small tmpfs through TmpfsMount. They are
 * skipped on Windows and for a non-root user. The tmpfs is unmounted by the destructor even when a
 * check fails and the test returns early.
 */
#include "util/datetime.h"
#include "util/error.h"
#include "util/fileutil.h"

#include "support/testfiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#ifndef Q_OS_WIN
#include <sys/time.h>
#include <unistd.h>
#else
#include <windows.h>
#endif

using namespace kovalt;

namespace {
// The User bits tell what this process may do, not the file's mode.
const QFileDevice::Permissions kModeBits =
    ~QFileDevice::Permissions(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser);

// Sets the modification time of a file or folder. If it cannot, qFatal stops the whole run, so no
// later time check ever compares against an unknown time. Folders take a separate branch because
// the file branch opens the path with QFile for reading and writing.
void SetMTime(const QString& path, const QDateTime& when) {
#ifndef Q_OS_WIN
    if (QFileInfo(path).isDir()) {
        // Splits milliseconds into whole seconds and microseconds; for example 1700 ms gives 1 s
        // and 700000 µs. utimes takes the access time and then the modification time, and both get
        // the same value.
        const qint64 ms = when.toMSecsSinceEpoch();
        const timeval times[2] = {{time_t(ms / 1000), suseconds_t(ms % 1000 * 1000)},
                                  {time_t(ms / 1000), suseconds_t(ms % 1000 * 1000)}};
        if (utimes(QFile::encodeName(path).constData(), times) != 0)
            qFatal("cannot set the time of %s", qPrintable(path));
        return;
    }
#else
    if (QFileInfo(path).isDir()) {
        // QFile opens no folder; Windows does with backup semantics.
        HANDLE dir = CreateFileW(reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(path).utf16()),
                                 FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        // 100 ns ticks since 1601-01-01.
        const quint64 ticks = quint64(when.toMSecsSinceEpoch() + 11644473600000LL) * 10000ULL;
        // FILETIME holds the 64-bit tick count as its low and then its high 32-bit half.
        FILETIME ft{DWORD(ticks & 0xFFFFFFFFu), DWORD(ticks >> 32)};
        // Only the last argument of SetFileTime, the write time, is set; creation and access times
        // are passed as null and stay unchanged. The handle is closed before any qFatal, in every
        // case where it was opened.
        const bool set = dir != INVALID_HANDLE_VALUE && SetFileTime(dir, nullptr, nullptr, &ft);
        if (dir != INVALID_HANDLE_VALUE) CloseHandle(dir);
        if (!set) qFatal("cannot set the time of %s", qPrintable(path));
        return;
    }
#endif
    // Opening for ReadWrite leaves the content as it is; setFileTime needs an open file.
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite) || !f.setFileTime(when, QFileDevice::FileModificationTime))
        qFatal("cannot set the time of %s", qPrintable(path));
}

// A small tmpfs mounted for one test and unmounted when the test ends, however it ends.
class TmpfsMount {
public:
    // The mount point folder must already exist; nothing is mounted until mount is called.
    explicit TmpfsMount(const QString& dir) : m_dir(dir) {}
    // Unmounts only what this object mounted. If a plain umount fails, umount -l detaches the
    // tmpfs lazily instead. Each test declares this object after its QTemporaryDir, so it is
    // destroyed first and the folder is no longer a mount point when the temporary folder is
    // removed.
    ~TmpfsMount() {
        if (m_mounted && !Run({QStringLiteral("umount"), m_dir}))
            Run({QStringLiteral("umount"), QStringLiteral("-l"), m_dir});
    }
    // The size string goes straight into the tmpfs size option, for example "1m" or "256k". The
    // result is stored so that the destructor knows whether to unmount.
    bool mount(const QString& size) {
        m_mounted = Run({QStringLiteral("mount"), QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                         QStringLiteral("size=") + size, QStringLiteral("tmpfs"), m_dir});
        return m_mounted;
    }
    // Makes the already mounted tmpfs read-only while the files written to it stay readable. It
    // only makes sense after a successful mount.
    bool remountReadOnly() {
        return Run({QStringLiteral("mount"), QStringLiteral("-o"), QStringLiteral("remount,ro"), m_dir});
    }
    // Holds the merged output of the last command run, or a start or timeout message. Each run
    // overwrites it.
    QString lastError() const { return m_error; }

private:
    // args is taken by value because takeFirst removes the program name from it. Success means the
    // program started within 10 s, finished within 20 s, and exited normally with code 0. On a
    // timeout the process is killed and waited for briefly, so no child keeps running.
    bool Run(QStringList args) {
        QProcess p;
        // Merging the channels puts error text printed on stderr into m_error as well.
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(args.takeFirst(), args);
        if (!p.waitForStarted(10000)) {
            m_error = p.errorString();
            return false;
        }
        if (!p.waitForFinished(20000)) {
            p.kill();
            p.waitForFinished(5000);
            m_error = QStringLiteral("timed out");
            return false;
        }
        m_error = QString::fromLocal8Bit(p.readAll());
        return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }
    QString m_dir;
    bool m_mounted = false;
    QString m_error;
};

// Mounts the tmpfs or leaves the test. A non-root user skips it; a failure as root fails it and
// shows the mount output. It is a macro because QSKIP and QFAIL must return from the calling test
// function. The do-while(false) makes it a single statement.
#define MOUNT_OR_SKIP(mnt, size)                                                                                       \
    do {                                                                                                               \
        if (!(mnt).mount(size)) {                                                                                      \
            if (geteuid() != 0) QSKIP("mounting a tmpfs needs root");                                                  \
            QFAIL(qPrintable(QStringLiteral("mount failed: ") + (mnt).lastError()));                                   \
        }                                                                                                              \
    } while (false)

// Fills what is left of the file system at mnt with a file "filler"; its last write stops short.
void FillDisk(const QString& mnt) {
    // If the file cannot be opened, the function just returns and the disk is not filled.
    QFile filler(mnt + QStringLiteral("/filler"));
    if (!filler.open(QIODevice::WriteOnly)) return;
    const QByteArray block(65536, 'f');
    // Writes at most 16 blocks of 64 KiB, 1 MiB in all, which is more than the 256k tmpfs holds.
    // The loop stops at the first short write or failed flush. Flushing after each block makes the
    // write error happen here rather than stay in the buffer.
    for (int i = 0; i < 16 && filler.write(block) == block.size() && filler.flush(); ++i) {
    }
}

} // namespace

// Each private slot is a Qt Test case. A slot ending in _data fills the table for the slot of the
// same name, and that slot then runs once per row.
class TestFileUtil : public QObject {
    Q_OBJECT
private slots:
    void dateTime_data();
    void dateTime();
    void fromDateTime_fractionRoundingToNextDay();
    void programDir_isTheProgramsFolderUnlessOverridden();
    void fileSizeOf_data();
    void fileSizeOf();
    void fileDateTimeOf_data();
    void fileDateTimeOf();
    void copyFileWithDate_copiesBytesAndEvenSecondTime();
    void copyFileWithDate_emptiesLongerDestination();
    void copyFileWithDate_missingSourceCreatesNothing();
    void copyFileWithDate_unwritableDestinationGivesFalse();
    void copyFileWithDate_fullDiskKeepsOldBackup();
    void copyFileWithDate_readOnlyDestinationStays();
    void writeFileAtomic_createsAndReplaces();
    void writeFileAtomic_readOnlyFileKeepsContent();
    void writeFileAtomic_readOnlyFolderKeepsOldFile();
    void writeFileAtomic_fullDiskKeepsOldFile();
};

// A value counts days from the first row, and its fraction is the part of the day: 06:00 is .25,
// 12:00 is .5 and 18:00 is .75. So the last row is 2 whole days plus .75. Before the first row the
// day part is negative, but the fraction still counts forward from midnight. One day back at 06:00
// is therefore -1.25 (day -1, plus a quarter day forward), not -0.75.
void TestFileUtil::dateTime_data() {
    QTest::addColumn<QDateTime>("local");
    QTest::addColumn<double>("value");
    QTest::newRow("the epoch") << QDateTime(QDate(1899, 12, 30), QTime(0, 0)) << 0.0;
    QTest::newRow("noon of 1 January 2000") << QDateTime(QDate(2000, 1, 1), QTime(12, 0)) << 36526.5;
    QTest::newRow("before the epoch the fraction counts forward")
        << QDateTime(QDate(1899, 12, 29), QTime(6, 0)) << -1.25;
    QTest::newRow("1 January 1900") << QDateTime(QDate(1900, 1, 1), QTime(18, 0)) << 2.75;
}

// Both directions are checked on every row, so each value must convert back to exactly the same
// local time.
void TestFileUtil::dateTime() {
    QFETCH(QDateTime, local);
    QFETCH(double, value);
    QCOMPARE(ToDateTime(local), value);
    QCOMPARE(FromDateTime(value), local);
}

void TestFileUtil::fromDateTime_fractionRoundingToNextDay() {
    QCOMPARE(FromDateTime(36526.9999999999), QDateTime(QDate(2000, 1, 2), QTime(0, 0)));
    QCOMPARE(FromDateTime(-1.9999999999), QDateTime(QDate(1899, 12, 28), QTime(0, 0)));
}

// The folder comes back in native separators with a single trailing separator. An override without
// one gets it appended, one that already ends in '/' is kept as it is, and an empty override
// restores the real program folder. The override is cleared at the end, so later tests see the
// real folder again.
void TestFileUtil::programDir_isTheProgramsFolderUnlessOverridden() {
    const QString real = QDir::toNativeSeparators(QCoreApplication::applicationDirPath()) + QDir::separator();
    QCOMPARE(ProgramDir(), real);
    SetProgramDirOverride(QStringLiteral("/tmp/x"));
    QCOMPARE(ProgramDir(), QStringLiteral("/tmp/x") + QDir::separator());
    SetProgramDirOverride(QStringLiteral("/tmp/y/"));
    QCOMPARE(ProgramDir(), QStringLiteral("/tmp/y/"));
    SetProgramDirOverride(QString());
    QCOMPARE(ProgramDir(), real);
}

// Sizes refer to the files made in fileSizeOf: a.ver has 3 bytes and b.ver has 5. A wildcard takes
// the first match by name, so *.ver gives a.ver's 3. Matching ignores case, so B*.VER finds b.ver.
// A folder, a missing name and an empty file all give 0, so a 0 alone cannot tell them apart.
void TestFileUtil::fileSizeOf_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("size");
    QTest::newRow("a file") << "b.ver" << 5;
    QTest::newRow("missing") << "none.ver" << 0;
    QTest::newRow("wildcard, first match by name") << "*.ver" << 3;
    QTest::newRow("wildcard ignores letter case") << "B*.VER" << 5;
    QTest::newRow("wildcard with ?") << "?.ver" << 3;
    QTest::newRow("wildcard without match") << "*.exe" << 0;
    QTest::newRow("directory gives 0") << "sub" << 0;
    QTest::newRow("empty file") << "empty.txt" << 0;
}

// Each row gets a fresh folder holding exactly a.ver, b.ver, empty.txt and sub, so the wildcard
// rows always see the same four entries.
void TestFileUtil::fileSizeOf() {
    QFETCH(QString, name);
    QFETCH(int, size);
    QTemporaryDir dir;
    WriteBytes(dir.filePath("a.ver"), "abc");
    WriteBytes(dir.filePath("b.ver"), "12345");
    WriteBytes(dir.filePath("empty.txt"), "");
    QVERIFY(QDir(dir.path()).mkdir("sub"));
    QCOMPARE(FileSizeOf(dir.filePath(name)), size);
}

void TestFileUtil::fileDateTimeOf_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<double>("value");
    // a.ver: 2000-01-01 12:00:01.700, b.ver: 2000-01-02 00:00:03, sub: 2000-01-03 06:00:00
    QTest::newRow("odd second is cut to the even one below") << "a.ver" << 36526.5;
    // Times are cut down to an even second. In the first row 12:00:01.700 becomes 12:00:00, which
    // is .5 of a day. Here 00:00:03 becomes 00:00:02, which adds 2/86400 to the whole day.
    QTest::newRow("second file") << "b.ver" << 36527.0 + 2.0 / 86400;
    QTest::newRow("wildcard, first match by name") << "*.ver" << 36526.5;
    // 06:00 has no odd second to cut, so the folder gives exactly a quarter day.
    QTest::newRow("directory has its time") << "sub" << 36528.25;
    QTest::newRow("missing gives 0") << "none.ver" << 0.0;
    QTest::newRow("wildcard without match gives 0") << "*.exe" << 0.0;
}

// The wildcard row returns a.ver's time because a.ver sorts before b.ver.
void TestFileUtil::fileDateTimeOf() {
    QFETCH(QString, name);
    QFETCH(double, value);
    QTemporaryDir dir;
    WriteBytes(dir.filePath("a.ver"), "abc");
    WriteBytes(dir.filePath("b.ver"), "12345");
    QVERIFY(QDir(dir.path()).mkdir("sub"));
    SetMTime(dir.filePath("a.ver"), QDateTime(QDate(2000, 1, 1), QTime(12, 0, 1, 700)));
    SetMTime(dir.filePath("b.ver"), QDateTime(QDate(2000, 1, 2), QTime(0, 0, 3)));
    SetMTime(dir.filePath("sub"), QDateTime(QDate(2000, 1, 3), QTime(6, 0)));
    QCOMPARE(FileDateTimeOf(dir.filePath(name)), value);
}

// Random bytes make any lost, reordered or altered block show up in the byte comparison.
void TestFileUtil::copyFileWithDate_copiesBytesAndEvenSecondTime() {
    QTemporaryDir dir;
    // Two full blocks and a part block.
    QByteArray data(2 * 16384 + 1000, Qt::Uninitialized);
    for (char& c : data)
        c = char(QRandomGenerator::global()->bounded(256));
    const QString source = dir.filePath("moduly.ini");
    const QString copy = dir.filePath("moduly.ori");
    WriteBytes(source, data);
    SetMTime(source, QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9, 500)));
    QVERIFY(CopyFileWithDate(source, copy));
    QCOMPARE(ReadBytes(copy), data);
    // The copy gets the source time cut down to an even second: 7:08:09.500 becomes 7:08:08.
    QCOMPARE(QFileInfo(copy).lastModified(), QDateTime(QDate(2024, 5, 6), QTime(7, 8, 8)));
    // The source must come through the copy unchanged.
    QCOMPARE(ReadBytes(source), data);
}

// The destination must be truncated. Otherwise the 5 new bytes would be followed by the rest of
// the 40000 old ones.
void TestFileUtil::copyFileWithDate_emptiesLongerDestination() {
    QTemporaryDir dir;
    WriteBytes(dir.filePath("src"), "short");
    WriteBytes(dir.filePath("dst"), QByteArray(40000, 'x'));
    QVERIFY(CopyFileWithDate(dir.filePath("src"), dir.filePath("dst")));
    QCOMPARE(ReadBytes(dir.filePath("dst")), QByteArray("short"));
}

// Neither a missing source nor a folder given as the source may leave an empty destination behind.
void TestFileUtil::copyFileWithDate_missingSourceCreatesNothing() {
    QTemporaryDir dir;
    QVERIFY(!CopyFileWithDate(dir.filePath("none"), dir.filePath("dst")));
    QVERIFY(!QFileInfo::exists(dir.filePath("dst")));
    QVERIFY(QDir(dir.path()).mkdir("folder"));
    QVERIFY(!CopyFileWithDate(dir.filePath("folder"), dir.filePath("dst")));
    QVERIFY(!QFileInfo::exists(dir.filePath("dst")));
}

void TestFileUtil::copyFileWithDate_unwritableDestinationGivesFalse() {
    QTemporaryDir dir;
    WriteBytes(dir.filePath("src"), "abc");
    // A destination whose folders do not exist gives false; no exception is expected.
    QVERIFY(!CopyFileWithDate(dir.filePath("src"), dir.filePath("no/such/folder/dst")));
}

// Runs three writes: create the file, replace it with longer text after narrowing its permissions,
// then replace it with nothing. The final folder listing includes hidden files, so it shows that
// no temporary file is left beside the target.
void TestFileUtil::writeFileAtomic_createsAndReplaces() {
    QTemporaryDir dir;
    const QString path = dir.filePath("kovalt05.ini");
    WriteFileAtomic(path, "first");
    QCOMPARE(ReadBytes(path), QByteArray("first"));
    const auto ownerOnly = QFile::ReadOwner | QFile::WriteOwner;
    QVERIFY(QFile::setPermissions(path, ownerOnly));
    WriteFileAtomic(path, "second, longer");
    QCOMPARE(ReadBytes(path), QByteArray("second, longer"));
#ifndef Q_OS_WIN
    // A file kept from others' eyes stays so. (Windows keeps that in the folder's access list,
    // which the replacement file inherits; its files have no mode bits.)
    QCOMPARE(QFile::permissions(path) & kModeBits, ownerOnly);
#endif
    // Empty content still leaves an existing, empty file.
    WriteFileAtomic(path, "");
    QCOMPARE(ReadBytes(path), QByteArray());
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"kovalt05.ini"});
}

// The write must throw an Error whose message names the path in native separators. The old
// content, the read-only mode and the lone file in the folder must all stay as they were.
void TestFileUtil::writeFileAtomic_readOnlyFileKeepsContent() {
    QTemporaryDir dir;
    const QString path = dir.filePath("kovalt05.ini");
    WriteBytes(path, "old");
    const auto readOnly = QFile::ReadOwner | QFile::ReadUser | QFile::ReadGroup | QFile::ReadOther;
    QVERIFY(QFile::setPermissions(path, readOnly));
    try {
        WriteFileAtomic(path, "new");
        QFAIL("a read-only file was written");
    } catch (const Error& e) {
        QVERIFY2(e.message().contains(QDir::toNativeSeparators(path)), qPrintable(e.message()));
    }
    QCOMPARE(ReadBytes(path), QByteArray("old"));
    QCOMPARE(QFile::permissions(path) & kModeBits, readOnly & kModeBits);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"kovalt05.ini"});
}

// The tmpfs is remounted read-only only after the file is written, so the old file exists and only
// the replacement can fail.
void TestFileUtil::writeFileAtomic_readOnlyFolderKeepsOldFile() {
#ifdef Q_OS_WIN
    QSKIP("mounts a tmpfs");
#else
    QTemporaryDir dir;
    const QString mnt = dir.filePath("mnt");
    QVERIFY(QDir(dir.path()).mkdir("mnt"));
    TmpfsMount mount(mnt);
    MOUNT_OR_SKIP(mount, QStringLiteral("1m"));
    const QString path = mnt + QStringLiteral("/kovalt05.ini");
    // CRLF line ends match what the ini files on disk hold.
    WriteBytes(path, "[LogON]\r\nIP=1\r\n");
    QVERIFY2(mount.remountReadOnly(), qPrintable(mount.lastError()));
    try {
        WriteFileAtomic(path, "[LogON]\r\nIP=2\r\n");
        QFAIL("a file on a read-only file system was written");
    } catch (const Error& e) {
        QVERIFY2(e.message().contains(path), qPrintable(e.message()));
    }
    QCOMPARE(ReadBytes(path), QByteArray("[LogON]\r\nIP=1\r\n"));
    QCOMPARE(QDir(mnt).entryList(QDir::Files | QDir::Hidden), QStringList{"kovalt05.ini"});
#endif
}

// The 256k tmpfs first takes the 20010-byte old file, then FillDisk takes the rest, so the
// 100000-byte write must fail part way through. Afterwards the old file must be whole and no
// partial temporary file may remain beside it.
void TestFileUtil::writeFileAtomic_fullDiskKeepsOldFile() {
#ifdef Q_OS_WIN
    QSKIP("mounts a tmpfs");
#else
    QTemporaryDir dir;
    const QString mnt = dir.filePath("mnt");
    QVERIFY(QDir(dir.path()).mkdir("mnt"));
    TmpfsMount mount(mnt);
    MOUNT_OR_SKIP(mount, QStringLiteral("256k"));
    const QString path = mnt + QStringLiteral("/moduly.ini");
    const QByteArray old = QByteArray("[Moduly]\r\n") + QByteArray(20000, 'm');
    WriteBytes(path, old);
    FillDisk(mnt);
    try {
        WriteFileAtomic(path, QByteArray(100000, 'n'));
        QFAIL("a write to a full disk was reported as done");
    } catch (const Error& e) {
        QVERIFY2(e.message().contains(path), qPrintable(e.message()));
    }
    QCOMPARE(ReadBytes(path), old);
    // The extra parentheses keep the comma inside the braced list from splitting the macro
    // arguments.
    QCOMPARE(QDir(mnt).entryList(QDir::Files | QDir::Hidden), (QStringList{"filler", "moduly.ini"}));
#endif
}

// The source lives outside the tmpfs and its 200000 bytes cannot fit on the full disk, so the copy
// fails. The existing backup must keep its old bytes.
void TestFileUtil::copyFileWithDate_fullDiskKeepsOldBackup() {
#ifdef Q_OS_WIN
    QSKIP("mounts a tmpfs");
#else
    QTemporaryDir dir;
    const QString mnt = dir.filePath("mnt");
    QVERIFY(QDir(dir.path()).mkdir("mnt"));
    TmpfsMount mount(mnt);
    MOUNT_OR_SKIP(mount, QStringLiteral("256k"));
    const QString source = dir.filePath("moduly.ini");
    const QString backup = mnt + QStringLiteral("/moduly.old");
    const QByteArray old = QByteArray("[Moduly]\r\n") + QByteArray(20000, 'o');
    WriteBytes(backup, old);
    WriteBytes(source, QByteArray(200000, 'n'));
    FillDisk(mnt);
    QVERIFY(!CopyFileWithDate(source, backup));
    QCOMPARE(ReadBytes(backup), old);
    // A first backup that cannot be written is not left behind empty.
    QVERIFY(!CopyFileWithDate(source, mnt + QStringLiteral("/moduly.ori")));
    // The listing shows that moduly.ori was not created and that no temporary file remains.
    QCOMPARE(QDir(mnt).entryList(QDir::Files | QDir::Hidden), (QStringList{"filler", "moduly.old"}));
#endif
}

// dst has no write permission while the folder stays writable. The copy must report false and
// leave dst's bytes as they were.
void TestFileUtil::copyFileWithDate_readOnlyDestinationStays() {
    QTemporaryDir dir;
    WriteBytes(dir.filePath("src"), "new");
    WriteBytes(dir.filePath("dst"), "old");
    QVERIFY(QFile::setPermissions(dir.filePath("dst"), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    QVERIFY(!CopyFileWithDate(dir.filePath("src"), dir.filePath("dst")));
    QCOMPARE(ReadBytes(dir.filePath("dst")), QByteArray("old"));
}

// Runs the tests without a GUI application object. The moc include supplies the meta-object code
// for the class declared in this .cpp file.
QTEST_GUILESS_MAIN(TestFileUtil)
#include "tst_fileutil.moc"
