// kovalt05-admin check-update against a real FTP server on 127.0.0.1.

#include "admin/adminrun.h"
#include "update/updatetesthelpers.h"

#include <QtTest>

using updatetest::UpdateSite;

// Runs the admin tool's check-update command against an FTP fixture on a temporary site. Each case
// checks the four report lines and the exit code, and checks that the program directory, the
// temporary directory and the installer are left as they were.
class TestAdminUpdate : public QObject {
    Q_OBJECT

private slots:
    // Each row gives the version file to publish (empty means none at all), extra fixture
    // switches, the password the fixture accepts, kovalt05.ini overrides as key=value, the outcome
    // letter, the expected remote timestamp, and a fragment the outcome reason must contain.
    void checkUpdate_reportsOutcomeAndTouchesNothing_data() {
        QTest::addColumn<QString>("versionData");
        QTest::addColumn<QStringList>("serverArgs");
        QTest::addColumn<QString>("serverPassword");
        QTest::addColumn<QStringList>("iniOverrides");
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<QString>("remote");
        QTest::addColumn<QString>("reason");

        // Rows that should log in give the fixture this password; the login-rejected row gives it
        // a different one, so logging in fails with the expected reason.
        const QString pass = QStringLiteral("heslo");
        // The local build is 09:26:52, so the newer version file reports a time two seconds later,
        // and the equal one reports the local time itself.
        const QString later = QStringLiteral("2026-03-14 09:26:54");
        QTest::newRow("newer build: A, installer fetched")
            << "newer.ver" << QStringList{} << pass << QStringList{} << "A" << later << "installer downloaded";
        QTest::newRow("same build: N") << "equal.ver" << QStringList{} << pass << QStringList{} << "N"
                                       << "2026-03-14 09:26:52"
                                       << "not newer";
        // An empty version name makes the test skip publishing, so the server holds no version
        // file at all.
        QTest::newRow("no version file: N") << "" << QStringList{} << pass << QStringList{} << "N"
                                            << ""
                                            << "no version file";
        QTest::newRow("empty version file: N") << "empty.ver" << QStringList{} << pass << QStringList{} << "N"
                                               << ""
                                               << "version file is empty";
        QTest::newRow("login rejected: E") << "newer.ver" << QStringList{} << "jine" << QStringList{} << "E"
                                           << ""
                                           << "Cannot connect";
        QTest::newRow("directory refused: E")
            << "newer.ver" << QStringList{"--refuse-cwd"} << pass << QStringList{} << "E"
            << ""
            << "Cannot change to the FTP directory";
        QTest::newRow("version file of one line: E") << "one-line.ver" << QStringList{} << pass << QStringList{} << "E"
                                                     << ""
                                                     << "List index out of bounds (1)";
        // The override replaces the port that writeIni would write with text that is not a number.
        QTest::newRow("port not a number: E")
            << "newer.ver" << QStringList{} << pass << QStringList{"FTPport=21x"} << "E"
            << ""
            << "'21x' is not a valid integer value";
        // The fixture drops the installer transfer. The remote time is still read, and the empty
        // fragment matches any reason, but the reason must still be non-empty.
        QTest::newRow("installer transfer dropped: E") << "newer.ver" << QStringList{"--drop-retr", "setupkovalt05.exe"}
                                                       << pass << QStringList{} << "E" << later << "";
        // Same as the newer-build row, but with FTPpassive=0 so the data connections are active;
        // the fragment is only "installer".
        QTest::newRow("active data connections")
            << "newer.ver" << QStringList{} << pass << QStringList{"FTPpassive=0"} << "A" << later << "installer";
    }

    void checkUpdate_reportsOutcomeAndTouchesNothing() {
        QFETCH(QString, versionData);
        QFETCH(QStringList, serverArgs);
        QFETCH(QString, serverPassword);
        QFETCH(QStringList, iniOverrides);
        QFETCH(QString, outcome);
        QFETCH(QString, remote);
        QFETCH(QString, reason);

        UpdateSite site;
        QVERIFY(site.prepare());
        // The fixture serves the site's server directory, logs commands to the site's log, applies
        // the row's switches and accepts user kovalt with the row's password.
        FtpFixture server(site.server.path(), site.serverLog(), serverArgs, QStringLiteral("kovalt"), serverPassword);
        QVERIFY2(server.ok(), qPrintable(server.error()));
        QMap<QString, QString> overrides;
        // Splits at the first '=': "FTPport=21x" gives key FTPport and value 21x. Any further '='
        // stays in the value.
        for (const QString& entry : iniOverrides)
            overrides.insert(entry.section(u'=', 0, 0), entry.section(u'=', 1));
        // The ini gets the port the fixture actually listens on, plus the row's overrides.
        QVERIFY(site.writeIni(server.port(), overrides));
        if (!versionData.isEmpty()) QVERIFY(site.publishData(versionData));
        // An installer that would leave its mark if anything started it.
        QVERIFY(site.publish(QStringLiteral("setupkovalt05.exe"), FileBytes(qEnvironmentVariable("KOVALT_ARGDUMP"))));
        // What an earlier run of the bar left behind must stay as it is.
        QVERIFY(updatetest::WriteAll(site.at(QStringLiteral("setupkovalt05.ver")), "stale\r\n"));
        QVERIFY(updatetest::WriteAll(site.at(QStringLiteral("setupkovalt05.exe")), "old installer"));
        QVERIFY(updatetest::WriteAll(site.at(QStringLiteral("verze.log")), "Verze programu: old\r\n"));
        // Taken after every setup write, including the stale files, so any file check-update
        // creates, changes or removes in the program directory shows up in the comparison after
        // the run.
        const QMap<QString, QString> before = Snapshot(site.program.path());

        // temp becomes the child's TMPDIR so leftover temporary files can be detected. marks only
        // receives a file if the published installer copy of argdump is started.
        QTemporaryDir temp, marks;
        QVERIFY(temp.isValid() && marks.isValid());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TMPDIR"), temp.path());
        env.insert(QStringLiteral("ARGDUMP_OUT"), marks.filePath(QStringLiteral("started")));
        const AdminRun run =
            RunAdmin({QStringLiteral("--dir"), site.program.path(), QStringLiteral("check-update")}, env);

        QVERIFY2(run.finished, qPrintable(run.err));
        // Only E exits with 1; A and N both exit with 0.
        QCOMPARE(run.exitCode, outcome == QStringLiteral("E") ? 1 : 0);
        // Four lines in order: local, remote, outcome and signature.
        QCOMPARE(run.out.size(), 4);
        QCOMPARE(run.out[0], QStringLiteral("local\t2026-03-14 09:26:52"));
        QCOMPARE(run.out[1], QStringLiteral("remote\t") + remote);
        // Fields 0 to 1 are "outcome" and the letter; the reason is everything from the third
        // tab-separated field on.
        QCOMPARE(run.out[2].section(u'\t', 0, 1), QStringLiteral("outcome\t") + outcome);
        QVERIFY2(run.out[2].section(u'\t', 2).contains(reason), qPrintable(run.out[2]));
        // Needed because an empty fragment is contained in every string.
        QVERIFY2(!run.out[2].section(u'\t', 2).isEmpty(), qPrintable(run.out[2]));
        // No FTPkey in these sites: the bar asks for no signature.
        QCOMPARE(run.out[3], QStringLiteral("signature\tnot required\tno FTPkey in kovalt05.ini"));

        QCOMPARE(Snapshot(site.program.path()), before);
        // Hidden entries are listed too, so even a dot-file left in TMPDIR fails the case.
        QCOMPARE(QDir(temp.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{});
        // The installer is never started, not even when the outcome is A.
        QVERIFY(!QFile::exists(marks.filePath(QStringLiteral("started"))));
        // Looks for the exact command "RETR setupkovalt05.exe" among the RETR commands in the
        // fixture's log.
        const bool fetched = server.commands(QStringLiteral("RETR")).contains(QStringLiteral("RETR setupkovalt05.exe"));
        // The installer is retrieved only when the outcome is A, or when the dropped-transfer row
        // tried it and ended with E.
        QCOMPARE(fetched, outcome == QStringLiteral("A") || serverArgs.contains(QStringLiteral("--drop-retr")));
    }

    // With the unit3.cpp marker present, the tool reports "developer marker" on stderr but still
    // talks to the server. The equal version gives N, so only the version file is retrieved.
    void checkUpdate_developerMarkerStillContactsServer() {
        UpdateSite site;
        QVERIFY(site.prepare());
        FtpFixture server(site.server.path(), site.serverLog());
        QVERIFY2(server.ok(), qPrintable(server.error()));
        QVERIFY(site.writeIni(server.port()));
        QVERIFY(site.publishData(QStringLiteral("equal.ver")));
        QVERIFY(updatetest::WriteAll(site.at(QStringLiteral("unit3.cpp")), "// marker"));

        const AdminRun run = RunAdmin({QStringLiteral("--dir"), site.program.path(), QStringLiteral("check-update")});
        QCOMPARE(run.exitCode, 0);
        // value(2) yields an empty string when fewer than three lines came back, so a short report
        // fails the comparison instead of indexing past the end.
        QCOMPARE(run.out.value(2).section(u'\t', 0, 1), QStringLiteral("outcome\tN"));
        QVERIFY2(run.err.contains(QStringLiteral("developer marker")), qPrintable(run.err));
        QCOMPARE(server.commands(QStringLiteral("RETR")), QStringList{QStringLiteral("RETR setupkovalt05.ver")});
    }

    // An FTPkey line without its key is a mistake in kovalt05.ini, not "no key": exit 2 with the
    // reason, and no server is asked.
    void checkUpdate_emptyFtpKeyIsAConfigurationError() {
        UpdateSite site;
        QVERIFY(site.prepare());
        FtpFixture server(site.server.path(), site.serverLog());
        QVERIFY2(server.ok(), qPrintable(server.error()));
        // FTPkey is written with an empty value.
        QVERIFY(site.writeIni(server.port(), {{QStringLiteral("FTPkey"), QStringLiteral("")}}));
        QVERIFY(site.publishData(QStringLiteral("newer.ver")));

        const AdminRun run = RunAdmin({QStringLiteral("--dir"), site.program.path(), QStringLiteral("check-update")});
        // Exit code 2 keeps a configuration error apart from an E outcome, which exits with 1.
        QCOMPARE(run.exitCode, 2);
        QCOMPARE(run.out, QStringList());
        QVERIFY2(run.err.contains(QStringLiteral("FTPkey")) && run.err.contains(QStringLiteral("no value")),
                 qPrintable(run.err));
        // No CONNECT in the fixture's log shows the tool stopped before reaching the server.
        QCOMPARE(server.commands(QStringLiteral("CONNECT")), QStringList());
    }
};

// Runs the tests without a GUI application object; only the admin process and the FTP fixture are
// involved.
QTEST_GUILESS_MAIN(TestAdminUpdate)
#include "tst_admin_update.moc"
