// kovalt05-admin on the settings file and the module list: servers, activate, label, modules, usage.

#include "admin/adminrun.h"

#include "modules/modulelist.h"
#include "servers/settingsfile.h"
#include "util/textfile.h"

#include <QtTest>

// The admin commands tested here only read or rewrite files. Each test seeds a temporary program
// directory from test data, runs the program there, and checks the output and the directory
// against what the library's server and module functions give directly.
class TestAdminFiles : public QObject {
    Q_OBJECT

private:
    // A program directory holding dataName as kovalt05.ini.
    static bool withSettings(const QTemporaryDir& dir, const QString& dataName) {
        // Returns false if the temporary directory could not be made or the copy failed; callers
        // wrap the call in QVERIFY.
        return dir.isValid() && CopyData(dataName, dir.filePath(QStringLiteral("kovalt05.ini")));
    }
    static QProcessEnvironment envWithLocale(const QString& locale) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // An empty locale leaves the child's environment as inherited. Otherwise LC_ALL overrides
        // the other locale variables, which decides how server names are collated.
        if (!locale.isEmpty()) env.insert(QStringLiteral("LC_ALL"), locale);
        return env;
    }

private slots:
    // Rows: the data file, a locale for the child (empty means inherited), and the expected
    // tab-separated lines of number, name, IP line and state.
    void servers_listsTilesAsServerMode_data() {
        QTest::addColumn<QString>("data");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("worked example, first block active")
            << "servers/example.ini"
            << "" << QStringList{"1\tAlpha\tIP=10.0.0.1\tactive", "2\tBeta\tIP=10.0.0.2\tinactive"};
        QTest::newRow("after activating Beta")
            << "servers/example-beta.ini"
            << "" << QStringList{"1\tAlpha\tIP=10.0.0.1\tinactive", "2\tBeta\tIP=10.0.0.2\tactive"};
        // The same two blocks stored as UTF-16 must list exactly as the plain file does.
        QTest::newRow("UTF-16 file") << "servers/example-utf16le.ini"
                                     << ""
                                     << QStringList{"1\tAlpha\tIP=10.0.0.1\tactive", "2\tBeta\tIP=10.0.0.2\tinactive"};
        // Czech collation puts "ch" after "h"; the names come out in UTF-8.
        QTest::newRow("Czech names in the Czech locale")
            << "servers/czech.ini"
            << "cs_CZ.UTF-8" << QStringList{QStringLiteral(u"1\tBrno\tIP=192.168.1.60\tinactive"),
                                            QStringLiteral(u"2\tcesta\tIP=192.168.1.50\tinactive"),
                                            QStringLiteral(u"3\tČáslav\tIP=192.168.1.20\tinactive"),
                                            QStringLiteral(u"4\tHodonín\tIP=192.168.1.40\tinactive"),
                                            QStringLiteral(u"5\tCheb\tIP=192.168.1.30\tinactive"),
                                            QStringLiteral(u"6\tŠumperk\tIP=192.168.1.10\tactive")};
        // Blocks without an IP line get no line, and numbering does not skip: the two remaining
        // blocks are 1 and 2.
        QTest::newRow("blocks without address dropped, numbers consecutive")
            << "admin/servers-odd.ini"
            << "" << QStringList{"1\talfa\tIP=10.0.0.4\tactive", "2\tGama\tIP=10.0.0.3\tinactive"};
        // A file with no server block prints nothing and still exits with 0.
        QTest::newRow("no server block") << "admin/servers-none.ini"
                                         << "" << QStringList{};
    }

    void servers_listsTilesAsServerMode() {
        QFETCH(QString, data);
        QFETCH(QString, locale);
        QFETCH(QStringList, expected);

        QTemporaryDir dir;
        QVERIFY(withSettings(dir, data));
        // Only the locale differs between rows; the arguments are always --dir and servers.
        const AdminRun run =
            RunAdmin({QStringLiteral("--dir"), dir.path(), QStringLiteral("servers")}, envWithLocale(locale));
        // QVERIFY2 shows stderr if the run fails.
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        QCOMPARE(run.out, expected);
        // A successful listing must write nothing to stderr.
        QCOMPARE(run.err, QString());
    }

    // expectedData names a stored file holding the bytes activation must produce. When it is
    // empty, the row only checks that the admin program and the library agree.
    void activate_writesSameBytesAsServerMode_data() {
        QTest::addColumn<QString>("data");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expectedData");

        QTest::newRow("worked example, Beta") << "servers/example.ini"
                                              << "Beta"
                                              << "servers/example-beta.ini";
        QTest::newRow("Czech name") << "servers/czech.ini" << QStringLiteral(u"Čáslav") << "servers/czech-caslav.ini";
        // For this row and the UTF-16 and CR rows, the result's encoding and line ends are checked
        // only against the library's own output for the same input.
        QTest::newRow("UTF-8 file with mark, written as ANSI") << "servers/example-utf8bom.ini"
                                                               << "Beta"
                                                               << "";
        QTest::newRow("UTF-16 file, written as ANSI") << "servers/example-utf16le.ini"
                                                      << "Beta"
                                                      << "";
        QTest::newRow("CR line ends") << "servers/example-cr.ini"
                                      << "Beta"
                                      << "";
        // Activating the block that is already active must still succeed, and must write the same
        // bytes as the library.
        QTest::newRow("block already active") << "servers/example.ini"
                                              << "Alpha"
                                              << "";
    }

    void activate_writesSameBytesAsServerMode() {
        QFETCH(QString, data);
        QFETCH(QString, name);
        QFETCH(QString, expectedData);

        // Server mode's own activation on a second copy of the same file.
        QTemporaryDir barDir;
        QVERIFY(withSettings(barDir, data));
        const QString barPath = barDir.filePath(QStringLiteral("kovalt05.ini"));
        QStringList lines = kovalt::ReadTextFile(barPath).lines;
        QStringList serverPart = kovalt::ExtractServerPart(lines);
        kovalt::ActivateServerInFile(barPath, lines, serverPart, name);
        const QByteArray barBytes = FileBytes(barPath);

        QTemporaryDir dir;
        QVERIFY(withSettings(dir, data));
        const QString path = dir.filePath(QStringLiteral("kovalt05.ini"));
        const AdminRun run = RunAdmin({QStringLiteral("--dir"), dir.path(), QStringLiteral("activate"), name});
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        QCOMPARE(run.out, QStringList{QStringLiteral("activated\t") + name});
        // Comparing bytes means encoding and line ends must match too, not only the text.
        QCOMPARE(FileBytes(path), barBytes);
        if (!expectedData.isEmpty()) QCOMPARE(FileBytes(path), FileBytes(AdminData(expectedData)));
        // The atomic write leaves nothing of its own behind.
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("kovalt05.ini")});
    }

    // Each row names a server that has no tile. The command must exit with 2 and leave the
    // directory as it was. The rows show that names match exactly: letter case and a trailing
    // blank both make a name unknown.
    void activate_unknownNameChangesNothing_data() {
        QTest::addColumn<QString>("data");
        QTest::addColumn<QString>("name");

        QTest::newRow("no such block") << "servers/example.ini"
                                       << "Gamma";
        QTest::newRow("other letter case") << "servers/example.ini"
                                           << "beta";
        QTest::newRow("trailing blank") << "servers/example.ini"
                                        << "Beta ";
        QTest::newRow("empty name") << "servers/example.ini"
                                    << "";
        // Delta's block has no address, so it has no tile and cannot be activated.
        QTest::newRow("block without address has no tile") << "admin/servers-odd.ini"
                                                           << "Delta";
    }

    void activate_unknownNameChangesNothing() {
        QFETCH(QString, data);
        QFETCH(QString, name);

        QTemporaryDir dir;
        QVERIFY(withSettings(dir, data));
        // The snapshot is taken before the run. Comparing it afterwards shows the file was not
        // rewritten and no leftover file appeared.
        const QMap<QString, QString> before = Snapshot(dir.path());
        const AdminRun run = RunAdmin({QStringLiteral("--dir"), dir.path(), QStringLiteral("activate"), name});
        QCOMPARE(run.exitCode, 2);
        QCOMPARE(run.out, QStringList{});
        // arg puts the name inside quotes, so the empty-name row looks for no server named "".
        QVERIFY2(run.err.contains(QStringLiteral("no server named \"%1\"").arg(name)), qPrintable(run.err));
        QCOMPARE(Snapshot(dir.path()), before);
    }

    // Each row gives the label the admin prints: the active block's name, upper-cased, in
    // parentheses.
    void label_isTheConnectionNoticeLabel_data() {
        QTest::addColumn<QString>("data");
        QTest::addColumn<QString>("expected");

        QTest::newRow("worked example") << "servers/example.ini"
                                        << "(ALPHA)";
        QTest::newRow("after activating Beta") << "servers/example-beta.ini"
                                               << "(BETA)";
        QTest::newRow("accented name upper-cased") << "servers/czech.ini" << QStringLiteral(u"(ŠUMPERK)");
        // When the section line is written in capitals, the label is empty, and the output is one
        // empty line.
        QTest::newRow("section line in capitals: empty label") << "admin/section-upper.ini"
                                                               << "";
        // Here the active keys have no name of their own, yet the label is still not empty.
        QTest::newRow("unnamed uncommented keys") << "admin/servers-odd.ini"
                                                  << "(DATA)";
    }

    void label_isTheConnectionNoticeLabel() {
        QFETCH(QString, data);
        QFETCH(QString, expected);

        QTemporaryDir dir;
        QVERIFY(withSettings(dir, data));
        const AdminRun run = RunAdmin({QStringLiteral("--dir"), dir.path(), QStringLiteral("label")});
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        // QStringList{expected} means even an empty label must be printed as exactly one line.
        QCOMPARE(run.out, QStringList{expected});
    }

    // The directory gets moduly.ini, two empty program files and a data folder. This lets some
    // sections be shown and others be left out, for reasons such as a missing program or a missing
    // Modulnazev.
    void modules_listsShownAndLeftOutSections() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVERIFY(CopyData(QStringLiteral("admin/moduly.ini"), dir.filePath(QStringLiteral("moduly.ini"))));
        // Only ucto.exe and sklad.exe are created, so sections naming any other program, such as
        // mzdy.exe, are reported as missing.
        for (const char* program : {"ucto.exe", "sklad.exe"}) {
            QFile file(dir.filePath(QLatin1String(program)));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("data")));
        // The program directory as the module commands show it, with the system's separators.
        const QString d = QDir::toNativeSeparators(dir.path() + u'/');
        const QMap<QString, QString> before = Snapshot(dir.path());

        const AdminRun run = RunAdmin({QStringLiteral("--dir"), dir.path(), QStringLiteral("modules")});
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        // Shown modules are numbered 1 to 3 in order. Left-out sections start with "-", then give
        // the section number and the reason, plus the command where there is one. One command
        // quotes the program and its /firma argument separately.
        const QStringList expected{
            QStringLiteral(u"1\tÚčetnictví\t%1ucto.exe\tHlavní kniha").arg(d),
            QStringLiteral("-\t02\tno Modulnazev"),
            QStringLiteral("-\t03\tprogram missing\t%1mzdy.exe").arg(d),
            QStringLiteral("2\t\t%1sklad.exe\t").arg(d),
            QStringLiteral(u"3\tSklad s argumenty\t%1sklad.exe\" \"/firma=%1data\tSklad, firma z adresáře").arg(d),
            QStringLiteral("-\t06\tprogram missing\t%1data").arg(d),
            QStringLiteral("-\t08\tprogram missing\t"),
        };
        QCOMPARE(run.out, expected);

        // The shown lines are exactly what module mode reads.
        QStringList shown;
        // ReadModuleList is given d, with its trailing separator, as the program directory.
        const QList<kovalt::ModuleEntry> modules = kovalt::ReadModuleList(d);
        for (qsizetype k = 0; k < modules.size(); ++k)
            shown << QString::number(k + 1) + u'\t' + modules[k].Name + u'\t' + modules[k].Command + u'\t' +
                         modules[k].Description;
        QStringList printed = run.out;
        // After the "-" lines are dropped, the printed lines must match ReadModuleList's entries
        // field by field and in the same order.
        printed.removeIf([](const QString& line) { return line.startsWith(u'-'); });
        QCOMPARE(printed, shown);
        // The listing must not create or change anything in the directory.
        QCOMPARE(Snapshot(dir.path()), before);
    }

    // Each row gives arguments that may contain %DIR% and text that stderr must contain. Every row
    // must exit with 2, print nothing to stdout and leave the directory unchanged.
    void usage_badOrMissingGivesExit2_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message");

        // %DIR% is replaced in the test body by the temporary directory, which is made per row.
        const QString dir = QStringLiteral("%DIR%");
        QTest::newRow("no command") << QStringList{} << "no command given";
        QTest::newRow("unknown command") << QStringList{"status"} << "unknown command \"status\"";
        QTest::newRow("unknown option") << QStringList{"--verbose", "servers"} << "Unknown option 'verbose'";
        QTest::newRow("activate without name") << QStringList{"--dir", dir, "activate"} << "exactly one server name";
        QTest::newRow("activate with two names")
            << QStringList{"--dir", dir, "activate", "Alpha", "Beta"} << "exactly one server name";
        QTest::newRow("argument to servers") << QStringList{"--dir", dir, "servers", "Alpha"} << "takes no arguments";
        QTest::newRow("--test without activate") << QStringList{"--dir", dir, "--test", "label"} << "only to activate";
        QTest::newRow("--dir without value") << QStringList{"servers", "--dir"} << "Missing value after '--dir'";
        // This path does not exist inside the temporary directory.
        QTest::newRow("missing program directory")
            << QStringList{"--dir", "%DIR%/neni", "servers"} << "program directory not found: %DIR%/neni";
        // kovalt05.ini exists, but it is a file and not a directory.
        QTest::newRow("program directory is a file")
            << QStringList{"--dir", "%DIR%/kovalt05.ini", "label"} << "program directory not found";
        // The empty subdirectory exists but holds no settings file.
        QTest::newRow("no settings file") << QStringList{"--dir", "%DIR%/empty", "test-connection"}
                                          << "Cannot open file \"%DIR%/empty/kovalt05.ini\"";
        // folder/kovalt05.ini is created as a directory, so opening it as the settings file fails.
        QTest::newRow("settings file is a directory")
            << QStringList{"--dir", "%DIR%/folder", "servers"} << "Cannot open file \"%DIR%/folder/kovalt05.ini\"";
        // The directory has kovalt05.ini but no moduly.ini.
        QTest::newRow("no module list") << QStringList{"--dir", dir, "modules"} << "moduly.ini";
        QTest::newRow("no settings file for the update check")
            << QStringList{"--dir", "%DIR%/empty", "check-update"} << "kovalt05.ini";
    }

    void usage_badOrMissingGivesExit2() {
        QFETCH(QStringList, args);
        QFETCH(QString, message);

        QTemporaryDir dir;
        QVERIFY(withSettings(dir, QStringLiteral("servers/example.ini")));
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("empty")));
        // mkpath creates both folder and the directory named kovalt05.ini inside it.
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("folder/kovalt05.ini")));
        for (QString& arg : args)
            arg.replace(QStringLiteral("%DIR%"), dir.path());
        // Paths are shown as the system writes them (C:\\Kovalt05\\kovalt05.ini on Windows).
        message = QDir::toNativeSeparators(message.replace(QStringLiteral("%DIR%"), dir.path()));
        const QMap<QString, QString> before = Snapshot(dir.path());

        const AdminRun run = RunAdmin(args);
        QCOMPARE(run.exitCode, 2);
        QCOMPARE(run.out, QStringList{});
        // Every error must start with the program's name prefix.
        QVERIFY2(run.err.startsWith(QStringLiteral("kovalt05-admin: ")), qPrintable(run.err));
        QVERIFY2(run.err.contains(message), qPrintable(run.err));
        QCOMPARE(Snapshot(dir.path()), before);
    }

    // --help needs no directory and exits with 0. Each command's usage form must appear somewhere
    // in the joined output.
    void help_listsEveryCommand() {
        const AdminRun run = RunAdmin({QStringLiteral("--help")});
        QCOMPARE(run.exitCode, 0);
        const QString text = run.out.join(u'\n');
        for (const char* command :
             {"servers", "activate NAME [--test]", "label", "test-connection", "modules", "check-update", "--dir DIR"})
            QVERIFY2(text.contains(QLatin1String(command)), command);
    }

    // A copy of the program runs with no --dir. It must read the settings beside itself, where
    // Beta is active, and not those in its working directory, where Alpha is active.
    void defaultDir_isTheProgramsOwnFolder() {
        QTemporaryDir dir;
        QVERIFY(withSettings(dir, QStringLiteral("servers/example-beta.ini")));
        // The copy keeps the program's own file name.
        const QString copy = dir.filePath(QFileInfo(AdminProgram()).fileName());
        QVERIFY(QFile::copy(AdminProgram(), copy));
        // Owner execute permission is added in case the copy did not keep it.
        QVERIFY(QFile::setPermissions(copy, QFile::permissions(copy) | QFile::ExeOwner));

        // Run from elsewhere, so the current folder cannot stand in for the program's own.
        QTemporaryDir elsewhere;
        QVERIFY(withSettings(elsewhere, QStringLiteral("servers/example.ini")));
        QProcess process;
        process.setWorkingDirectory(elsewhere.path());
        process.start(copy, {QStringLiteral("label")});
        // Waits up to 60 seconds for the copy to finish.
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.exitCode(), 0);
        // "(BETA)" shows the program's own folder was used; "(ALPHA)" would mean the working
        // directory was used.
        QCOMPARE(QString::fromUtf8(process.readAllStandardOutput()).trimmed(), QStringLiteral("(BETA)"));
    }
};

QTEST_GUILESS_MAIN(TestAdminFiles)
#include "tst_admin_files.moc"
