// The signature file, the update key and the installer check, without a server.

#include "update/signature.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <sodium.h>

using kovalt::kPublicKeyBytes;
using kovalt::SignatureFault;
using kovalt::SignedRelease;

// Tests the update-signature module without a network: reading an Ed25519 public key from base64,
// exact base64 decoding, the two-line signature file (a signed release line, then the base64
// signature), the name and version check, the installer size and digest check, piecewise SHA-256
// and the secret key file. Most checks are data-driven: each `_data` slot builds rows and the slot
// of the same name fetches and checks them. initTestCase must succeed before anything else,
// because every other slot relies on libsodium. SignLine and Release give fixed signatures and a
// reference release, and the last slot verifies a signature with Python's cryptography package in
// a child process.
Q_DECLARE_METATYPE(kovalt::SignatureFault)

namespace {
// Fixed seeds make every key and signature repeatable. PublicKeyOf(kSeed) equals kRfcPublicKey, as
// secretKeyFile_namesItsFTPkey checks. kOtherSeed gives a second, different key for the "signed by
// another key" rows.
const QByteArray kSeed = QByteArray::fromHex("9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60");
const QByteArray kOtherSeed = QByteArray::fromHex("4ccd089b28ff96da9db6c346ec114e0f5b8a319f35aba624da8cf6ed4fb8a6fb");

// RFC 8032, 7.1, test 1: this seed's public key.
const QByteArray kRfcPublicKey =
    QByteArray::fromHex("d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a");

// Signs any line, so the tests can make signature files that sign wrong or odd content.
QByteArray SignLine(const QByteArray& line, const QByteArray& seed = kSeed) {
    // The buffers take libsodium's own sizes: the signature is crypto_sign_BYTES (64) bytes.
    unsigned char pk[crypto_sign_PUBLICKEYBYTES], sk[crypto_sign_SECRETKEYBYTES], sig[crypto_sign_BYTES];
    // The key pair is derived deterministically from the seed, so the same seed always gives the
    // same signature of the same line.
    crypto_sign_seed_keypair(pk, sk, reinterpret_cast<const unsigned char*>(seed.constData()));
    // Only the line's exact bytes are signed, with no line end. The signature-length output is not
    // needed because a detached signature always has the fixed size.
    crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(line.constData()),
                         static_cast<unsigned long long>(line.size()), sk);
    // 64 bytes are 21 groups of three plus one byte, so the text is 22 × 4 = 88 characters ending
    // in "==". The "cut short" and "bytes above 127" rows rely on this length.
    return QByteArray(reinterpret_cast<const char*>(sig), sizeof sig).toBase64();
}

// The reference release whose ReleaseLine the rows sign. On success, parsed files must give back
// the same line.
SignedRelease Release() {
    return SignedRelease{QStringLiteral("setupkovalt05.exe"), 70000, kovalt::Sha256Of("installer"),
                         QStringLiteral("2026-03-14 09:26:54")};
}
} // namespace

class TestSignature : public QObject {
    Q_OBJECT

private slots:
    // Every other slot calls libsodium through this module or SignLine, so a failure here should
    // stop the run.
    void initTestCase() { QVERIFY(kovalt::InitCrypto()); }

    void publicKey_acceptsOnlyThirtyTwoBytesOfStandardBase64_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");

        // 32 bytes are ten groups of three plus two bytes, so the text is 44 characters with a
        // single "=". The rows below damage it in one way each.
        const QString good = QString::fromLatin1(kRfcPublicKey.toBase64());
        QTest::newRow("the RFC 8032 key") << good << true;
        QTest::newRow("empty") << QString() << false;
        // With the "=" gone the text is 43 characters. Unpadded input must be refused even though
        // the bytes could be recovered.
        QTest::newRow("padding left out") << good.chopped(1) << false;
        // The bytes 0xfb 0xff come first, so the text starts with '-' and '_' where the standard
        // alphabet has '+' and '/'. The length is right and only the alphabet is wrong.
        QTest::newRow("URL-safe alphabet")
            << QString::fromLatin1(
                   QByteArray::fromHex("fbff" + QByteArray(60, '0')).toBase64(QByteArray::Base64UrlEncoding))
            << false;
        // A reader that skips whitespace would decode the same 32 bytes, so the parser must refuse
        // it rather than ignore it.
        QTest::newRow("blank inside") << good.left(20) + u' ' + good.mid(20) << false;
        QTest::newRow("line break inside") << good.left(20) + u'\n' + good.mid(20) << false;
        // 31 bytes give 44 characters ending "==", and 33 bytes give 44 characters with no
        // padding. Length alone therefore cannot tell these from a key, and the decoded size must
        // be checked.
        QTest::newRow("31 bytes") << QString::fromLatin1(kRfcPublicKey.left(31).toBase64()) << false;
        QTest::newRow("33 bytes") << QString::fromLatin1((kRfcPublicKey + 'x').toBase64()) << false;
        // The last character carries two bits that must be zero: "...Gg=" and "...Gh=" would be one key.
        QString loose = good;
        // Index 42 is the last data character. Its value is a multiple of four because its two low
        // bits are padding. One code point up is always the next alphabet letter (for example A→B
        // or 8→9), so exactly the lowest padding bit becomes 1.
        loose[42] = QChar(loose[42].unicode() + 1);
        QTest::newRow("padding bits not zero") << loose << false;
        // The "=" is replaced by a character outside ASCII, so narrowing the text to bytes must
        // not let it pass.
        QTest::newRow("a letter that is no ASCII") << good.left(43) + u'ě' << false;
        // The parser checks only the form. A seed is 32 bytes too, so its base64 passes as a key.
        QTest::newRow("the secret key file's line") << QString::fromLatin1(kSeed.toBase64()) << true;
    }

    void publicKey_acceptsOnlyThirtyTwoBytesOfStandardBase64() {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        const std::optional<QByteArray> key = kovalt::ParsePublicKey(text);
        QCOMPARE(key.has_value(), valid);
        // Re-encoding the parsed bytes must give the input back, which shows that only the one
        // canonical text of each key is accepted.
        if (valid) QCOMPARE(QString::fromLatin1(key->toBase64()), text);
    }

    void base64_acceptsOnlyItsAlphabet_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("valid");

        const QByteArray good = kRfcPublicKey.toBase64();
        QTest::newRow("standard") << good << true;
        // libsodium alone reads these as digits.
        QTest::newRow("bytes above 127 in place of digits") << QByteArray("\xbf\xbe\xba\xbc") + good.mid(4) << false;
        QTest::newRow("a byte above 127 before the padding") << good.left(42) + "\xc0=" << false;
        // "=" is valid only at the end. Here it replaces one character, so the length is still 44.
        QTest::newRow("padding inside") << good.left(20) + "=" + good.mid(21) << false;
        // The NUL keeps the length at 44. A reader that stops at the first zero byte would see a
        // short text instead.
        QTest::newRow("NUL inside") << good.left(20) + QByteArray(1, '\0') + good.mid(21) << false;
    }

    void base64_acceptsOnlyItsAlphabet() {
        QFETCH(QByteArray, text);
        QFETCH(bool, valid);
        // The secret key file reader must give the same verdict as the exact decoder. Its
        // "standard" row also shows that a bare base64 line without a line end is read as a seed.
        QCOMPARE(kovalt::DecodeBase64Exact(text, kPublicKeyBytes).has_value(), valid);
        QCOMPARE(kovalt::ParseSecretKeyFile(text).has_value(), valid);
    }

    void signatureFile_verifiesBeforeItIsRead_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("seed");
        QTest::addColumn<SignatureFault>("fault");

        // The file is this line, a line end, then the base64 signature. The seed column picks the
        // verifying key via PublicKeyOf in the test slot.
        const QByteArray line = kovalt::ReleaseLine(Release());
        const QByteArray sig = SignLine(line);
        QTest::newRow("CR LF") << line + "\r\n" + sig + "\r\n" << kSeed << SignatureFault::None;
        QTest::newRow("LF") << line + "\n" + sig + "\n" << kSeed << SignatureFault::None;
        // A line end after the signature is optional; CR LF and LF are both accepted.
        QTest::newRow("no line end after the signature") << line + "\n" + sig << kSeed << SignatureFault::None;
        QTest::newRow("signed by another key") << line + "\r\n" + sig + "\r\n"
                                               << kOtherSeed << SignatureFault::BadSignature;
        QByteArray changed = line;
        // The first tab follows the file name, so the next byte is the size's first digit. The
        // line stays well-formed, so only the signature can catch the change.
        changed[changed.indexOf('\t') + 1] = '8'; // the size 70000 becomes 80000
        QTest::newRow("signed line changed") << changed + "\r\n" + sig + "\r\n"
                                             << kSeed << SignatureFault::BadSignature;
        QByteArray flipped = QByteArray::fromBase64(sig);
        // The lowest bit of byte 10 of the 64 signature bytes is flipped. The result is still
        // well-formed base64 of 64 bytes, so the fault must be BadSignature, not Malformed.
        flipped[10] = char(flipped[10] ^ 1);
        QTest::newRow("signature changed") << line + "\r\n" + flipped.toBase64() + "\r\n"
                                           << kSeed << SignatureFault::BadSignature;
        // The blank becomes part of the first line, which then no longer matches the signed bytes.
        QTest::newRow("blank after the signed line") << line + " \r\n" + sig + "\r\n"
                                                     << kSeed << SignatureFault::BadSignature;
        QTest::newRow("one line only") << line + "\r\n" << kSeed << SignatureFault::Malformed;
        QTest::newRow("empty file") << QByteArray() << kSeed << SignatureFault::Malformed;
        // At most one line end may follow the signature. Any further line, even an empty one,
        // makes the file Malformed.
        QTest::newRow("a third line") << line + "\r\n" + sig + "\r\nmore\r\n" << kSeed << SignatureFault::Malformed;
        QTest::newRow("an empty third line") << line + "\r\n" + sig + "\r\n\r\n" << kSeed << SignatureFault::Malformed;
        // 84 characters decode to 63 bytes, one short of a signature.
        QTest::newRow("signature cut short") << line + "\r\n" + sig.left(84) + "\r\n"
                                             << kSeed << SignatureFault::Malformed;
        QTest::newRow("signature not base64") << line + "\r\n" + QByteArray(88, '*') + "\r\n"
                                              << kSeed << SignatureFault::Malformed;
        // 86 + 2 = 88 characters, the right length, but the bytes are outside the alphabet.
        QTest::newRow("signature of bytes above 127") << line + "\r\n" + QByteArray(86, '\xc1') + "==\r\n"
                                                      << kSeed << SignatureFault::Malformed;
        // These rows carry valid signatures of what they contain, so the refusal comes from the
        // format rules alone. A bare CR inside a line and text over 4096 bytes are both refused.
        QTest::newRow("lone CR inside the signed line") << line + "\rx\r\n" + SignLine(line + "\rx") + "\r\n"
                                                        << kSeed << SignatureFault::Malformed;
        QTest::newRow("longer than 4 KiB")
            << line + QByteArray(4096, 'x') + "\r\n" + SignLine(line + QByteArray(4096, 'x')) << kSeed
            << SignatureFault::Malformed;

        // Signed, so the key vouches for them, but not in the format.
        auto signedLine = [](const QByteArray& l) { return l + "\r\n" + SignLine(l) + "\r\n"; };
        // The release line has four tab-separated fields: file name, decimal size, the digest as
        // 64 lower-case hex digits, and the version in UTF-8. Each row below breaks exactly one of
        // these rules.
        const QByteArray hex = kovalt::Sha256Of("installer").toHex();
        QTest::newRow("three fields") << signedLine("setupkovalt05.exe\t70000\t" + hex) << kSeed
                                      << SignatureFault::Malformed;
        QTest::newRow("five fields") << signedLine("setupkovalt05.exe\t70000\t" + hex + "\tv\tx") << kSeed
                                     << SignatureFault::Malformed;
        QTest::newRow("upper-case digest")
            << signedLine("setupkovalt05.exe\t70000\t" + hex.toUpper() + "\tv") << kSeed << SignatureFault::Malformed;
        QTest::newRow("short digest") << signedLine("setupkovalt05.exe\t70000\t" + hex.left(62) + "\tv") << kSeed
                                      << SignatureFault::Malformed;
        QTest::newRow("size with a sign")
            << signedLine("setupkovalt05.exe\t+70000\t" + hex + "\tv") << kSeed << SignatureFault::Malformed;
        QTest::newRow("size empty") << signedLine("setupkovalt05.exe\t\t" + hex + "\tv") << kSeed
                                    << SignatureFault::Malformed;
        QTest::newRow("version not UTF-8")
            << signedLine("setupkovalt05.exe\t70000\t" + hex + "\t\xff") << kSeed << SignatureFault::Malformed;
    }

    void signatureFile_verifiesBeforeItIsRead() {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, seed);
        QFETCH(SignatureFault, fault);

        SignedRelease release;
        // The verifying key is derived from the row's seed, so the kOtherSeed row checks a kSeed
        // signature against the wrong key.
        QCOMPARE(kovalt::ReadSignatureFile(bytes, kovalt::PublicKeyOf(seed), &release), fault);
        // Comparing through ReleaseLine checks all four parsed fields at once against the
        // reference release.
        if (fault == SignatureFault::None) QCOMPARE(kovalt::ReleaseLine(release), kovalt::ReleaseLine(Release()));
    }

    void signatureFileText_isReadBackByTheCheck() {
        SignedRelease release = Release();
        release.version = QStringLiteral("2026-03-14 09:26:54 č"); // UTF-8 in the signed line
        const QByteArray text = kovalt::SignatureFileText(release, kSeed);
        // Both lines end in CR LF, so the text holds exactly two line feeds and no third line.
        QVERIFY(text.endsWith("\r\n"));
        QCOMPARE(text.count('\n'), 2);
        SignedRelease back;
        QCOMPARE(kovalt::ReadSignatureFile(text, kRfcPublicKey, &back), SignatureFault::None);
        QCOMPARE(back.fileName, release.fileName);
        QCOMPARE(back.size, release.size);
        QCOMPARE(back.sha256, release.sha256);
        QCOMPARE(back.version, release.version);
        // Ed25519 signs deterministically: RFC 8032's key gives RFC 8032's signature of the empty message.
        QCOMPARE(
            QByteArray::fromBase64(SignLine(QByteArray())).toHex(),
            QByteArray("e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9b46"
                       "bd25bf5f0595bbe24655141438e7a100b"));
    }

    void release_mustNameTheInstallerAndTheAnnouncedVersion_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("version");
        QTest::addColumn<SignatureFault>("fault");

        QTest::newRow("this installer, this version") << "setupkovalt05.exe"
                                                      << "2026-03-14 09:26:54" << SignatureFault::None;
        QTest::newRow("an older release replayed") << "setupkovalt05.exe"
                                                   << "2026-03-14 09:26:52" << SignatureFault::WrongVersion;
        QTest::newRow("a newer release") << "setupkovalt05.exe"
                                         << "2026-03-14 09:26:56" << SignatureFault::WrongVersion;
        // The version must match exactly: older, newer and prefixed versions are all refused, so
        // this is no ordering comparison.
        QTest::newRow("the version with more after it") << "setupkovalt05.exe"
                                                        << "2026-03-14 09:26:54x" << SignatureFault::WrongVersion;
        QTest::newRow("another program") << "setupjine.exe"
                                         << "2026-03-14 09:26:54" << SignatureFault::WrongName;
        // The installer name is compared with letter case.
        QTest::newRow("name in other letter case") << "SETUPKOVALT05.EXE"
                                                   << "2026-03-14 09:26:54" << SignatureFault::WrongName;
    }

    void release_mustNameTheInstallerAndTheAnnouncedVersion() {
        QFETCH(QString, name);
        QFETCH(QString, version);
        QFETCH(SignatureFault, fault);
        SignedRelease release = Release();
        release.fileName = name;
        release.version = version;
        // CheckRelease takes the expected installer name and the announced version. In each row
        // only one of them differs from Release().
        QCOMPARE(
            kovalt::CheckRelease(release, QStringLiteral("setupkovalt05.exe"), QStringLiteral("2026-03-14 09:26:54")),
            fault);
    }

    void installer_mustHaveTheSignedSizeAndDigest_data() {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QByteArray>("digest");
        QTest::addColumn<SignatureFault>("fault");

        const QByteArray digest = kovalt::Sha256Of("installer");
        QByteArray lastBit = digest;
        // The lowest bit of the last of the 32 digest bytes is flipped, so the digest is compared
        // over its full length.
        lastBit[31] = char(lastBit[31] ^ 1);
        QTest::newRow("same") << qint64(70000) << digest << SignatureFault::None;
        QTest::newRow("one byte short") << qint64(69999) << digest << SignatureFault::SizeMismatch;
        QTest::newRow("one byte more") << qint64(70001) << digest << SignatureFault::SizeMismatch;
        QTest::newRow("last bit of the digest") << qint64(70000) << lastBit << SignatureFault::HashMismatch;
        // An empty digest must give HashMismatch, not a match or a size fault.
        QTest::newRow("no digest") << qint64(70000) << QByteArray() << SignatureFault::HashMismatch;
    }

    void installer_mustHaveTheSignedSizeAndDigest() {
        QFETCH(qint64, size);
        QFETCH(QByteArray, digest);
        QFETCH(SignatureFault, fault);
        QCOMPARE(kovalt::CheckInstaller(Release(), size, digest), fault);
    }

    void sha256_piecesGiveTheDigestOfTheWhole() {
        // The well-known SHA-256 digest of "abc" anchors the one-shot function before the
        // piecewise check.
        QCOMPARE(kovalt::Sha256Of("abc").toHex(),
                 QByteArray("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
        QByteArray data(300000, Qt::Uninitialized);
        // The bytes vary with their index, so a piece added twice, left out or out of order would
        // change the digest.
        for (int i = 0; i < data.size(); ++i)
            data[i] = char((quint32(i) * 7919u) >> 3);
        kovalt::Sha256 pieces;
        // Steps are 1, 4, 13, 40, 121 and so on (each is three times the last plus one), starting
        // at offsets 0, 1, 5, 18, 58. The pieces therefore cut across SHA-256's 64-byte blocks at
        // varied places. The last piece is cut to the bytes that remain.
        for (qsizetype at = 0, step = 1; at < data.size(); at += step, step = step * 3 + 1)
            pieces.Add(data.constData() + at, std::min<qsizetype>(step, data.size() - at));
        // Qt's own one-shot SHA-256 of the whole buffer is the reference.
        QCOMPARE(pieces.Final(), QCryptographicHash::hash(data, QCryptographicHash::Sha256));
    }

    void secretKeyFile_givesBackItsSeed_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("valid");

        // The written file holds comment lines starting with "#" and one base64 seed line. The
        // rows check that comments are skipped and that exactly one key line must be present.
        const QByteArray written = kovalt::SecretKeyFileText(kSeed);
        QTest::newRow("as written") << written << true;
        QTest::newRow("LF line ends") << QByteArray(written).replace("\r\n", "\n") << true;
        QTest::newRow("empty") << QByteArray() << false;
        QTest::newRow("comments only") << QByteArray("# nothing\r\n") << false;
        // A second key line makes the file invalid rather than letting the reader pick one of the
        // two.
        QTest::newRow("two keys") << written + kOtherSeed.toBase64() + "\r\n" << false;
        // An "FTPkey=" line is the public key's ini form, not a seed line, so it is refused.
        QTest::newRow("a public key's FTPkey line") << QByteArray("FTPkey=") + kRfcPublicKey.toBase64() << false;
    }

    void secretKeyFile_givesBackItsSeed() {
        QFETCH(QByteArray, text);
        QFETCH(bool, valid);
        const std::optional<QByteArray> seed = kovalt::ParseSecretKeyFile(text);
        QCOMPARE(seed.has_value(), valid);
        if (valid) QCOMPARE(*seed, kSeed);
    }

    void secretKeyFile_namesItsFTPkey() {
        const QByteArray seed = kovalt::NewSecretSeed();
        // Each call must give 32 fresh random bytes. Two calls are expected to differ.
        QCOMPARE(seed.size(), 32);
        QVERIFY(seed != kovalt::NewSecretSeed());
        const QString line = kovalt::FtpKeyLine(kovalt::PublicKeyOf(seed));
        // The secret key file carries its public key's FTPkey line as a "# " comment ending in CR
        // LF, so the publisher can copy it into the ini.
        QVERIFY(kovalt::SecretKeyFileText(seed).contains("# " + line.toLatin1() + "\r\n"));
        QCOMPARE(kovalt::FtpKeyLine(kRfcPublicKey),
                 QStringLiteral("FTPkey=11qYAYKxCrfVS/7TyWQHOg7hcvPapiMlrwIaaPcHURo="));
        // Ties kSeed to the RFC 8032 test key, which the round-trip and determinism checks above
        // rely on.
        QCOMPARE(kovalt::PublicKeyOf(kSeed), kRfcPublicKey);
    }

    // The other direction of the test with the independent signer: what we sign, OpenSSL verifies.
    void ourSignature_verifiesWithAnIndependentImplementation() {
#ifdef Q_OS_WIN
        QSKIP("A Windows program under Wine cannot start Debian's Python; the Linux build runs this case.");
#endif
        // KOVALT_FTP_PYTHON can name another interpreter; otherwise /usr/bin/python3 is used.
        const QString python = qEnvironmentVariable("KOVALT_FTP_PYTHON", QStringLiteral("/usr/bin/python3"));
        const QByteArray text = kovalt::SignatureFileText(Release(), kSeed);
        // Splitting on LF leaves each line with its CR. chopped(1) removes it, and the empty piece
        // after the final LF is unused.
        const QList<QByteArray> lines = text.split('\n');
        // The script takes the key, the signed line and the signature as argv[1..3]. verify raises
        // on a bad signature, which makes the exit code non-zero.
        const QString script =
            QStringLiteral("import base64,sys\n"
                           "from cryptography.hazmat.primitives.asymmetric.ed25519 import Ed25519PublicKey\n"
                           "k=Ed25519PublicKey.from_public_bytes(base64.b64decode(sys.argv[1]))\n"
                           "k.verify(base64.b64decode(sys.argv[3]), sys.argv[2].encode('utf-8'))\n"
                           "print('verified')\n");
        QProcess process;
        process.start(python, {QStringLiteral("-c"), script, QString::fromLatin1(kRfcPublicKey.toBase64()),
                               QString::fromUtf8(lines[0].chopped(1)), QString::fromLatin1(lines[1].chopped(1))});
        // A 30-second limit keeps a hung interpreter from stalling the run.
        QVERIFY(process.waitForFinished(30000));
        QCOMPARE(process.exitCode(), 0);
        QCOMPARE(process.readAllStandardOutput().trimmed(), QByteArray("verified"));
    }
};

// Runs the slots without a GUI application object.
QTEST_GUILESS_MAIN(TestSignature)
#include "tst_signature.moc"
