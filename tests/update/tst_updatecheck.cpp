// The update check against a real FTP server on 127.0.0.1.

#include "updatetesthelpers.h"

#include "update/idftp.h"
#include "update/updatecheck.h"
#include "util/fileutil.h"
#include "util/textfile.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QtTest>

using namespace updatetest;

namespace {
using IniKeys = QMap<QString, QString>;
const QString kVer = QStringLiteral("setupkovalt05.ver");
const QString kExe = QStringLiteral("setupkovalt05.exe");
const QString kLocal = QStringLiteral("2026-03-14 09:26:52");

// Events a check that ends without an update and without an error leaves on the host: the bar is
// shown, then hidden twice, then the ready indicator comes last.
QStringList EndN() {
    return {QStringLiteral("progress shown"), QStringLiteral("progress hidden"), QStringLiteral("progress hidden"),
            QStringLiteral("ready")};
}
// Same ending as EndN, but the error message comes between the two hides, formatted as
// TestHost::ShowInformation joins caption and text; the check uses the information call here, not
// the warning one.
QStringList EndE() {
    return {QStringLiteral("progress shown"), QStringLiteral("progress hidden"),
            QStringLiteral("message Kovalt05: ") + kErrorText, QStringLiteral("progress hidden"),
            QStringLiteral("ready")};
}
// A hand-off ends with start and terminate instead of the ready indicator. programDir comes from
// UpdateSite::programDir, so it ends in '/', and the command line wraps it in double quotes after
// /DIR=.
QStringList EndA(const QString& programDir) {
    return {QStringLiteral("progress shown"), QStringLiteral("progress hidden"),
            QStringLiteral("message Kovalt05: ") + kHandOffText,
            QStringLiteral("start setupkovalt05.exe /DIR=\"%1\"").arg(programDir), QStringLiteral("terminate")};
}
// Expected bytes of verze.log: two CR LF-ended lines, the local version first and the remote one
// second. An empty remote leaves the second label followed directly by CR LF, as the "fewer than
// three fields" row expects.
QByteArray Report(const QString& remote) {
    return ("Verze programu: " + kLocal + "\r\nVerze internet: " + remote + "\r\n").toUtf8();
}
// The report in UTF-16 with its byte-order mark, as the version file came.
QByteArray Utf16Report(const QString& remote, bool bigEndian) {
    // Going back to a QString gives UTF-16 code units that can be split into bytes one by one.
    const QString text = QString::fromUtf8(Report(remote));
    // The byte-order mark comes first: FE FF marks big-endian and FF FE marks little-endian.
    QByteArray out = bigEndian ? QByteArray("\xFE\xFF") : QByteArray("\xFF\xFE");
    for (const QChar c : text) {
        // Each code unit is split into its high and low byte. For example 'V' (0x0056) gives hi
        // 0x00 and lo 0x56, so little-endian appends 56 00 and big-endian appends 00 56.
        const char hi = char(c.unicode() >> 8), lo = char(c.unicode() & 0xFF);
        out += bigEndian ? QByteArray{1, hi} + QByteArray{1, lo} : QByteArray{1, lo} + QByteArray{1, hi};
    }
    return out;
}
} // namespace

// Each private slot is one QtTest case. A slot ending in _data fills the table that the slot of
// the same name without the suffix reads row by row through QFETCH.
class TestUpdateCheck : public QObject {
    Q_OBJECT

private slots:
    void developerMarker_makesNoConnectionAndWritesNothing();
    void failure_showsErrorOnceThenReady_data();
    void failure_showsErrorOnceThenReady();
    void versionFile_decidesOutcomeAndReport_data();
    void versionFile_decidesOutcomeAndReport();
    void handOff_downloadsLogsStartsInstallerAndEnds_data();
    void handOff_downloadsLogsStartsInstallerAndEnds();
    void dataConnection_followsFTPpassive_data();
    void dataConnection_followsFTPpassive();
    void staleLocalFiles_deletedBeforeDownloads();
    void versionTransferDroppedHalfway_leavesNoFile();
    void installerTransferFault_givesErrorAndStartsNothing_data();
    void installerTransferFault_givesErrorAndStartsNothing();
    void stalledTransfer_givesErrorDeletesThePartAndEndsReady_data();
    void stalledTransfer_givesErrorDeletesThePartAndEndsReady();
    void progressPosition_runsOneToHundredAndRound();
    void handOff_startsTheDownloadedFileByItsFullPath();
};

// The only setup beyond a normal site with a newer version is unit3.cpp in the program directory.
// With it present, the check must end at once with no connection, no file written and no error
// shown.
void TestUpdateCheck::developerMarker_makesNoConnectionAndWritesNothing() {
    UpdateSite site;
    QVERIFY(site.prepare());
    QVERIFY(site.publishData(QStringLiteral("newer.ver")));
    FtpFixture server(site.server.path(), site.serverLog());
    QVERIFY2(server.ok(), qPrintable(server.error()));
    QVERIFY(site.writeIni(server.port()));
    QVERIFY(WriteAll(site.at(QStringLiteral("unit3.cpp")), "// unit3\n"));
    // A snapshot of the program directory, so the test can prove afterwards that no file was
    // added, removed or renamed.
    const QStringList before = site.files();

    TestHost host;
    host.dir = site.programDir();
    kovalt::IdFtp ftp;
    host.Attach(ftp);
    QCOMPARE(kovalt::RunUpdateCheck(host, ftp), kovalt::UpdateOutcome::NoUpdate);

    QCOMPARE(host.events, (QStringList{QStringLiteral("progress hidden"), QStringLiteral("ready")}));
    QCOMPARE(site.files(), before);
    // Gives a connection that might come late time to appear in the server's log before the test
    // checks that none arrived.
    QTest::qWait(100);
    QCOMPARE(server.commands(QStringLiteral("CONNECT")), QStringList());
}

// closedPort points the ini at a port whose server has already been destroyed. reachesServer says
// whether a CONNECT must then appear in the server's log.
void TestUpdateCheck::failure_showsErrorOnceThenReady_data() {
    QTest::addColumn<QStringList>("serverArgs");
    QTest::addColumn<QString>("versionData");
    QTest::addColumn<IniKeys>("ini");
    QTest::addColumn<bool>("closedPort");
    QTest::addColumn<bool>("reachesServer");

    // An empty map makes writeIni keep all its default keys.
    const QMap<QString, QString> plain;
    QTest::newRow("unreachable host") << QStringList() << "newer.ver" << plain << true << false;
    QTest::newRow("rejected login") << QStringList() << "newer.ver"
                                    << QMap<QString, QString>{{QStringLiteral("FTPpassword"), QStringLiteral("spatne")}}
                                    << false << true;
    // The port text is not numeric, so the row expects no connection to reach the server at all.
    QTest::newRow("non-numeric FTPport") << QStringList() << "newer.ver"
                                         << QMap<QString, QString>{{QStringLiteral("FTPport"), QStringLiteral("21x")}}
                                         << false << false;
    // QString("") is empty but not null, so writeIni writes "FTPport=" with no value. A null
    // QString would leave the key out entirely.
    QTest::newRow("empty FTPport") << QStringList() << "newer.ver"
                                   << QMap<QString, QString>{{QStringLiteral("FTPport"), QString("")}} << false
                                   << false;
    // The server is told to refuse CWD, so login succeeds and the check fails at the change of
    // folder.
    QTest::newRow("refused CWD") << QStringList{QStringLiteral("--refuse-cwd")} << "newer.ver" << plain << false
                                 << true;
    // A version file with only one line is a failure, not a "no update".
    QTest::newRow("version file of one line") << QStringList() << "one-line.ver" << plain << false << true;
}

void TestUpdateCheck::failure_showsErrorOnceThenReady() {
    QFETCH(QStringList, serverArgs);
    QFETCH(QString, versionData);
    QFETCH(IniKeys, ini);
    QFETCH(bool, closedPort);
    QFETCH(bool, reachesServer);

    UpdateSite site;
    QVERIFY(site.prepare());
    QVERIFY(site.publishData(versionData));
    QVERIFY(site.publish(kExe, AwkwardBytes(5000)));
    // A report from an earlier run. The test checks that a failed check leaves it byte for byte as
    // it was.
    const QByteArray oldReport = "Verze programu: old\r\nVerze internet: old\r\n";
    QVERIFY(WriteAll(site.at(QStringLiteral("verze.log")), oldReport));

    quint16 deadPort = 0;
    // For closed-port rows, a throwaway fixture is started only to obtain a port. It is destroyed
    // at the end of this block, and its port is then written into the ini.
    if (closedPort) {
        FtpFixture gone(site.server.path(), site.server.path() + QStringLiteral("/gone.log"));
        QVERIFY2(gone.ok(), qPrintable(gone.error()));
        deadPort = gone.port();
    }
    // This fixture serves every row; in closed-port rows it runs but its port is not written into
    // the ini.
    FtpFixture server(site.server.path(), site.serverLog(), serverArgs);
    QVERIFY2(server.ok(), qPrintable(server.error()));
    QVERIFY(site.writeIni(closedPort ? deadPort : server.port(), ini));

    TestHost host;
    host.dir = site.programDir();
    kovalt::IdFtp ftp;
    host.Attach(ftp);
    QCOMPARE(kovalt::RunUpdateCheck(host, ftp), kovalt::UpdateOutcome::Failed);

    QCOMPARE(host.events, EndE());
    QCOMPARE(ReadAll(site.at(QStringLiteral("verze.log"))), oldReport);
    // No failure may leave an installer in the program directory.
    QVERIFY(!QFile::exists(site.at(kExe)));
    QVERIFY(!ftp.Connected());
    // Compares whether any connection reached the server with what the row expects.
    QCOMPARE(!server.commands(QStringLiteral("CONNECT")).isEmpty(), reachesServer);
    // A rejected login must stop the check before any CWD is sent.
    if (QTest::currentDataTag() == QByteArray("rejected login"))
        QCOMPARE(server.commands(QStringLiteral("CWD")), QStringList());
    // The refused row must send exactly one CWD, naming the FTPdir from writeIni's defaults.
    if (QTest::currentDataTag() == QByteArray("refused CWD"))
        QCOMPARE(server.commands(QStringLiteral("CWD")), QStringList{QStringLiteral("CWD trenix/kovalt05")});
}

// outcome holds the letter that OutcomeCode gives: "A" expects the installer hand-off and "N"
// expects no update.
void TestUpdateCheck::versionFile_decidesOutcomeAndReport_data() {
    QTest::addColumn<QString>("versionData");
    QTest::addColumn<QStringList>("serverArgs");
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<QByteArray>("report");

    // When the remote version equals kLocal, the report repeats the local version on both lines.
    QTest::newRow("equal to the local version") << "equal.ver" << QStringList() << "N" << Report(kLocal);
    // A remote time only two seconds after kLocal is already enough for an install.
    QTest::newRow("two seconds later") << "newer.ver" << QStringList() << "A" << Report("2026-03-14 09:26:54");
    // The expected report carries just the 19-character time "2026-03-14 09:26:54", even though
    // the row's name says the file holds more than 19 characters.
    QTest::newRow("longer than 19 characters")
        << "newer-long.ver" << QStringList() << "A" << Report("2026-03-14 09:26:54");
    // With --ascii-verbatim the server sends the LF-ended file unchanged, and the result must
    // still be an install.
    QTest::newRow("LF line ends") << "newer-lf.ver" << QStringList{QStringLiteral("--ascii-verbatim")} << "A"
                                  << Report("2026-03-14 09:26:54");
    // Tabs on the first line must not be taken as the fields that carry the version, so the report
    // shows the local version twice.
    QTest::newRow("TABs on the first line") << "tabs-first.ver" << QStringList() << "N" << Report(kLocal);
    // With too few fields no remote version is found: the outcome is N and the second line of the
    // report is empty.
    QTest::newRow("fewer than three fields") << "two-fields.ver" << QStringList() << "N" << Report("");
    // The report is written in the version file's own encoding, so a UTF-8 version file gives a
    // report that starts with the UTF-8 byte-order mark.
    QTest::newRow("UTF-8 version file") << "newer-utf8.ver" << QStringList() << "A"
                                        << "\xEF\xBB\xBF" + Report("2026-03-14 09:26:54");
    // A UTF-16 version file gives a UTF-16 report with the same byte order and mark, built by
    // Utf16Report.
    QTest::newRow("UTF-16 LE with CR LF")
        << "newer-utf16le.ver" << QStringList() << "A" << Utf16Report("2026-03-14 09:26:54", false);
    QTest::newRow("UTF-16 BE with CR LF")
        << "newer-utf16be.ver" << QStringList() << "A" << Utf16Report("2026-03-14 09:26:54", true);
    // An empty version file gives N and no verze.log at all.
    QTest::newRow("empty version file") << "empty.ver" << QStringList() << "N" << QByteArray();
    // A null versionData skips publishing, so the server has no version file to send.
    QTest::newRow("no version file") << QString() << QStringList() << "N" << QByteArray();
}

void TestUpdateCheck::versionFile_decidesOutcomeAndReport() {
    QFETCH(QString, versionData);
    QFETCH(QStringList, serverArgs);
    QFETCH(QString, outcome);
    QFETCH(QByteArray, report);

    UpdateSite site;
    QVERIFY(site.prepare());
    if (!versionData.isEmpty()) QVERIFY(site.publishData(versionData));
    // 200000 awkward bytes, so any text-mode change during the transfer shows up in the byte
    // comparison further down.
    const QByteArray installer = AwkwardBytes(200000);
    QVERIFY(site.publish(kExe, installer));
    FtpFixture server(site.server.path(), site.serverLog(), serverArgs);
    QVERIFY2(server.ok(), qPrintable(server.error()));
    QVERIFY(site.writeIni(server.port()));

    TestHost host;
    host.dir = site.programDir();
    kovalt::IdFtp ftp;
    host.Attach(ftp);
    QCOMPARE(kovalt::OutcomeCode(kovalt::RunUpdateCheck(host, ftp)), outcome);

    QCOMPARE(host.events, outcome == QStringLiteral("A") ? EndA(site.programDir()) : EndN());
    QCOMPARE(ReadAll(site.at(QStringLiteral("verze.log"))), report);
    // ReadAll returns empty both for a missing file and for an empty one, so this line tells the
    // two apart: an empty expected report means the file must be absent.
    QCOMPARE(QFile::exists(site.at(QStringLiteral("verze.log"))), !report.isEmpty());
    QCOMPARE(QFile::exists(site.at(kExe)), outcome == QStringLiteral("A"));
    if (outcome == QStringLiteral("A")) QCOMPARE(ReadAll(site.at(kExe)), installer);
    // The installer is requested from the server only in install rows.
    QCOMPARE(server.commands(QStringLiteral("RETR")).contains(QStringLiteral("RETR setupkovalt05.exe")),
             outcome == QStringLiteral("A"));
    // Every row must leave the control connection closed.
    QVERIFY(!ftp.Connected());
}

// existingLog names a data file copied into updlog/kovalt05.log before the check. folderExists
// controls whether the updlog folder is created at all.
void TestUpdateCheck::handOff_downloadsLogsStartsInstallerAndEnds_data() {
    QTest::addColumn<QString>("existingLog");
    QTest::addColumn<bool>("folderExists");

    QTest::newRow("updlog missing") << QString() << false;
    QTest::newRow("updlog empty") << QString() << true;
    QTest::newRow("ANSI log keeps its lines") << "log-ansi.log" << true;
    QTest::newRow("UTF-8 log keeps its lines and encoding") << "log-utf8.log" << true;
}

void TestUpdateCheck::handOff_downloadsLogsStartsInstallerAndEnds() {
    QFETCH(QString, existingLog);
    QFETCH(bool, folderExists);

    UpdateSite site;
    QVERIFY(site.prepare());
    QVERIFY(site.publishData(QStringLiteral("newer.ver")));
    // A real program with the bytes an ASCII transfer would spoil behind it.
    const QByteArray installer = ReadAll(qEnvironmentVariable("KOVALT_ARGDUMP")) + AwkwardBytes(70000);
    // The size check only passes if KOVALT_ARGDUMP named a readable, non-empty program, because
    // the awkward bytes alone are exactly 70000.
    QVERIFY(installer.size() > 70000);
    QVERIFY(site.publish(kExe, installer));
    const QString logPath = site.at(QStringLiteral("updlog/kovalt05.log"));
    if (folderExists) QVERIFY(QDir().mkpath(site.at(QStringLiteral("updlog"))));
    if (!existingLog.isEmpty()) QVERIFY(WriteAll(logPath, ReadAll(DataFile(existingLog))));
    // ReadTextFileOrEmpty also covers the rows where the log or its folder is missing, giving
    // "before" as the baseline the new log must extend.
    const kovalt::TextFile before = kovalt::ReadTextFileOrEmpty(logPath);

    FtpFixture server(site.server.path(), site.serverLog());
    QVERIFY2(server.ok(), qPrintable(server.error()));
    QVERIFY(site.writeIni(server.port()));
    const QString dump = site.server.path() + QStringLiteral("/argdump.out");
    // The started installer writes its arguments to the path in ARGDUMP_OUT, and the test reads
    // that file later.
    qputenv("ARGDUMP_OUT", dump.toUtf8());

    // The installer is looked for beside the running program, as the bar's own start finds it.
    kovalt::SetProgramDirOverride(site.programDir());
    // The guard undoes the override and the variable on every way out of the test, including a
    // failed QVERIFY or QCOMPARE that returns early.
    auto restore = qScopeGuard([] {
        kovalt::SetProgramDirOverride(QString());
        qunsetenv("ARGDUMP_OUT");
    });
    // On Windows this makes the program directory the current one while the installer starts;
    // elsewhere it does nothing.
    const InstallerFolderCurrent current(site.programDir());
    TestHost host;
    host.dir = site.programDir();
    // With realStart set, StartInstaller also calls the base UpdateHost::StartInstaller, so a
    // process is really launched.
    host.realStart = true;
    kovalt::IdFtp ftp;
    host.Attach(ftp);
    QCOMPARE(kovalt::RunUpdateCheck(host, ftp), kovalt::UpdateOutcome::Install);

    QCOMPARE(host.events, EndA(site.programDir()));
    QCOMPARE(ReadAll(site.at(kExe)), installer);
    QCOMPARE(ReadAll(site.at(QStringLiteral("verze.log"))), Report("2026-03-14 09:26:54"));

    const kovalt::TextFile after = kovalt::ReadTextFile(logPath);
    // The log keeps its encoding, keeps every earlier line unchanged and gains exactly one line.
    QCOMPARE(after.encoding, before.encoding);
    QCOMPARE(after.lines.size(), before.lines.size() + 1);
    QCOMPARE(after.lines.mid(0, before.lines.size()), before.lines);
    // No FTPkey: the line says that no signature vouched for the installer.
    static const QRegularExpression line(
        QStringLiteral("^11\\.12\\.2026 0?9:05:07 - NOVÁ VERZE programu \\(instalátor nebyl podepsán\\)$"));
    // The line's time comes from host.now, 2026-12-11 09:05:07, which gives "11.12.2026 9:05:07".
    // The optional 0 in the pattern also accepts "09:05:07".
    QVERIFY2(line.match(after.lines.last()).hasMatch(), qPrintable(after.lines.last()));
    // The appended line ends in CR LF.
    QVERIFY(ReadAll(logPath).endsWith(")\r\n"));

    // One control connection: login, one CWD, both files in binary (the version file's line ends
    // are the text-file reader's business).
    QTRY_VERIFY_WITH_TIMEOUT(server.commands(QStringLiteral("QUIT")).size() == 1, 5000);
    // Exactly one control connection was made for both downloads.
    QCOMPARE(server.commands(QStringLiteral("CONNECT")).size(), 1);
    QCOMPARE(server.commands(QStringLiteral("CWD")), QStringList{QStringLiteral("CWD trenix/kovalt05")});
    const QStringList log = server.log();
    const qsizetype retrVer = log.indexOf(QStringLiteral("RETR setupkovalt05.ver"));
    const qsizetype retrExe = log.indexOf(QStringLiteral("RETR setupkovalt05.exe"));
    // indexOf returns -1 when the line is missing. Requiring retrVer > 0 therefore demands that
    // the version RETR is present, and the second condition that the installer RETR comes after
    // it.
    QVERIFY(retrVer > 0 && retrExe > retrVer);
    QCOMPARE(log.mid(0, retrVer).filter(QStringLiteral("TYPE ")).last(), QStringLiteral("TYPE I"));
    QCOMPARE(log.mid(0, retrExe).filter(QStringLiteral("TYPE ")).last(), QStringLiteral("TYPE I"));

    // Work events arrived, all on the main thread, and they never drove the bar above 100.
    QVERIFY(host.workCalls > 0);
    QVERIFY(!host.workOffThread);
    QVERIFY(host.maxPosition <= 100);

    // The installer ran from the program directory with the program directory as its target.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(dump), 10000);
    // The dump is split on '\n' with empty parts skipped. It must have three lines: the second
    // holds the program's path and the third the /DIR argument.
    const QStringList dumped = QString::fromUtf8(ReadAll(dump)).split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(dumped.size(), 3);
    // Both sides go through canonical form, so a link in the temporary path does not make the same
    // file compare as different.
    QCOMPARE(QDir::fromNativeSeparators(dumped[1]), QFileInfo(site.at(kExe)).canonicalFilePath());
    // The dumped argument has no quotes, while the command line expected in EndA wraps the folder
    // in them.
    QCOMPARE(dumped[2], QStringLiteral("/DIR=") + site.programDir());
}

// passive is the FTPpassive value written into the ini. A null QString leaves the key out, and
// only "0" is expected to give an active data connection.
void TestUpdateCheck::dataConnection_followsFTPpassive_data() {
    QTest::addColumn<QString>("passive");
    QTest::addColumn<bool>("active");

    QTest::newRow("0 gives active") << "0" << true;
    QTest::newRow("1 gives passive") << "1" << false;
    QTest::newRow("a word gives passive") << "False" << false;
    QTest::newRow("absent gives passive") << QString() << false;
}

void TestUpdateCheck::dataConnection_followsFTPpassive() {
    QFETCH(QString, passive);
    QFETCH(bool, active);

    UpdateSite site;
    QVERIFY(site.prepare());
    // An equal version means only the version file is downloaded, and that one data connection is
    // enough to show which mode was used.
    QVERIFY(site.publishData(QStringLiteral("equal.ver")));
    FtpFixture server(site.server.path(), site.serverLog());
    QVERIFY2(server.ok(), qPrintable(server.error()));
    QVERIFY(site.writeIni(server.port(), {{QStringLiteral("FTPpassive"), passive}}));

    TestHost host;
    host.dir = site.programDir();
    kovalt::IdFtp ftp;
    host.Attach(ftp);
    QCOMPARE(kovalt::RunUpdateCheck(host, ftp), kovalt::UpdateOutcome::NoUpdate);
    QCOMPARE(ReadAll(site.at(QStringLiteral("verze.log"))), Report(kLocal));

    // The plain and the extended command forms are both counted, so either address family
    // satisfies the check.
    const int activeCommands =
        int(server.commands(QStringLiteral("PORT")).size() + server.commands(QStringLiteral("EPRT")).size());
    const int passiveCommands =
        int(server.commands(QStringLiteral("PASV")).size() + server.commands(QStringLiteral("EPSV")).size());
    QCOMPARE(activeCommands > 0, active);
    QCOMPARE(passiveCommands > 0, !active);
}

// Stale local copies exist before the check. If the stale version file were read, the remote
// version would be 2099-01-01 00:00:00; the report must instead show the server's 09:26:54.
void TestUpdateCheck::staleLocalFiles_deletedBeforeDownloads() {
    UpdateSite site;
    QVERIFY(site.prepare());
    QVERIFY(site.publishData(QStringLiteral("newer.ver")));
    const QByteArray installer = AwkwardBytes(100000);
    QVERIFY(site.publish(kExe, installer));
    QVERIFY(WriteAll(site.at(kVer), "stale\r\nx\tx\t2099-01-01 00:00:00\r\n"));
    QVERIFY(WriteAll(site.at(kExe), "stale installer"));
    FtpFixture server(site.server.path(), site.serverLog());
    QVERIFY2(server.ok(), qPrintable(server.error()));
    QVERIFY(site.writeIni(server.port()));

    TestHost host;
    host.dir = site.programDir();
    kovalt::IdFtp ftp;
    host.Attach(ftp);
    QCOMPARE(kovalt::RunUpdateCheck(host, ftp), kovalt::UpdateOutcome::Install);
    // Lines are compared through ReadTextFile, so line ends and encoding do not affect the
    // comparison.
    QCOMPARE(kovalt::ReadTextFile(site.at(kVer)).lines,
             kovalt::ReadTextFile(DataFile(QStringLiteral("newer.ver"))).lines);
    QCOMPARE(ReadAll(site.at(kExe)), installer);
    QCOMPARE(ReadAll(site.at(QStringLiteral("verze.log"))), Report("2026-03-14 09:26:54"));
}

// A version download cut off halfway counts as "no update", not as a failure: no error is shown
// and no version file remains.
void TestUpdateCheck::versionTransferDroppedHalfway_leavesNoFile() {
    UpdateSite site;
    QVERIFY(site.prepare());
    // Large enough that the cut falls well inside the data.
    QByteArray version = ReadAll(DataFile(QStringLiteral("newer.ver")));
    // 400000 filler bytes put the server's cut well inside the file.
    version += QByteArray(400000, 'x') + "\r\n";
    QVERIFY(site.publish(kVer, version));
    QVERIFY(site.publish(kExe, AwkwardBytes(1000)));
    // A stale local copy that must also be gone once the cut transfer is over.
    QVERIFY(WriteAll(site.at(kVer), "stale\r\n"));
    FtpFixture server(site.server.path(), site.serverLog(), {QStringLiteral("--drop-retr"), kVer});
    QVERIFY2(server.ok(), qPrintable(server.error()));
    QVERIFY(site.writeIni(server.port()));
    const QStringList before = site.files();

    TestHost host;
    host.dir = site.programDir();
    kovalt::IdFtp ftp;
    host.Attach(ftp);
    QCOMPARE(kovalt::RunUpdateCheck(host, ftp), kovalt::UpdateOutcome::NoUpdate);

    QCOMPARE(host.events, EndN());
    QVERIFY(!QFile::exists(site.at(kVer)));
    // The only change allowed in the program directory is the loss of the stale version file; no
    // report is written.
    QStringList expected = before;
    expected.removeOne(kVer);
    QCOMPARE(site.files(), expected);
    // After the version transfer fails, the installer is never requested.
    QCOMPARE(server.commands(QStringLiteral("RETR")), QStringList{QStringLiteral("RETR setupkovalt05.ver")});
}

// Four faults in the installer transfer: a cut, a file one byte short, and a SIZE answer one byte
// above or one byte below the real size.
void TestUpdateCheck::installerTransferFault_givesErrorAndStartsNothing_data() {
    QTest::addColumn<QStringList>("serverArgs");

    QTest::newRow("dropped half-way") << QStringList{QStringLiteral("--drop-retr"), kExe};
    QTest::newRow("one byte short") << QStringList{QStringLiteral("--truncate-retr"), kExe};
    QTest::newRow("SIZE answer larger") << QStringList{QStringLiteral("--size-delta"), QStringLiteral("1"),
                                                       QStringLiteral("--size-delta-file"), kExe};
    QTest::newRow("SIZE answer smaller") << QStringList{QStringLiteral("--size-delta"), QStringLiteral("-1"),
                                                        QStringLiteral("--size-delta-file"), kExe};
}

void TestUpdateCheck::installerTransferFault_givesErrorAndStartsNothing() {
    QFETCH(QStringList, serverArgs);

    UpdateSite site;
    QVERIFY(site.prepare());
    QVERIFY(site.publishData(QStringLiteral("newer.ver")));
    QVERIFY(site.publish(kExe, AwkwardBytes(600000)));
    FtpFixture server(site.server.path(), site.serverLog(), serverArgs);
    QVERIFY2(server.ok(), qPrintable(server.error()));
    QVERIFY(site.writeIni(server.port()));

    TestHost host;
    host.dir = site.programDir();
    kovalt::IdFtp ftp;
    host.Attach(ftp);
    QCOMPARE(kovalt::RunUpdateCheck(host, ftp), kovalt::UpdateOutcome::Failed);

    QCOMPARE(host.events, EndE());
    // After the failure the program directory holds only the program, the ini, the version file
    // and the report. entryList sorts by name, which fixes this order, and neither the installer
    // nor any partial file of it remains.
    QCOMPARE(site.files(), (QStringList{QStringLiteral("kovalt05.exe"), QStringLiteral("kovalt05.ini"), kVer,
                                        QStringLiteral("verze.log")}));
    QCOMPARE(server.commands(QStringLiteral("RETR")).last(), QStringLiteral("RETR setupkovalt05.exe"));
}

// left lists what must remain in the program directory. A stalled version file leaves no report,
// while a stalled installer leaves the version file and the report behind.
void TestUpdateCheck::stalledTransfer_givesErrorDeletesThePartAndEndsReady_data() {
    QTest::addColumn<QString>("stalled");
    QTest::addColumn<QStringList>("left");

    QTest::newRow("version file") << kVer
                                  << QStringList{QStringLiteral("kovalt05.exe"), QStringLiteral("kovalt05.ini")};
    QTest::newRow("installer") << kExe
                               << QStringList{QStringLiteral("kovalt05.exe"), QStringLiteral("kovalt05.ini"), kVer,
                                              QStringLiteral("verze.log")};
}

// The server sends half of the file and then nothing, holding both connections open.
void TestUpdateCheck::stalledTransfer_givesErrorDeletesThePartAndEndsReady() {
    QFETCH(QString, stalled);
    QFETCH(QStringList, left);

    UpdateSite site;
    QVERIFY(site.prepare());
    QVERIFY(site.publishData(QStringLiteral("newer.ver")));
    QVERIFY(site.publish(kExe, AwkwardBytes(600000)));
    FtpFixture server(site.server.path(), site.serverLog(), {QStringLiteral("--stall-retr"), stalled});
    QVERIFY2(server.ok(), qPrintable(server.error()));
    QVERIFY(site.writeIni(server.port()));

    TestHost host;
    host.dir = site.programDir();
    kovalt::IdFtp ftp;
    // The client's default idle limit is 60000 ms.
    QCOMPARE(ftp.TransferIdleLimit(), std::chrono::milliseconds(60000));
    // A minute is the bar's bound; a shorter one shows the same ending.
    ftp.SetTransferIdleLimit(std::chrono::milliseconds(1500));
    host.Attach(ftp);
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(kovalt::RunUpdateCheck(host, ftp), kovalt::UpdateOutcome::Failed);
    // Taking at least 1500 ms shows that the failure came from the idle limit and not from some
    // earlier error.
    QVERIFY2(timer.elapsed() >= 1500, qPrintable(QString::number(timer.elapsed())));

    QCOMPARE(host.events, EndE());
    // Neither the file nor its partial download is left.
    QCOMPARE(site.files(), left);
    QCOMPARE(server.commands(QStringLiteral("RETR")).last(), QStringLiteral("RETR ") + stalled);
    QVERIFY(!ftp.Connected());
}

// Starting from position 0, 205 steps must give 1 to 100, then 1 to 100 again, then 1 to 5. For
// example step i = 99 gives 100 and step i = 100 gives 1 again, matching i % 100 + 1.
void TestUpdateCheck::progressPosition_runsOneToHundredAndRound() {
    TestHost host;
    QList<int> seen;
    for (int i = 0; i < 205; ++i) {
        kovalt::StepUpdateProgress(host);
        seen.append(host.position);
    }
    QList<int> expected;
    for (int i = 0; i < 205; ++i)
        expected.append(i % 100 + 1);
    QCOMPARE(seen, expected);
    QCOMPARE(host.maxPosition, 100);
}

// The installer that starts is the file that was downloaded, by its full path: a program of the
// same name in the current folder or on PATH is never taken in its place.
void TestUpdateCheck::handOff_startsTheDownloadedFileByItsFullPath() {
    UpdateSite site;
    QVERIFY(site.prepare());
    QVERIFY(site.publishData(QStringLiteral("newer.ver")));
    const QString argdump = qEnvironmentVariable("KOVALT_ARGDUMP");
    // The published installer is the argument-dumping program itself, so its dump shows the path
    // it was started from.
    QVERIFY(site.publish(kExe, ReadAll(argdump)));
    FtpFixture server(site.server.path(), site.serverLog());
    QVERIFY2(server.ok(), qPrintable(server.error()));
    QVERIFY(site.writeIni(server.port()));

    // A decoy holds a copy of the same program under the installer's name. It is made the current
    // folder and put first on PATH, so starting by bare name would pick it.
    QTemporaryDir decoy;
    QVERIFY(decoy.isValid());
    QVERIFY(QFile::copy(argdump, decoy.filePath(kExe)));
    const QString dump = site.server.path() + QStringLiteral("/argdump.out");
    qputenv("ARGDUMP_OUT", dump.toUtf8());
    const QString oldCurrent = QDir::currentPath();
    const QByteArray oldPath = qgetenv("PATH");
    QVERIFY(QDir::setCurrent(decoy.path()));
    // The decoy folder is put in front of the old PATH, joined with the platform's list separator.
    qputenv("PATH",
            QFile::encodeName(QDir::toNativeSeparators(decoy.path())) + QDir::listSeparator().toLatin1() + oldPath);
    // The lambda captures oldCurrent and oldPath by reference. It restores the folder, PATH and
    // the dump variable on every way out of the test.
    auto restore = qScopeGuard([&] {
        QDir::setCurrent(oldCurrent);
        qputenv("PATH", oldPath);
        qunsetenv("ARGDUMP_OUT");
    });

    TestHost host;
    host.dir = site.programDir();
    host.realStart = true;
    kovalt::IdFtp ftp;
    host.Attach(ftp);
    QCOMPARE(kovalt::RunUpdateCheck(host, ftp), kovalt::UpdateOutcome::Install);
    // The host must have been given the downloaded file's full path, not a bare name.
    QCOMPARE(host.startedFile, site.at(kExe));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(dump), 10000);
    // The dump file can exist before the program has finished writing it, so the test waits for
    // three newline-ended lines.
    QTRY_VERIFY_WITH_TIMEOUT(ReadAll(dump).count('\n') >= 3, 5000);
    const QStringList lines = QString::fromUtf8(ReadAll(dump)).split(u'\n', Qt::SkipEmptyParts);
    // value() returns an empty string for a missing index, so a short dump fails this comparison
    // instead of crashing the test.
    QCOMPARE(QFileInfo(QDir::fromNativeSeparators(lines.value(1))).canonicalFilePath(),
             QFileInfo(site.at(kExe)).canonicalFilePath());
    QCOMPARE(lines.value(2), QStringLiteral("/DIR=") + site.programDir());
}

// Runs the tests under QCoreApplication, without a GUI. The moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestUpdateCheck)
#include "tst_updatecheck.moc"
