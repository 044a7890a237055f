// keygen and sign: the publisher's side of signed updates.
#include "commands.h"
#include "output.h"

#include "update/signature.h"
#include "update/updatecheck.h"
#include "util/fileutil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

namespace kovalt::admin {

namespace {
const QString kVersionFile = ProgramFiles::VersionFile();
const QString kInstaller = ProgramFiles::Installer();
const QChar kTab = u'\t';

QString Shown(const QString& path) {
    return QDir::toNativeSeparators(path);
}

QByteArray ReadSmallFile(const QString& path, qint64 limit) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("Cannot open file \"%1\". %2").arg(Shown(path), file.errorString()));
    const QByteArray bytes = file.read(limit + 1);
    if (bytes.size() > limit)
        throw Error(QStringLiteral("\"%1\" is larger than %2 bytes").arg(Shown(path)).arg(limit));
    return bytes;
}

// Size and SHA-256 of a file of any length, read in pieces.
SignedRelease HashFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("Cannot open file \"%1\". %2").arg(Shown(path), file.errorString()));
    Sha256 hash;
    SignedRelease release;
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 n = file.read(buffer.data(), buffer.size());
        if (n < 0) throw Error(QStringLiteral("Cannot read file \"%1\". %2").arg(Shown(path), file.errorString()));
        if (n == 0) break;
        hash.Add(buffer.constData(), n);
        release.size += n;
    }
    release.sha256 = hash.Final();
    return release;
}
} // namespace

int KeyGen(const QString& file) {
    const QFileInfo target(file);
    if (target.exists() || target.isSymLink())
        throw Error(QStringLiteral("\"%1\" already exists; a key file is never overwritten").arg(Shown(file)));
    const QByteArray seed = NewSecretSeed();
    if (seed.isEmpty()) throw Error(FaultText(SignatureFault::NoCrypto));
    const QByteArray text = SecretKeyFileText(seed);

    // A temporary file is readable by its owner only from its creation on; the rename never
    // replaces a file that appeared meanwhile.
    QTemporaryFile temp(target.absolutePath() + QStringLiteral("/.kovalt05-key-XXXXXX"));
    if (!temp.open())
        throw Error(QStringLiteral("Cannot create file \"%1\". %2").arg(Shown(file), temp.errorString()));
    if (temp.write(text) != text.size() || !temp.flush())
        throw Error(QStringLiteral("Cannot write file \"%1\". %2").arg(Shown(file), temp.errorString()));
    temp.close();
    // The temporary file renames itself: a plain QFile::rename of its name fails on Windows while
    // the temporary file object still owns it. Neither replaces an existing target (on Linux
    // atomically).
    if (!temp.rename(target.absoluteFilePath())) {
        if (QFileInfo::exists(file))
            throw Error(QStringLiteral("\"%1\" already exists; a key file is never overwritten").arg(Shown(file)));
        throw Error(QStringLiteral("Cannot create file \"%1\".").arg(Shown(file)));
    }
    temp.setAutoRemove(false);
    PrintLine(FtpKeyLine(PublicKeyOf(seed)));
    return ExitOk;
}

int Sign(const QString& keyFile, const QString& dir) {
    const std::optional<QByteArray> seed = ParseSecretKeyFile(ReadSmallFile(keyFile, 4096));
    if (!seed) throw Error(QStringLiteral("\"%1\" is not a key file of kovalt05-admin keygen").arg(Shown(keyFile)));
    const QString folder = QDir(dir).absolutePath() + u'/';

    // The version exactly as the bar takes it from this version file.
    const QString versionPath = folder + kVersionFile;
    ReadSmallFile(versionPath, kMaxVersionFileBytes);
    const QString version = RemoteVersion(ReadVersionFile(versionPath).lines);
    if (version.isEmpty())
        throw Error(QStringLiteral("\"%1\" announces no version: its second line has fewer than three TAB-separated "
                                   "fields")
                        .arg(Shown(versionPath)));

    SignedRelease release = HashFile(folder + kInstaller);
    release.fileName = kInstaller;
    release.version = version;
    const QByteArray signatureFile = SignatureFileText(release, *seed);
    const QByteArray publicKey = PublicKeyOf(*seed);
    // What goes out must be what the bar accepts.
    SignedRelease check;
    if (signatureFile.isEmpty() || ReadSignatureFile(signatureFile, publicKey, &check) != SignatureFault::None ||
        ReleaseLine(check) != ReleaseLine(release))
        throw Error(QStringLiteral("the signature cannot be made: ") + FaultText(SignatureFault::NoCrypto));
    WriteFileAtomic(folder + kSignatureFile, signatureFile);

    PrintLine(QStringLiteral("signed") + kTab + release.fileName + kTab + QString::number(release.size) + kTab +
              QString::fromLatin1(release.sha256.toHex()) + kTab + release.version);
    PrintLine(FtpKeyLine(publicKey));
    return ExitOk;
}

} // namespace kovalt::admin
