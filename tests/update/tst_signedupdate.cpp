// The update check with an update key (FTPkey), against a real FTP server on 127.0.0.1.

#include "updatetesthelpers.h"

#include "update/idftp.h"
#include "update/signature.h"
#include "update/updatecheck.h"
#include "util/textfile.h"

#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

using namespace updatetest;

namespace {
// Runs the full update check against a local FTP server fixture, with and without an FTPkey in the
// ini. Each slot prepares an UpdateSite: it publishes a version file, the installer and optionally
// a .sig, starts FtpFixture on the site, then writes the ini with the server's port and the key.
// RunUpdateCheck then works through a TestHost that records every progress, message and start
// event. The slot checks the outcome, the recorded events, which files are left in the program
// folder, the log line and which RETR commands the server received. SignatureFor and
// SignWithPython make signature files, and EndA and EndE give the expected event sequences.
const QString kVer = QStringLiteral("setupkovalt05.ver");
const QString kExe = QStringLiteral("setupkovalt05.exe");
const QString kSig = QStringLiteral("setupkovalt05.sig");
// What newer.ver announces; the program file is two seconds older.
const QString kRemote = QStringLiteral("2026-03-14 09:26:54");
// kOtherSeed is also handed to the Python signer, so the key that signer prints must equal
// FtpKey(kOtherSeed).
const QByteArray kSeed = QByteArray::fromHex("c5aa8df43f9f837bedb7442f31dcb7b166d38535076f094b85ce3a2e0b4458f7");
const QByteArray kOtherSeed = QByteArray::fromHex("f5e5767cf153319517630f226876b86c8160cc583bc013744c6bf255f5cc0ee5");

// Gives only the base64 of the public key; writeIni supplies the FTPkey name.
QString FtpKey(const QByteArray& seed = kSeed) {
    return QString::fromLatin1(kovalt::PublicKeyOf(seed).toBase64());
}

// Size and digest come from the exact bytes given, so the signature vouches only for those bytes.
// The defaults are the announced version and the installer name that the check expects.
QByteArray SignatureFor(const QByteArray& installer, const QString& version = kRemote, const QByteArray& seed = kSeed,
                        const QString& name = QStringLiteral("setupkovalt05.exe")) {
    const kovalt::SignedRelease release{name, installer.size(), kovalt::Sha256Of(installer), version};
    return kovalt::SignatureFileText(release, seed);
}

// Signs with python3-cryptography instead of our own library; gives the public key it used.
QString SignWithPython(const QString& installerPath, const QString& outPath, QString* error) {
    // Runs sign/ed25519sign.py from KOVALT_FIXTURE_DIR with the seed, the installer path, the
    // version and the output path. The script prints the public key on stdout.
    QProcess process;
    process.start(qEnvironmentVariable("KOVALT_FTP_PYTHON", QStringLiteral("/usr/bin/python3")),
                  {qEnvironmentVariable("KOVALT_FIXTURE_DIR") + QStringLiteral("/sign/ed25519sign.py"),
                   QStringLiteral("--seed"), QString::fromLatin1(kOtherSeed.toBase64()), QStringLiteral("--installer"),
                   installerPath, QStringLiteral("--version"), kRemote, QStringLiteral("--out"), outPath});
    // On a timeout or a non-zero exit, stderr goes into *error and the empty result tells the
    // caller that signing failed.
    if (!process.waitForFinished(30000) || process.exitCode() != 0) {
        *error = QString::fromUtf8(process.readAllStandardError());
        return QString();
    }
    return QString::fromLatin1(process.readAllStandardOutput().trimmed());
}

// A refused signature has its own warning box naming the reason; other failures the connection's.
QStringList EndE(const QString& refusedReason = QString()) {
    // An empty reason gives the generic connection-error box. Otherwise the warning box holds the
    // fixed refusal text, '\r' as the in-box line break, then the reason and a full stop.
    const QString box = refusedReason.isEmpty()
                            ? QStringLiteral("message Kovalt05: ") + kErrorText
                            : QStringLiteral("warning Kovalt05: Nová verze nebyla nainstalována: instalátor nemá "
                                             "platný podpis!\rDůvod: ") +
                                  refusedReason + u'.';
    // A failure shows the progress, hides it, shows the box, hides it again and ends in "ready",
    // so the host must see exactly this order.
    return {QStringLiteral("progress shown"), QStringLiteral("progress hidden"), box, QStringLiteral("progress hidden"),
            QStringLiteral("ready")};
}
QStringList EndA(const QString& programDir) {
    // A hand-off starts the installer with /DIR set to the quoted program folder, then terminates.
    return {QStringLiteral("progress shown"), QStringLiteral("progress hidden"),
            QStringLiteral("message Kovalt05: ") + kHandOffText,
            QStringLiteral("start setupkovalt05.exe /DIR=\"%1\"").arg(programDir), QStringLiteral("terminate")};
}
} // namespace

class TestSignedUpdate : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(kovalt::InitCrypto()); }

    void signedInstaller_isHandedOffOnlyWhenEverythingHolds_data() {
        QTest::addColumn<QString>("ftpKey");       // null: no FTPkey line
        QTest::addColumn<QByteArray>("published"); // the installer on the server
        QTest::addColumn<QByteArray>("signature"); // setupkovalt05.sig on the server; null: none
        QTest::addColumn<QStringList>("serverArgs");
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<QString>("logReason"); // the reason of the NEPLATNÝ PODPIS line; empty: none

        // 300000 bytes; the middle byte at 150000 is changed below.
        const QByteArray installer = AwkwardBytes(300000);
        const QByteArray good = SignatureFor(installer);
        QByteArray oneByte = installer;
        // XOR 0x20 keeps the size, so only the digest check can refuse this installer.
        oneByte[150000] = char(oneByte[150000] ^ 0x20);

        QTest::newRow("signed by the publisher") << FtpKey() << installer << good << QStringList() << "A"
                                                 << "";
        QTest::newRow("no FTPkey: as without signatures")
            << QString() << installer << QByteArray() << QStringList() << "A"
            << "";
        // A null key and an empty key are both unkeyed, because the slot tests isEmpty.
        QTest::newRow("empty FTPkey: as without signatures")
            << QString("") << installer << QByteArray() << QStringList() << "A"
            << "";
        QTest::newRow("one byte changed") << FtpKey() << oneByte << good << QStringList() << "E"
                                          << "obsah instalátoru nesouhlasí s podpisem";
        // 299999 and 300001 bytes against the signed 300000 both give the size reason.
        QTest::newRow("truncated installer") << FtpKey() << installer.left(299999) << good << QStringList() << "E"
                                             << "velikost instalátoru nesouhlasí s podpisem";
        QTest::newRow("longer installer") << FtpKey() << installer + "x" << good << QStringList() << "E"
                                          << "velikost instalátoru nesouhlasí s podpisem";
        QTest::newRow("signed with another key")
            << FtpKey() << installer << SignatureFor(installer, kRemote, kOtherSeed) << QStringList() << "E"
            << "podpis nepatří ke klíči FTPkey";
        QTest::newRow("no signature on the server") << FtpKey() << installer << QByteArray() << QStringList() << "E"
                                                    << "soubor setupkovalt05.sig na serveru chybí";
        // A signed older release left beside a version file that announces a newer one.
        QTest::newRow("older release's signature replayed")
            << FtpKey() << installer << SignatureFor(installer, QStringLiteral("2026-03-14 09:26:50")) << QStringList()
            << "E"
            << "podpis patří jiné verzi";
        QTest::newRow("signed for another file")
            << FtpKey() << installer << SignatureFor(installer, kRemote, kSeed, QStringLiteral("setupjine.exe"))
            << QStringList() << "E"
            << "podpis patří jinému souboru";
        // The fixture serves a 5000-byte .sig, beyond the 4096-byte limit, which is reported as a
        // damaged file.
        QTest::newRow("signature file of 5000 bytes")
            << FtpKey() << installer << good << QStringList{QStringLiteral("--big-retr"), kSig, QStringLiteral("5000")}
            << "E"
            << "soubor setupkovalt05.sig je poškozený";
        // Saved again by an editor that puts a UTF-8 mark first: said as such, not "does not verify".
        QTest::newRow("signature file with a UTF-8 BOM")
            << FtpKey() << installer << QByteArray("\xEF\xBB\xBF") + good << QStringList() << "E"
            << "soubor setupkovalt05.sig začíná značkou BOM (uložte ho jako UTF-8 bez BOM)";
        QTest::newRow("FTPkey not base64") << QString("není klíč") << installer << good << QStringList() << "E"
                                           << "klíč FTPkey v kovalt05.ini je neplatný";
        QTest::newRow("FTPkey of 31 bytes") << QString::fromLatin1(kovalt::PublicKeyOf(kSeed).left(31).toBase64())
                                            << installer << good << QStringList() << "E"
                                            << "klíč FTPkey v kovalt05.ini je neplatný";
        // Not a signature fault: a failed transfer ends as it does without a key, with no log line.
        QTest::newRow("installer transfer dropped")
            << FtpKey() << installer << good << QStringList{QStringLiteral("--drop-retr"), kExe} << "E"
            << "";
    }

    void signedInstaller_isHandedOffOnlyWhenEverythingHolds() {
        QFETCH(QString, ftpKey);
        QFETCH(QByteArray, published);
        QFETCH(QByteArray, signature);
        QFETCH(QStringList, serverArgs);
        QFETCH(QString, outcome);
        QFETCH(QString, logReason);

        UpdateSite site;
        QVERIFY(site.prepare());
        QVERIFY(site.publishData(QStringLiteral("newer.ver")));
        QVERIFY(site.publish(kExe, published));
        // A null signature column means that no .sig is published at all.
        if (!signature.isNull()) QVERIFY(site.publish(kSig, signature));
        // Left by an earlier run: never taken for this one's.
        const bool keyed = !ftpKey.isEmpty();
        // The stale local .sig always matches the published bytes, even in the "one byte changed"
        // row, so only a check that uses the server's .sig refuses that installer.
        if (keyed) QVERIFY(WriteAll(site.at(kSig), SignatureFor(published)));
        QVERIFY(WriteAll(site.at(kExe), published));
        FtpFixture server(site.server.path(), site.serverLog(), serverArgs);
        QVERIFY2(server.ok(), qPrintable(server.error()));
        // Rows without a key still write the FTPkey entry, with a null or empty value.
        QVERIFY(site.writeIni(server.port(), {{QStringLiteral("FTPkey"), ftpKey}}));

        TestHost host;
        host.dir = site.programDir();
        kovalt::IdFtp ftp;
        host.Attach(ftp);
        // OutcomeCode reduces the outcome to the letter used in the rows, "A" for a hand-off and
        // "E" for a failure.
        QCOMPARE(kovalt::OutcomeCode(kovalt::RunUpdateCheck(host, ftp)), outcome);

        const bool handedOff = outcome == QStringLiteral("A");
        QCOMPARE(host.events, handedOff ? EndA(site.programDir()) : EndE(logReason));
        // The installer and the .sig stay in the program folder only after a hand-off, and the
        // .sig only when a key was set. The kept .sig must equal the server's, not the stale copy.
        QCOMPARE(QFile::exists(site.at(kExe)), handedOff);
        if (handedOff) QCOMPARE(ReadAll(site.at(kExe)), published);
        QCOMPARE(QFile::exists(site.at(kSig)), handedOff && keyed);
        if (handedOff && keyed) QCOMPARE(ReadAll(site.at(kSig)), signature);
        // The connection must be closed after every outcome.
        QVERIFY(!ftp.Connected());

        // The log: the hand-off's line, or the refusal's with its reason, or nothing.
        const kovalt::TextFile log = kovalt::ReadTextFileOrEmpty(site.at(QStringLiteral("updlog/kovalt05.log")));
        // The fixed timestamp that TestHost gives, with the hour's leading zero optional.
        const QString stamp = QStringLiteral("^11\\.12\\.2026 0?9:05:07 - ");
        if (handedOff) {
            QCOMPARE(log.lines.size(), 1);
            // Without a key the line says that no signature vouched for the installer.
            const QString end = keyed ? QStringLiteral("NOVÁ VERZE programu$")
                                      : QStringLiteral("NOVÁ VERZE programu \\(instalátor nebyl podepsán\\)$");
            QVERIFY2(QRegularExpression(stamp + end).match(log.lines[0]).hasMatch(), qPrintable(log.lines[0]));
        } else if (!logReason.isEmpty()) {
            QCOMPARE(log.lines.size(), 1);
            // The reason is escaped because it can hold regex characters, such as the parentheses
            // in the BOM row.
            QVERIFY2(QRegularExpression(stamp + QStringLiteral("NEPLATNÝ PODPIS: ") +
                                        QRegularExpression::escape(logReason) + u'$')
                         .match(log.lines[0])
                         .hasMatch(),
                     qPrintable(log.lines[0]));
        } else {
            QCOMPARE(log.lines, QStringList());
        }

        // The installer is fetched only once a valid signature names it; without a key no signature is asked for.
        const QStringList retrieved = server.commands(QStringLiteral("RETR"));
        // The .sig is requested only when a key is set, and not when the key itself is invalid
        // (reasons starting "klíč"). The key is therefore checked before any download.
        QCOMPARE(retrieved.contains(QStringLiteral("RETR setupkovalt05.sig")), keyed && !logReason.startsWith("klíč"));
        // The installer is downloaded only when no refusal happened or when the refusal concerns
        // its own size or content (reasons with "instalátoru"). Other signature faults stop the
        // check before the installer is fetched.
        const bool signatureHeld = logReason.isEmpty() || logReason.contains(QStringLiteral("instalátoru"));
        QCOMPARE(retrieved.contains(QStringLiteral("RETR setupkovalt05.exe")), signatureHeld);
    }

    void independentSigner_isAccepted() {
#ifdef Q_OS_WIN
        QSKIP("A Windows program under Wine cannot start Debian's Python; the Linux build runs this case.");
#endif
        UpdateSite site;
        QVERIFY(site.prepare());
        QVERIFY(site.publishData(QStringLiteral("newer.ver")));
        const QByteArray installer = AwkwardBytes(120000);
        QVERIFY(site.publish(kExe, installer));
        QString error;
        // The signer writes the .sig straight into the served folder and returns the key it used.
        const QString key = SignWithPython(site.updateDir() + u'/' + kExe, site.updateDir() + u'/' + kSig, &error);
        QVERIFY2(!key.isEmpty(), qPrintable(error));
        QCOMPARE(key, FtpKey(kOtherSeed));
        // The Python signer ends its lines in LF, so this slot also shows that LF files from
        // another implementation are accepted.
        QVERIFY(ReadAll(site.updateDir() + u'/' + kSig).endsWith("=\n")); // LF line ends
        FtpFixture server(site.server.path(), site.serverLog());
        QVERIFY2(server.ok(), qPrintable(server.error()));
        QVERIFY(site.writeIni(server.port(), {{QStringLiteral("FTPkey"), key}}));

        TestHost host;
        host.dir = site.programDir();
        kovalt::IdFtp ftp;
        host.Attach(ftp);
        QCOMPARE(kovalt::RunUpdateCheck(host, ftp), kovalt::UpdateOutcome::Install);
        QCOMPARE(host.events, EndA(site.programDir()));
        QCOMPARE(ReadAll(site.at(kExe)), installer);
    }

    void keyButNoNewerBuild_asksForNoSignature() {
        UpdateSite site;
        QVERIFY(site.prepare());
        // The version file announces no newer build.
        QVERIFY(site.publishData(QStringLiteral("equal.ver")));
        QVERIFY(site.publish(kExe, "installer"));
        QVERIFY(site.publish(kSig, SignatureFor("installer")));
        FtpFixture server(site.server.path(), site.serverLog());
        QVERIFY2(server.ok(), qPrintable(server.error()));
        QVERIFY(site.writeIni(server.port(), {{QStringLiteral("FTPkey"), FtpKey()}}));

        TestHost host;
        host.dir = site.programDir();
        kovalt::IdFtp ftp;
        host.Attach(ftp);
        QCOMPARE(kovalt::RunUpdateCheck(host, ftp), kovalt::UpdateOutcome::NoUpdate);
        // Only the version file is fetched; with no newer build, no signature is requested.
        QCOMPARE(server.commands(QStringLiteral("RETR")), QStringList{QStringLiteral("RETR setupkovalt05.ver")});
        // Without an update attempt the log folder is not even created.
        QVERIFY(!QFile::exists(site.at(QStringLiteral("updlog"))));
    }

    void refusalLog_keepsEarlierLinesAndEncoding() {
        UpdateSite site;
        QVERIFY(site.prepare());
        QVERIFY(site.publishData(QStringLiteral("newer.ver")));
        QVERIFY(site.publish(kExe, "installer"));
        QVERIFY(QDir().mkpath(site.at(QStringLiteral("updlog"))));
        const QString logPath = site.at(QStringLiteral("updlog/kovalt05.log"));
        // The log is seeded from a UTF-8 data file, so the slot can check that appending keeps its
        // encoding and its lines.
        QVERIFY(WriteAll(logPath, ReadAll(DataFile(QStringLiteral("log-utf8.log")))));
        const kovalt::TextFile before = kovalt::ReadTextFile(logPath);
        FtpFixture server(site.server.path(), site.serverLog());
        QVERIFY2(server.ok(), qPrintable(server.error()));
        QVERIFY(site.writeIni(server.port(), {{QStringLiteral("FTPkey"), FtpKey()}}));

        TestHost host;
        host.dir = site.programDir();
        kovalt::IdFtp ftp;
        host.Attach(ftp);
        // With a key set and no .sig published, the check ends as Failed and appends its refusal
        // line.
        QCOMPARE(kovalt::RunUpdateCheck(host, ftp), kovalt::UpdateOutcome::Failed);
        const kovalt::TextFile after = kovalt::ReadTextFile(logPath);
        QCOMPARE(after.encoding, before.encoding);
        // Earlier lines must stay unchanged, and exactly one line is added.
        QCOMPARE(after.lines.mid(0, before.lines.size()), before.lines);
        QCOMPARE(after.lines.size(), before.lines.size() + 1);
        QVERIFY2(after.lines.last().endsWith(
                     QStringLiteral(" - NEPLATNÝ PODPIS: soubor setupkovalt05.sig na serveru chybí")),
                 qPrintable(after.lines.last()));
    }
};

// Runs the slots without a GUI application object.
QTEST_GUILESS_MAIN(TestSignedUpdate)
#include "tst_signedupdate.moc"
