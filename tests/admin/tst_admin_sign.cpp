// kovalt05-admin keygen, sign and publish, and check-update with FTPkey, against a real FTP server on 127.0.0.1.

#include "admin/adminrun.h"
#include "update/updatetesthelpers.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QtTest>

using updatetest::UpdateSite;

namespace {
// The release time as the version files, the sign output and check-update write it. MakeProgram
// dates the program one second later, and the publish tests expect this exact text back.
const QString kRemote = QStringLiteral("2026-03-14 09:26:54");

// A key made by keygen in folder; gives its FTPkey value.
QString MakeKey(const QString& keyPath, QString* error) {
    // Only a key path is passed. On success keygen prints exactly one line: "FTPkey=" followed by
    // the public key.
    const AdminRun run = RunAdmin({QStringLiteral("keygen"), keyPath});
    if (run.exitCode != 0 || run.out.size() != 1 || !run.out[0].startsWith(QStringLiteral("FTPkey="))) {
        *error = run.err + run.out.join(u'\n');
        return QString();
    }
    // mid(7) drops the seven characters of "FTPkey=", leaving only the base64 key.
    return run.out[0].mid(7);
}

// A release's program, dated one second past kRemote: the bar reads dates to two seconds.
bool MakeProgram(const QString& path) {
    QFile exe(path);
    // Returns false if the file cannot be opened or nothing is written.
    if (!exe.open(QIODevice::WriteOnly) || exe.write("MZ the release's program") <= 0) return false;
    // The data is flushed before setFileTime, so no buffered write can change the modification
    // time after it has been set.
    exe.flush();
    // The time is set in local time, one second past kRemote. Because dates are read to two
    // seconds, publish still reports kRemote for this program.
    return exe.setFileTime(QDateTime(QDate(2026, 3, 14), QTime(9, 26, 55), Qt::LocalTime),
                           QFileDevice::FileModificationTime);
}

// An installer as its build makes it: the release it installs in its version information (UTF-16).
QByteArray InstallerOf(const QString& release) {
    // utf16() gives two bytes per character, so the 19 characters of kRemote become 38 bytes.
    // These are followed by 5000 bytes from AwkwardBytes.
    return QByteArray("MZ installer") + QByteArray(reinterpret_cast<const char*>(release.utf16()), release.size() * 2) +
           updatetest::AwkwardBytes(5000);
}
} // namespace

// Each test makes keys with keygen and builds a release folder with sign or publish. The result is
// then checked through check-update against a local FTP fixture, and in places through the
// library's own RunUpdateCheck.
class TestAdminSign : public QObject {
    Q_OBJECT

private slots:
    void keygen_writesAKeyForItsOwnerOnly() {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString path = folder.filePath(QStringLiteral("vydavatel.key"));
        const AdminRun run = RunAdmin({QStringLiteral("keygen"), path});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out.size(), 1);
        // Base64 of 32 bytes takes 11 four-character groups, which is 44 characters. The last
        // group has one '=' pad, so the pattern is 43 characters from the alphabet followed by
        // '='.
        QVERIFY2(QRegularExpression(QStringLiteral("^FTPkey=[A-Za-z0-9+/]{43}=$")).match(run.out[0]).hasMatch(),
                 qPrintable(run.out[0]));
        const QByteArray text = FileBytes(path);
        // The key file must contain the public line as a comment, "# FTPkey=…", ending with CRLF.
        QVERIFY(text.contains("# " + run.out[0].toLatin1() + "\r\n"));
        // All nine read, write and execute bits for owner, group and others.
        constexpr auto anyone = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther |
                                QFile::ExeOther;
#ifdef Q_OS_WIN
        // Windows gives the file its folder's permissions; the README tells publishers so.
        Q_UNUSED(anyone);
#else
        // Masked to those nine bits, the key file must be readable and writable by its owner only.
        QCOMPARE(QFile::permissions(path) & anyone, QFile::ReadOwner | QFile::WriteOwner);
#endif
        // Nothing else is left in the folder, and a second key differs.
        QCOMPARE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("vydavatel.key")});
        // A second key made in the same folder must print a different public line.
        const AdminRun second = RunAdmin({QStringLiteral("keygen"), folder.filePath(QStringLiteral("druhy.key"))});
        QCOMPARE(second.exitCode, 0);
        // value(0) gives an empty string instead of reading past the end if the second run printed
        // nothing.
        QVERIFY(second.out.value(0) != run.out[0]);
    }

    void keygen_neverOverwrites_data() {
        QTest::addColumn<QString>("existing"); // "file", "link" (to a missing file) or "no folder"
        QTest::newRow("an existing file") << "file";
        QTest::newRow("a link to a missing file") << "link";
        QTest::newRow("a folder that does not exist") << "no folder";
    }

    void keygen_neverOverwrites() {
        QFETCH(QString, existing);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        QString path = folder.filePath(QStringLiteral("vydavatel.key"));
        // An existing file with old content, which keygen must leave untouched.
        if (existing == QStringLiteral("file")) QVERIFY(updatetest::WriteAll(path, "the old key\r\n"));
        // A dangling symbolic link: keygen must neither replace the link nor follow it to create
        // the file it points to.
        if (existing == QStringLiteral("link")) QVERIFY(QFile::link(folder.filePath(QStringLiteral("nowhere")), path));
        // Here the parent folder is missing, so the error text differs from the other rows.
        if (existing == QStringLiteral("no folder")) path = folder.filePath(QStringLiteral("chybi/vydavatel.key"));
        const QMap<QString, QString> before = Snapshot(folder.path());

        const AdminRun run = RunAdmin({QStringLiteral("keygen"), path});
        QCOMPARE(run.exitCode, 2);
        QCOMPARE(run.out, QStringList());
        QVERIFY2(run.err.startsWith(QStringLiteral("kovalt05-admin: ")), qPrintable(run.err));
        // "already exists" is required only where something is already at the path.
        if (existing != QStringLiteral("no folder"))
            QVERIFY2(run.err.contains(QStringLiteral("already exists")), qPrintable(run.err));
        QCOMPARE(Snapshot(folder.path()), before);
        // Shows the link was not followed to create its target.
        QVERIFY(!QFileInfo::exists(folder.filePath(QStringLiteral("nowhere"))));
    }

    // The publisher's round: keygen, sign, then check-update and the bar itself accept it.
    void signThenCheckUpdate_printsSignatureOk() {
        // UpdateSite provides the server, update and program folders. prepare must succeed before
        // anything is published or the ini is written.
        UpdateSite site;
        QVERIFY(site.prepare());
        QTemporaryDir keys;
        QVERIFY(keys.isValid());
        QString error;
        const QString key = MakeKey(keys.filePath(QStringLiteral("vydavatel.key")), &error);
        QVERIFY2(!key.isEmpty(), qPrintable(error));

        QVERIFY(site.publishData(QStringLiteral("newer.ver")));
        // The installer is the program named by KOVALT_ARGDUMP followed by 5000 bytes from
        // AwkwardBytes, so its size and hash differ from the bare program.
        const QByteArray installer = FileBytes(qEnvironmentVariable("KOVALT_ARGDUMP")) + updatetest::AwkwardBytes(5000);
        QVERIFY(site.publish(QStringLiteral("setupkovalt05.exe"), installer));
        // An old signature is published first, so the test shows that sign replaces it.
        QVERIFY(site.publish(QStringLiteral("setupkovalt05.sig"), "an old signature\r\n"));
        // sign takes the key file and the update folder directly; it takes no --dir.
        const AdminRun sign = RunAdmin({QStringLiteral("sign"), QStringLiteral("--key"),
                                        keys.filePath(QStringLiteral("vydavatel.key")), site.updateDir()});
        QVERIFY2(sign.exitCode == 0, qPrintable(sign.err));
        const QString sha =
            QString::fromLatin1(QCryptographicHash::hash(installer, QCryptographicHash::Sha256).toHex());
        // The first line gives the installer's name, size, SHA-256 in hex and the release time.
        // The second repeats the public key so it can go into kovalt05.ini.
        QCOMPARE(sign.out,
                 (QStringList{
                     QStringLiteral("signed\tsetupkovalt05.exe\t%1\t%2\t%3").arg(installer.size()).arg(sha, kRemote),
                     QStringLiteral("FTPkey=") + key}));
        const QByteArray signature = FileBytes(site.updateDir() + QStringLiteral("/setupkovalt05.sig"));
        // Only the first CRLF line of the signature file, the same fields as sign printed, is
        // checked here.
        QVERIFY(signature.startsWith(
            QStringLiteral("setupkovalt05.exe\t%1\t%2\t%3\r\n").arg(installer.size()).arg(sha, kRemote).toUtf8()));

        FtpFixture server(site.server.path(), site.serverLog());
        QVERIFY2(server.ok(), qPrintable(server.error()));
        // writeIni points the workstation's settings at the fixture's port and adds FTPkey with
        // the signer's key.
        QVERIFY(site.writeIni(server.port(), {{QStringLiteral("FTPkey"), key}}));
        const AdminRun check = RunAdmin({QStringLiteral("--dir"), site.program.path(), QStringLiteral("check-update")});
        QCOMPARE(check.exitCode, 0);
        // check-update prints four lines: index 2 holds the outcome and index 3 the signature
        // result.
        QCOMPARE(check.out.size(), 4);
        QCOMPARE(check.out[2], QStringLiteral("outcome\tA\tinstaller downloaded, %1 bytes").arg(installer.size()));
        QCOMPARE(check.out[3], QStringLiteral("signature\tok"));

        // The bar's own check takes the same signature.
        updatetest::TestHost host;
        host.dir = site.programDir();
        kovalt::IdFtp ftp;
        host.Attach(ftp);
        // The library's RunUpdateCheck, reading the same settings, must also return Install, so it
        // accepts the same signature.
        QCOMPARE(kovalt::RunUpdateCheck(host, ftp), kovalt::UpdateOutcome::Install);
        // After the library's check, the downloaded installer and signature must match the
        // published bytes exactly.
        QCOMPARE(FileBytes(site.at(QStringLiteral("setupkovalt05.exe"))), installer);
        QCOMPARE(FileBytes(site.at(QStringLiteral("setupkovalt05.sig"))), signature);
    }

    // Rows vary the announced version, which FTPkey is written (the signer's key, another keygen
    // key, the signer's key cut short, or none), and whether sign was run. They give the expected
    // outcome letter and the start of the fourth line.
    void checkUpdate_reportsTheSignature_data() {
        QTest::addColumn<QString>("versionData");
        QTest::addColumn<QString>("keyChoice"); // "signer", "other", "broken" or "none"
        QTest::addColumn<bool>("published");
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<QString>("signatureLine"); // the start of line 4

        QTest::newRow("newer, signed") << "newer.ver"
                                       << "signer" << true << "A"
                                       << "signature\tok";
        // Without sign there is no signature file to fetch. The text after ": " is the fetch
        // error, which is not compared.
        QTest::newRow("newer, no signature") << "newer.ver"
                                             << "signer" << false << "E"
                                             << "signature\tmissing\tsetupkovalt05.sig cannot be fetched: ";
        QTest::newRow("newer, another publisher's key") << "newer.ver"
                                                        << "other" << true << "E"
                                                        << "signature\tbad\tthe signature does not verify with FTPkey";
        QTest::newRow("newer, broken FTPkey") << "newer.ver"
                                              << "broken" << true << "E"
                                              << "signature\tbad\tFTPkey is not the base64 text of a 32-byte key";
        // equal.ver announces no newer build, so the outcome is N and no signature is needed.
        QTest::newRow("not newer") << "equal.ver"
                                   << "signer" << true << "N"
                                   << "signature\tnot required\tno newer build was announced";
        // The bar would notice only with the next build; the administrator learns it now.
        QTest::newRow("not newer, broken FTPkey") << "equal.ver"
                                                  << "broken" << true << "N"
                                                  << "signature\tbad\tFTPkey is not the base64 text of a 32-byte key";
        // With no FTPkey and no signature, the installer is still downloaded and the outcome is A.
        QTest::newRow("no FTPkey") << "newer.ver"
                                   << "none" << false << "A"
                                   << "signature\tnot required\tno FTPkey in kovalt05.ini";
    }

    void checkUpdate_reportsTheSignature() {
        QFETCH(QString, versionData);
        QFETCH(QString, keyChoice);
        QFETCH(bool, published);
        QFETCH(QString, outcome);
        QFETCH(QString, signatureLine);

        UpdateSite site;
        QVERIFY(site.prepare());
        QTemporaryDir keys;
        QVERIFY(keys.isValid());
        QString error;
        // Two independent keys: sign always uses signer, and other only appears as a wrong FTPkey.
        const QString signer = MakeKey(keys.filePath(QStringLiteral("signer.key")), &error);
        const QString other = MakeKey(keys.filePath(QStringLiteral("other.key")), &error);
        QVERIFY2(!signer.isEmpty() && !other.isEmpty(), qPrintable(error));
        QVERIFY(site.publishData(versionData));
        // The published installer is the program named by KOVALT_ARGDUMP.
        QVERIFY(site.publish(QStringLiteral("setupkovalt05.exe"), FileBytes(qEnvironmentVariable("KOVALT_ARGDUMP"))));
        if (published) {
            const AdminRun sign = RunAdmin({QStringLiteral("sign"), QStringLiteral("--key"),
                                            keys.filePath(QStringLiteral("signer.key")), site.updateDir()});
            QVERIFY2(sign.exitCode == 0, qPrintable(sign.err));
        }
        FtpFixture server(site.server.path(), site.serverLog());
        QVERIFY2(server.ok(), qPrintable(server.error()));
        // signer.left(40) keeps 40 of the 44 base64 characters, which decode to 30 bytes instead
        // of 32; that is why the "broken" key is refused.
        const QString ftpKey = keyChoice == QStringLiteral("signer")   ? signer
                               : keyChoice == QStringLiteral("other")  ? other
                               : keyChoice == QStringLiteral("broken") ? signer.left(40)
                                                                       : QString();
        QVERIFY(site.writeIni(server.port(), {{QStringLiteral("FTPkey"), ftpKey}}));
        // check-update must leave the program folder unchanged in every row, including the rows
        // where it reports the installer downloaded.
        const QMap<QString, QString> before = Snapshot(site.program.path());
        QTemporaryDir marks;
        QVERIFY(marks.isValid());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // ARGDUMP_OUT names a file under marks. The test requires that file not to exist
        // afterwards, so the installer must not have been started.
        env.insert(QStringLiteral("ARGDUMP_OUT"), marks.filePath(QStringLiteral("started")));

        const AdminRun run =
            RunAdmin({QStringLiteral("--dir"), site.program.path(), QStringLiteral("check-update")}, env);
        // Only outcome E exits with 1; outcomes A and N both exit with 0.
        QCOMPARE(run.exitCode, outcome == QStringLiteral("E") ? 1 : 0);
        // value(2) gives an empty string on short output, so this fails as a mismatch rather than
        // reading past the end.
        QCOMPARE(run.out.value(2).section(u'\t', 0, 1), QStringLiteral("outcome\t") + outcome);
        QCOMPARE(run.out.size(), 4);
        QVERIFY2(run.out[3].startsWith(signatureLine), qPrintable(run.out[3]));
        // Under E the outcome line must name the missing valid signature as the reason.
        if (outcome == QStringLiteral("E"))
            QVERIFY2(run.out[2].contains(QStringLiteral("no valid signature")), qPrintable(run.out[2]));
        QCOMPARE(Snapshot(site.program.path()), before);
        QVERIFY(!QFile::exists(marks.filePath(QStringLiteral("started"))));
        // The installer is fetched only under a valid signature, or without a key.
        QCOMPARE(server.commands(QStringLiteral("RETR")).contains(QStringLiteral("RETR setupkovalt05.exe")),
                 outcome == QStringLiteral("A"));
    }

    // publish: the three files the bar takes, for a program of the release's date; with and without
    // a key (then an old signature goes and a warning says why none came).
    void publish_writesTheReleaseTheBarTakes_data() {
        QTest::addColumn<bool>("signed_");
        QTest::newRow("with --key") << true;
        QTest::newRow("without --key") << false;
    }

    // Builds a program and an installer that both carry kRemote, over a folder holding an older
    // release, then publishes, checks the result from a workstation, and publishes again.
    void publish_writesTheReleaseTheBarTakes() {
        QFETCH(bool, signed_);
        UpdateSite site;
        QVERIFY(site.prepare());
        QTemporaryDir build;
        QVERIFY(build.isValid());
        const QString program = build.filePath(QStringLiteral("kovalt05.exe"));
        const QString installerPath = build.filePath(QStringLiteral("setupkovalt05.exe"));
        QVERIFY(MakeProgram(program));
        // The installer names kRemote, which matches the program's date read to two seconds.
        const QByteArray installer = InstallerOf(kRemote);
        QVERIFY(updatetest::WriteAll(installerPath, installer));
        QString error, key;
        const QString keyPath = build.filePath(QStringLiteral("vydavatel.key"));
        if (signed_) {
            key = MakeKey(keyPath, &error);
            QVERIFY2(!key.isEmpty(), qPrintable(error));
        }
        // The folder of the release before: an older release with its signature.
        QVERIFY(site.publish(QStringLiteral("setupkovalt05.ver"),
                             "Kovalt05\r\nsetupkovalt05.exe\t1\t2026-03-14 09:26:52\r\n"));
        // Without --key this old signature must be removed: afterwards the signature file exists
        // only when the release was signed.
        QVERIFY(site.publish(QStringLiteral("setupkovalt05.sig"), "an old signature\r\n"));
        QVERIFY(site.publish(QStringLiteral("setupkovalt05.exe"), "an old installer"));

        // args is kept so the same publish can be run again at the end.
        QStringList args{QStringLiteral("publish"),
                         QStringLiteral("--program"),
                         program,
                         QStringLiteral("--installer"),
                         installerPath,
                         QStringLiteral("--out"),
                         site.updateDir()};
        if (signed_) args << QStringLiteral("--key") << keyPath;
        const AdminRun run = RunAdmin(args);
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        const QString sha =
            QString::fromLatin1(QCryptographicHash::hash(installer, QCryptographicHash::Sha256).toHex());
        // The upload lines show the folder with the system's separators and a trailing separator.
        const QString out = QDir::toNativeSeparators(site.updateDir() + u'/');
        // Expected order: the published summary, the installer, the signature when signed, the
        // version file, then the public key when signed.
        QStringList expected{
            QStringLiteral("published\t%1\tsetupkovalt05.exe\t%2\t%3").arg(kRemote).arg(installer.size()).arg(sha),
            QStringLiteral("upload\t") + out + QStringLiteral("setupkovalt05.exe")};
        if (signed_) expected << QStringLiteral("upload\t") + out + QStringLiteral("setupkovalt05.sig");
        expected << QStringLiteral("upload\t") + out + QStringLiteral("setupkovalt05.ver");
        if (signed_) expected << QStringLiteral("FTPkey=") + key;
        QCOMPARE(run.out, expected);
        // The warning about workstations with FTPkey appears on stderr exactly when no key was
        // given.
        QCOMPARE(run.err.contains(QStringLiteral("workstations with FTPkey in kovalt05.ini will refuse")), !signed_);
        QCOMPARE(FileBytes(site.updateDir() + QStringLiteral("/setupkovalt05.exe")), installer);
        // The version file is a name line, then the installer's name, size and kRemote, with CRLF
        // line ends, compared as Latin-1 bytes.
        QCOMPARE(
            FileBytes(site.updateDir() + QStringLiteral("/setupkovalt05.ver")),
            QStringLiteral("Kovalt05\r\nsetupkovalt05.exe\t%1\t%2\r\n").arg(installer.size()).arg(kRemote).toLatin1());
        QCOMPARE(QFileInfo::exists(site.updateDir() + QStringLiteral("/setupkovalt05.sig")), signed_);

        // A workstation on an older build takes it, with its FTPkey when signed.
        FtpFixture server(site.server.path(), site.serverLog());
        QVERIFY2(server.ok(), qPrintable(server.error()));
        // Without a key, writeIni adds no extra keys, so the workstation expects no signature.
        QVERIFY(site.writeIni(server.port(), signed_ ? QMap<QString, QString>{{QStringLiteral("FTPkey"), key}}
                                                     : QMap<QString, QString>{}));
        const AdminRun check = RunAdmin({QStringLiteral("--dir"), site.program.path(), QStringLiteral("check-update")});
        QCOMPARE(check.exitCode, 0);
        QCOMPARE(check.out.value(1), QStringLiteral("remote\t") + kRemote);
        QCOMPARE(check.out.value(2),
                 QStringLiteral("outcome\tA\tinstaller downloaded, %1 bytes").arg(installer.size()));
        QCOMPARE(check.out.value(3), signed_ ? QStringLiteral("signature\tok")
                                             : QStringLiteral("signature\tnot required\tno FTPkey in kovalt05.ini"));

        // The same release again is not newer: refused, the folder as it was.
        const QMap<QString, QString> before = Snapshot(site.updateDir());
        // The folder now announces kRemote, so running the same publish again is refused with exit
        // 2, and the folder stays as it was.
        const AdminRun again = RunAdmin(args);
        QCOMPARE(again.exitCode, 2);
        QVERIFY2(again.err.contains(QStringLiteral("is not newer than release ") + kRemote), qPrintable(again.err));
        QCOMPARE(Snapshot(site.updateDir()), before);
    }

    void publish_refusesAndChangesNothing_data() {
        QTest::addColumn<QStringList>("args");     // PROGRAM, INSTALLER, OUT and KEY stand for the test's files
        QTest::addColumn<QByteArray>("published"); // the version file already in OUT; empty: none
        QTest::addColumn<QByteArray>("installer");
        QTest::addColumn<QString>("message");

        const QStringList normal{"publish",     "--key",     "KEY",   "--program", "PROGRAM",
                                 "--installer", "INSTALLER", "--out", "OUT"};
        const QByteArray fits = InstallerOf(kRemote);
        // The folder already announces a release two seconds after kRemote.
        QTest::newRow("a later release already there")
            << normal << QByteArray("x\r\nsetupkovalt05.exe\t1\t2026-03-14 09:26:56\r\n") << fits
            << "is not newer than";
        // The announced time equals kRemote while the program is one second later. Read to two
        // seconds, they are the same release, so publish refuses it.
        QTest::newRow("the same release, by the two-second rule")
            << normal << QByteArray("x\r\nsetupkovalt05.exe\t1\t2026-03-14 09:26:54\r\n") << fits
            << "is not newer than";
        // The installer names a release two seconds before kRemote, not the program's release.
        QTest::newRow("an installer of another program")
            << normal << QByteArray() << InstallerOf(QStringLiteral("2026-03-14 09:26:52"))
            << "does not install release";
        // "PROGRAM.missing" becomes the program's path with ".missing" added, which is a file that
        // does not exist.
        QTest::newRow("no program") << QStringList{"publish",     "--program", "PROGRAM.missing",
                                                   "--installer", "INSTALLER", "--out",
                                                   "OUT"}
                                    << QByteArray() << fits << "program file not found";
        QTest::newRow("no --out") << QStringList{"publish", "--program", "PROGRAM", "--installer", "INSTALLER"}
                                  << QByteArray() << fits << "publish needs --out DIR";
        // --program is given to sign rather than publish.
        QTest::newRow("--program with sign") << QStringList{"sign", "--key", "KEY", "--program", "PROGRAM", "OUT"}
                                             << QByteArray() << fits << "apply only to publish";
    }

    void publish_refusesAndChangesNothing() {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, published);
        QFETCH(QByteArray, installer);
        QFETCH(QString, message);

        QTemporaryDir build, out;
        QVERIFY(build.isValid() && out.isValid());
        const QString program = build.filePath(QStringLiteral("kovalt05.exe"));
        const QString installerPath = build.filePath(QStringLiteral("setupkovalt05.exe"));
        const QString keyPath = build.filePath(QStringLiteral("vydavatel.key"));
        QVERIFY(MakeProgram(program));
        QVERIFY(updatetest::WriteAll(installerPath, installer));
        QString error;
        // A key is made for every row, even where args does not name KEY.
        QVERIFY2(!MakeKey(keyPath, &error).isEmpty(), qPrintable(error));
        // An empty published value means OUT starts with no version file.
        if (!published.isEmpty())
            QVERIFY(updatetest::WriteAll(out.filePath(QStringLiteral("setupkovalt05.ver")), published));
        const QMap<QString, QString> before = Snapshot(out.path());

        QStringList resolved;
        // arg is taken by value, so each replace works on a copy and the row data is left as it
        // is.
        for (QString arg : args)
            resolved << arg.replace(QStringLiteral("PROGRAM"), program)
                            .replace(QStringLiteral("INSTALLER"), installerPath)
                            .replace(QStringLiteral("OUT"), out.path())
                            .replace(QStringLiteral("KEY"), keyPath);
        const AdminRun run = RunAdmin(resolved);
        QCOMPARE(run.exitCode, 2);
        QCOMPARE(run.out, QStringList());
        QVERIFY2(run.err.contains(message), qPrintable(run.err));
        // A refused publish must leave OUT exactly as it was.
        QCOMPARE(Snapshot(out.path()), before);
    }

    void sign_refusesWhatTheBarWouldNotTake_data() {
        QTest::addColumn<QStringList>("args"); // RELEASE and KEY stand for the folders' files
        QTest::addColumn<QString>("versionData");
        QTest::addColumn<QByteArray>("keyText"); // empty: a key of keygen
        QTest::addColumn<QString>("message");

        const QStringList normal{"sign", "--key", "KEY", "RELEASE"};
        QTest::newRow("version file without a version")
            << normal << "two-fields.ver" << QByteArray() << "announces no version";
        // A version file with only one line is refused with a list-index error text.
        QTest::newRow("version file of one line")
            << normal << "one-line.ver" << QByteArray() << "List index out of bounds (1)";
        // With no version file in the folder, the message must name setupkovalt05.ver.
        QTest::newRow("no version file") << normal << "" << QByteArray() << "setupkovalt05.ver";
        // The key file holds a public FTPkey line instead of a file written by keygen.
        QTest::newRow("key file holds a public key")
            << normal << "newer.ver" << QByteArray("FTPkey=11qYAYKxCrfVS/7TyWQHOg7hcvPapiMlrwIaaPcHURo=")
            << "is not a key file";
        QTest::newRow("no --key") << QStringList{"sign", "RELEASE"} << "newer.ver" << QByteArray() << "--key";
        // sign refuses --dir even when it names the release folder itself.
        QTest::newRow("--dir given") << QStringList{"--dir", "RELEASE", "sign", "--key", "KEY", "RELEASE"}
                                     << "newer.ver" << QByteArray() << "--dir does not apply";
        // keygen refuses --key.
        QTest::newRow("--key with another command") << QStringList{"keygen", "--key", "KEY", "RELEASE/x.key"}
                                                    << "newer.ver" << QByteArray() << "--key applies only to sign";
    }

    void sign_refusesWhatTheBarWouldNotTake() {
        QFETCH(QStringList, args);
        QFETCH(QString, versionData);
        QFETCH(QByteArray, keyText);
        QFETCH(QString, message);

        QTemporaryDir release, keys;
        QVERIFY(release.isValid() && keys.isValid());
        const QString keyPath = keys.filePath(QStringLiteral("vydavatel.key"));
        // An empty keyText means the key file comes from keygen.
        if (keyText.isEmpty()) {
            QString error;
            QVERIFY2(!MakeKey(keyPath, &error).isEmpty(), qPrintable(error));
        } else {
            QVERIFY(updatetest::WriteAll(keyPath, keyText));
        }
        // Copies the named data file into the release folder as setupkovalt05.ver. An empty name
        // leaves the folder without a version file.
        if (!versionData.isEmpty())
            QVERIFY(updatetest::WriteAll(release.filePath(QStringLiteral("setupkovalt05.ver")),
                                         updatetest::ReadAll(updatetest::DataFile(versionData))));
        // An installer is always present, so each refusal comes from the version file, the key or
        // the arguments.
        QVERIFY(updatetest::WriteAll(release.filePath(QStringLiteral("setupkovalt05.exe")), "installer"));
        const QMap<QString, QString> before = Snapshot(release.path());

        QStringList resolved;
        for (QString arg : args)
            resolved << arg.replace(QStringLiteral("RELEASE"), release.path()).replace(QStringLiteral("KEY"), keyPath);
        const AdminRun run = RunAdmin(resolved);
        QCOMPARE(run.exitCode, 2);
        QCOMPARE(run.out, QStringList());
        QVERIFY2(run.err.contains(message), qPrintable(run.err));
        // A refused sign must not write a signature file or change anything else in the folder.
        QCOMPARE(Snapshot(release.path()), before);
    }
};

QTEST_GUILESS_MAIN(TestAdminSign)
#include "tst_admin_sign.moc"
