// keygen, sign and publish: the publisher's side of updates.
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
    if (bytes.size() > limit) throw Error(QStringLiteral("\"%1\" is larger than %2 bytes").arg(Shown(path)).arg(limit));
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

std::optional<QByteArray> ReadKey(const QString& keyFile) {
    const std::optional<QByteArray> seed = ParseSecretKeyFile(ReadSmallFile(keyFile, 4096));
    if (!seed) throw Error(QStringLiteral("\"%1\" is not a key file of kovalt05-admin keygen").arg(Shown(keyFile)));
    return seed;
}

// The signature file for release, checked as the bar will check it.
QByteArray SignedText(const SignedRelease& release, const QByteArray& seed) {
    const QByteArray signatureFile = SignatureFileText(release, seed);
    SignedRelease check;
    if (signatureFile.isEmpty() ||
        ReadSignatureFile(signatureFile, PublicKeyOf(seed), &check) != SignatureFault::None ||
        ReleaseLine(check) != ReleaseLine(release))
        throw Error(QStringLiteral("the signature cannot be made: ") + FaultText(SignatureFault::NoCrypto));
    return signatureFile;
}

// The installer's build writes the release it installs into its version information (UTF-16, as
// every string there): an installer made from another program would give the installed program
// another date than the version file announces, and the bar would update again and again.
bool CarriesRelease(const QString& installer, const QString& version) {
    QFile file(installer);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("Cannot open file \"%1\". %2").arg(Shown(installer), file.errorString()));
    const QByteArray wanted(reinterpret_cast<const char*>(version.utf16()), version.size() * 2);
    QByteArray window;
    for (;;) {
        const QByteArray piece = file.read(1 << 20);
        if (piece.isEmpty()) return false;
        window = window.right(wanted.size()) + piece;
        if (window.contains(wanted)) return true;
    }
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
    if (!temp.open()) throw Error(QStringLiteral("Cannot create file \"%1\". %2").arg(Shown(file), temp.errorString()));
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
    const std::optional<QByteArray> seed = ReadKey(keyFile);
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
    // What goes out must be what the bar accepts.
    const QByteArray signatureFile = SignedText(release, *seed);
    const QByteArray publicKey = PublicKeyOf(*seed);
    WriteFileAtomic(folder + kSignatureFile, signatureFile);

    PrintLine(QStringLiteral("signed") + kTab + release.fileName + kTab + QString::number(release.size) + kTab +
              QString::fromLatin1(release.sha256.toHex()) + kTab + release.version);
    PrintLine(FtpKeyLine(publicKey));
    return ExitOk;
}

int Publish(const QString& keyFile, const QString& program, const QString& installer, const QString& outDir) {
    std::optional<QByteArray> seed;
    if (!keyFile.isEmpty()) seed = ReadKey(keyFile);
    if (!QFileInfo(program).isFile()) throw Error(QStringLiteral("program file not found: %1").arg(Shown(program)));
    if (!QFileInfo(installer).isFile()) throw Error(QStringLiteral("installer not found: %1").arg(Shown(installer)));

    // The release is the program's date exactly as the bar reads its own, so the installed program
    // announces the same version and the next check finds nothing newer.
    const QString version = ProgramFileVersion(program);
    if (!CarriesRelease(installer, version))
        throw Error(QStringLiteral("\"%1\" does not install release %2 of \"%3\": build the installer again from "
                                   "this program")
                        .arg(Shown(installer), version, Shown(program)));

    if (!QDir().mkpath(outDir)) throw Error(QStringLiteral("Cannot create folder \"%1\".").arg(Shown(outDir)));
    const QString folder = QDir(outDir).absolutePath() + u'/';
    const QString versionPath = folder + kVersionFile;
    if (QFileInfo::exists(versionPath)) {
        ReadSmallFile(versionPath, kMaxVersionFileBytes);
        const QString published = RemoteVersion(ReadVersionFile(versionPath).lines);
        if (!IsNewerVersion(version, published))
            throw Error(QStringLiteral("release %1 is not newer than release %2 of \"%3\"; workstations would not "
                                       "install it")
                            .arg(version, published, Shown(versionPath)));
    }

    SignedRelease release = HashFile(installer);
    release.fileName = kInstaller;
    release.version = version;
    const QByteArray versionFile = (QStringLiteral("Kovalt05\r\n") + kInstaller + kTab + QString::number(release.size) +
                                    kTab + version + QStringLiteral("\r\n"))
                                       .toLatin1();
    const QByteArray signatureFile = seed ? SignedText(release, *seed) : QByteArray();

    // The installer first and the version file last: until the new version is announced, no
    // workstation asks for the rest. A copy onto itself (publishing in place) keeps the file.
    if (QFileInfo(installer).canonicalFilePath() != QFileInfo(folder + kInstaller).canonicalFilePath()) {
        QFile source(installer);
        if (!source.open(QIODevice::ReadOnly))
            throw Error(QStringLiteral("Cannot open file \"%1\". %2").arg(Shown(installer), source.errorString()));
        const QByteArray bytes = source.readAll();
        if (bytes.size() != release.size)
            throw Error(QStringLiteral("\"%1\" changed while it was published").arg(Shown(installer)));
        WriteFileAtomic(folder + kInstaller, bytes);
    }
    if (seed) {
        WriteFileAtomic(folder + kSignatureFile, signatureFile);
    } else if (QFileInfo::exists(folder + kSignatureFile) && !QFile::remove(folder + kSignatureFile)) {
        // An older release's signature would only make workstations with FTPkey refuse this one.
        throw Error(QStringLiteral("Cannot delete file \"%1\".").arg(Shown(folder + kSignatureFile)));
    }
    WriteFileAtomic(versionPath, versionFile);

    PrintLine(QStringLiteral("published") + kTab + version + kTab + kInstaller + kTab + QString::number(release.size) +
              kTab + QString::fromLatin1(release.sha256.toHex()));
    // What goes to the update server's FTPdir, in this order.
    PrintLine(QStringLiteral("upload") + kTab + Shown(folder + kInstaller));
    if (seed) PrintLine(QStringLiteral("upload") + kTab + Shown(folder + kSignatureFile));
    PrintLine(QStringLiteral("upload") + kTab + Shown(versionPath));
    if (seed)
        PrintLine(FtpKeyLine(PublicKeyOf(*seed)));
    else
        PrintError(QStringLiteral("kovalt05-admin: warning: no --key, so no %1: workstations with FTPkey in %2 will "
                                  "refuse this release")
                       .arg(kSignatureFile, ProgramFiles::Settings()));
    return ExitOk;
}

} // namespace kovalt::admin
