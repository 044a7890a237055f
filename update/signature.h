#pragma once

#include <QByteArray>
#include <QString>

#include "util/programfiles.h"

#include <optional>

namespace kovalt {

/// The signature file beside the installer on the update server.
inline const QString kSignatureFile = ProgramFiles::SignatureFile();
/// A real signature file is about 190 bytes; more than this is no signature file.
constexpr qint64 kMaxSignatureFileBytes = 4096;
constexpr qsizetype kPublicKeyBytes = 32;
constexpr qsizetype kSecretSeedBytes = 32;
constexpr qsizetype kSignatureBytes = 64;
constexpr qsizetype kSha256Bytes = 32;

/// Why a signed update was refused.
enum class SignatureFault {
    None,
    BadKey,        ///< FTPkey is not the base64 text of a 32-byte key
    Missing,       ///< the signature file cannot be fetched from the server
    Malformed,     ///< the signature file is not two lines of the format
    BadSignature,  ///< the signature does not verify with the key
    WrongName,     ///< signed for another file than the installer
    WrongVersion,  ///< signed for another version than the server announces
    SizeMismatch,  ///< the installer's size differs from the signed one
    HashMismatch,  ///< the installer's SHA-256 differs from the signed one
    NoCrypto,      ///< the cryptographic library cannot be started
    ByteOrderMark, ///< the signature file starts with a UTF-8 byte order mark (saved by an editor)
};

/// The reason in a few Czech words, for the update log of the workstation.
QString FaultLogText(SignatureFault fault);
/// The same in English, for kovalt05-admin.
QString FaultText(SignatureFault fault);

/// Starts libsodium once per process; every function below calls it, so nothing is loaded or
/// seeded before a check needs it. False when the library cannot be started.
bool InitCrypto();

/// Decodes base64 of the standard alphabet with its padding, nothing before, inside or after it,
/// into exactly size bytes; anything else gives nothing.
std::optional<QByteArray> DecodeBase64Exact(const QByteArray& text, qsizetype size);

/// The FTPkey value as an Ed25519 public key; nothing when it is not 32 bytes of valid base64.
std::optional<QByteArray> ParsePublicKey(const QString& ftpKey);

/// What one signature vouches for: line 1 of the signature file.
struct SignedRelease {
    QString fileName;
    qint64 size = 0;
    QByteArray sha256; ///< 32 bytes
    QString version;
};

/// The signed line: name, size in decimal, SHA-256 in lowercase hex and version, TAB between.
QByteArray ReleaseLine(const SignedRelease& release);

/// Checks the signature file's bytes: two lines (CR LF or LF), the second the base64 signature of
/// the first, which must verify with publicKey before its fields are read. Gives None and fills
/// release, or ByteOrderMark, Malformed, BadSignature or NoCrypto.
SignatureFault ReadSignatureFile(const QByteArray& bytes, const QByteArray& publicKey, SignedRelease* release);

/// Whether the verified release is this installer of this version.
SignatureFault CheckRelease(const SignedRelease& release, const QString& installerName, const QString& remoteVersion);

/// Whether the installer that arrived is the signed one; the digests compare in constant time.
SignatureFault CheckInstaller(const SignedRelease& release, qint64 size, const QByteArray& sha256);

/// SHA-256 taken piece by piece while a file arrives.
class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;
    void Add(const char* data, qint64 size);
    /// The 32-byte digest; the object is spent afterwards.
    QByteArray Final();

private:
    alignas(64) unsigned char m_state[128];
};

QByteArray Sha256Of(const QByteArray& data);

// Publishing: the secret side, used by kovalt05-admin.

/// A new Ed25519 key: its 32-byte secret seed (RFC 8032 private key).
QByteArray NewSecretSeed();
/// The public key of a seed.
QByteArray PublicKeyOf(const QByteArray& seed);
/// The "FTPkey=..." line of kovalt05.ini for a public key.
QString FtpKeyLine(const QByteArray& publicKey);
/// The secret key file: comment lines (the FTPkey line among them) and the seed in base64.
QByteArray SecretKeyFileText(const QByteArray& seed);
/// The seed of a secret key file; nothing when the file is not one.
std::optional<QByteArray> ParseSecretKeyFile(const QByteArray& bytes);
/// The signature file for release, signed with seed: the signed line and the signature, CR LF after each.
QByteArray SignatureFileText(const SignedRelease& release, const QByteArray& seed);

} // namespace kovalt
