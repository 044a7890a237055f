/*
 * Parses, checks and produces update signature files with libsodium Ed25519 and SHA-256. A
 * signature file is one TAB-separated release line and the base64 signature of that line. The
 * line's fields are read only after the signature verifies with the public key. Every entry point
 * calls InitCrypto first. Base64 goes through DecodeBase64Exact, which accepts exactly one text
 * per byte string. The admin side derives the key pair from a 32-byte seed each time it signs and
 * wipes the secret key afterwards. That produces the same two-line CR LF text that
 * ReadSignatureFile accepts.
 */
#include "signature.h"

#include <QList>
#include <QStringDecoder>

#include <sodium.h>

#include <new>

namespace kovalt {

namespace {
// First line of the secret key file. It starts with '#', so ParseSecretKeyFile skips it like the
// FTPkey comment line.
const QByteArray kSecretKeyHeader =
    "# Kovalt05 update signing key (Ed25519). Keep this file secret and off the update server.";

// Sha256 keeps libsodium's state in its own 128-byte, 64-aligned buffer, so the build stops if the
// real state would not fit there.
static_assert(sizeof(crypto_hash_sha256_state) <= 128, "Sha256::m_state is too small");
static_assert(alignof(crypto_hash_sha256_state) <= 64, "Sha256::m_state is not aligned enough");

// The state object lives in the byte buffer through placement new in Sha256(). Launder lets each
// later call reach that object through the buffer's address.
crypto_hash_sha256_state* State(unsigned char* buffer) {
    return std::launder(reinterpret_cast<crypto_hash_sha256_state*>(buffer));
}

QByteArray ToBase64(const QByteArray& bytes) {
    return bytes.toBase64(QByteArray::Base64Encoding);
}

// The line without its CR LF or LF end.
QByteArray WithoutLineEnd(QByteArray line) {
    // Callers split on LF, so only a trailing CR of a CR LF end is left to remove.
    if (line.endsWith('\r')) line.chop(1);
    return line;
}

std::optional<qint64> ParseSize(const QByteArray& text) {
    // Digits only: no sign, no blank; 18 digits always fit.
    if (text.isEmpty() || text.size() > 18) return std::nullopt;
    qint64 value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        // Example: "190" gives 1, 19, then 190.
        value = value * 10 + (c - '0');
    }
    return value;
}

// Only lowercase is accepted, so each digest has one text, the same one ReleaseLine writes.
// Example: 64 characters for 32 bytes.
std::optional<QByteArray> ParseLowerHex(const QByteArray& text, qsizetype size) {
    if (text.size() != size * 2) return std::nullopt;
    for (const char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return std::nullopt;
    return QByteArray::fromHex(text);
}

// libsodium 1.0.18 takes every byte above 127 for some base64 digit, so the alphabet is checked
// here before it decodes.
bool IsStandardBase64(const QByteArray& text) {
    // '=' counts padding. Any character after the first '=' fails, so "QQ==" passes while "Q=Q="
    // and "QQ===" do not.
    qsizetype padding = 0;
    for (const char c : text) {
        const bool digit =
            (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
        if (c == '=')
            ++padding;
        else if (!digit || padding > 0)
            return false;
    }
    return padding <= 2;
}

std::optional<QString> ParseUtf8(const QByteArray& bytes) {
    // Stateless: the whole input is one piece, so a truncated sequence at its end is an error and
    // not held for more input.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) return std::nullopt;
    return text;
}
} // namespace

// Czech reasons for the workstation's update log, one for each fault.
QString FaultLogText(SignatureFault fault) {
    switch (fault) {
    case SignatureFault::None:
        return QString();
    case SignatureFault::BadKey:
        return QStringLiteral("klíč FTPkey v kovalt05.ini je neplatný");
    case SignatureFault::Missing:
        return QStringLiteral("soubor setupkovalt05.sig na serveru chybí");
    case SignatureFault::Malformed:
        return QStringLiteral("soubor setupkovalt05.sig je poškozený");
    case SignatureFault::BadSignature:
        return QStringLiteral("podpis nepatří ke klíči FTPkey");
    case SignatureFault::WrongName:
        return QStringLiteral("podpis patří jinému souboru");
    case SignatureFault::WrongVersion:
        return QStringLiteral("podpis patří jiné verzi");
    case SignatureFault::SizeMismatch:
        return QStringLiteral("velikost instalátoru nesouhlasí s podpisem");
    case SignatureFault::HashMismatch:
        return QStringLiteral("obsah instalátoru nesouhlasí s podpisem");
    case SignatureFault::NoCrypto:
        return QStringLiteral("knihovnu libsodium nelze spustit");
    case SignatureFault::ByteOrderMark:
        return QStringLiteral("soubor setupkovalt05.sig začíná značkou BOM (uložte ho jako UTF-8 bez BOM)");
    }
    // Reached only by a value outside the enumerators.
    return QString();
}

QString FaultText(SignatureFault fault) {
    switch (fault) {
    case SignatureFault::None:
        return QString();
    case SignatureFault::BadKey:
        return QStringLiteral("FTPkey is not the base64 text of a 32-byte key");
    case SignatureFault::Missing:
        return QStringLiteral("setupkovalt05.sig cannot be fetched");
    case SignatureFault::Malformed:
        return QStringLiteral("setupkovalt05.sig is not a signature file");
    case SignatureFault::BadSignature:
        return QStringLiteral("the signature does not verify with FTPkey");
    case SignatureFault::WrongName:
        return QStringLiteral("the signature is for another file");
    case SignatureFault::WrongVersion:
        return QStringLiteral("the signature is for another version");
    case SignatureFault::SizeMismatch:
        return QStringLiteral("the installer's size differs from the signed one");
    case SignatureFault::HashMismatch:
        return QStringLiteral("the installer's SHA-256 differs from the signed one");
    case SignatureFault::NoCrypto:
        return QStringLiteral("libsodium cannot be started");
    case SignatureFault::ByteOrderMark:
        return QStringLiteral("setupkovalt05.sig starts with a UTF-8 byte order mark (save it without one)");
    }
    return QString();
}

bool InitCrypto() {
    // Safe to call from any thread and again; only the first call does the work.
    return sodium_init() >= 0;
}

std::optional<QByteArray> DecodeBase64Exact(const QByteArray& text, qsizetype size) {
    // encoded_len counts the terminating NUL, hence the minus one. 32 bytes need 44 characters and
    // 64 bytes need 88. Any other length is refused before decoding.
    if (!InitCrypto() || size < 0 ||
        text.size() != qsizetype(sodium_base64_encoded_len(size_t(size), sodium_base64_VARIANT_ORIGINAL)) - 1 ||
        !IsStandardBase64(text))
        return std::nullopt;
    QByteArray out(size, Qt::Uninitialized);
    size_t written = 0;
    // No b64_end: a character that is not base64 fails the whole decode, and so do non-zero
    // padding bits, so each key has exactly one text.
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), size_t(out.size()), text.constData(),
                          size_t(text.size()), nullptr, &written, nullptr, sodium_base64_VARIANT_ORIGINAL) != 0 ||
        written != size_t(size))
        return std::nullopt;
    return out;
}

// Any character above 0x7f is refused first, because toLatin1 would turn it into some other byte.
std::optional<QByteArray> ParsePublicKey(const QString& ftpKey) {
    for (const QChar c : ftpKey)
        if (c.unicode() > 0x7f) return std::nullopt;
    return DecodeBase64Exact(ftpKey.toLatin1(), kPublicKeyBytes);
}

QByteArray ReleaseLine(const SignedRelease& release) {
    // A name or version containing a TAB gives more than four fields, which ReadSignatureFile
    // refuses as Malformed.
    return release.fileName.toUtf8() + '\t' + QByteArray::number(release.size) + '\t' + release.sha256.toHex() + '\t' +
           release.version.toUtf8();
}

SignatureFault ReadSignatureFile(const QByteArray& bytes, const QByteArray& publicKey, SignedRelease* release) {
    if (!InitCrypto()) return SignatureFault::NoCrypto;
    // The key length is checked here because crypto_sign_verify_detached reads 32 bytes from it
    // unchecked.
    if (bytes.size() > kMaxSignatureFileBytes || publicKey.size() != kPublicKeyBytes) return SignatureFault::Malformed;
    // An editor's mark before the signed line: the file was re-saved, and says so rather than
    // "does not verify".
    if (bytes.startsWith("\xEF\xBB\xBF")) return SignatureFault::ByteOrderMark;
    // The first LF ends the signed line. Everything after it must be the signature line.
    const qsizetype end1 = bytes.indexOf('\n');
    if (end1 < 0) return SignatureFault::Malformed;
    const QByteArray line1 = WithoutLineEnd(bytes.left(end1));
    QByteArray rest = bytes.mid(end1 + 1);
    // The signature line may or may not end the file with a line end; nothing may follow it.
    if (rest.endsWith('\n')) rest.chop(1);
    const QByteArray line2 = WithoutLineEnd(rest);
    if (line1.isEmpty() || line1.contains('\r') || line2.contains('\n') || line2.contains('\r'))
        return SignatureFault::Malformed;
    const std::optional<QByteArray> signature = DecodeBase64Exact(line2, kSignatureBytes);
    if (!signature) return SignatureFault::Malformed;
    // Verification covers the first line's bytes without its line end, exactly as
    // SignatureFileText signed them.
    if (crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature->constData()),
                                    reinterpret_cast<const unsigned char*>(line1.constData()),
                                    static_cast<unsigned long long>(line1.size()),
                                    reinterpret_cast<const unsigned char*>(publicKey.constData())) != 0)
        return SignatureFault::BadSignature;

    // Only bytes the key vouches for are read from here on.
    const QList<QByteArray> fields = line1.split('\t');
    // Exactly the four fields of ReleaseLine. Extra or missing TABs are Malformed even though the
    // signature verified.
    if (fields.size() != 4) return SignatureFault::Malformed;
    const std::optional<QString> name = ParseUtf8(fields[0]);
    const std::optional<qint64> size = ParseSize(fields[1]);
    const std::optional<QByteArray> sha256 = ParseLowerHex(fields[2], kSha256Bytes);
    const std::optional<QString> version = ParseUtf8(fields[3]);
    if (!name || !size || !sha256 || !version) return SignatureFault::Malformed;
    // release may be null when only the verdict is wanted, and it is written only on success.
    if (release) *release = SignedRelease{*name, *size, *sha256, *version};
    return SignatureFault::None;
}

SignatureFault CheckRelease(const SignedRelease& release, const QString& installerName, const QString& remoteVersion) {
    // Both compare exactly, case included, so "Setup.exe" is not "setup.exe".
    if (release.fileName != installerName) return SignatureFault::WrongName;
    if (release.version != remoteVersion) return SignatureFault::WrongVersion;
    return SignatureFault::None;
}

SignatureFault CheckInstaller(const SignedRelease& release, qint64 size, const QByteArray& sha256) {
    // A caller can pass size -1 to force SizeMismatch, since ParseSize never yields a negative
    // size.
    if (size != release.size) return SignatureFault::SizeMismatch;
    // The length checks come first because sodium_memcmp compares a fixed 32 bytes from both
    // arrays.
    if (sha256.size() != kSha256Bytes || release.sha256.size() != kSha256Bytes ||
        sodium_memcmp(sha256.constData(), release.sha256.constData(), size_t(kSha256Bytes)) != 0)
        return SignatureFault::HashMismatch;
    return SignatureFault::None;
}

Sha256::Sha256() {
    InitCrypto();
    // Creates the state object in the buffer before init writes it. State() relies on this object.
    new (m_state) crypto_hash_sha256_state;
    crypto_hash_sha256_init(State(m_state));
}

Sha256::~Sha256() {
    // Wipes the hashing state when the object ends.
    sodium_memzero(m_state, sizeof m_state);
}

void Sha256::Add(const char* data, qint64 size) {
    // Empty or negative sizes are ignored, so a zero-byte chunk from a transfer adds nothing.
    if (size > 0)
        crypto_hash_sha256_update(State(m_state), reinterpret_cast<const unsigned char*>(data),
                                  static_cast<unsigned long long>(size));
}

QByteArray Sha256::Final() {
    // After final the state is used up. Further Add or Final calls give no meaningful digest.
    QByteArray digest(kSha256Bytes, Qt::Uninitialized);
    crypto_hash_sha256_final(State(m_state), reinterpret_cast<unsigned char*>(digest.data()));
    return digest;
}

QByteArray Sha256Of(const QByteArray& data) {
    Sha256 hash;
    hash.Add(data.constData(), data.size());
    return hash.Final();
}

QByteArray NewSecretSeed() {
    // Gives an empty array when libsodium cannot start. PublicKeyOf and SignatureFileText then
    // refuse it for its size.
    if (!InitCrypto()) return QByteArray();
    QByteArray seed(kSecretSeedBytes, Qt::Uninitialized);
    randombytes_buf(seed.data(), size_t(seed.size()));
    return seed;
}

QByteArray PublicKeyOf(const QByteArray& seed) {
    if (!InitCrypto() || seed.size() != kSecretSeedBytes) return QByteArray();
    unsigned char pk[crypto_sign_PUBLICKEYBYTES];
    unsigned char sk[crypto_sign_SECRETKEYBYTES];
    // The key pair is derived from the seed each time. Only the public half is kept, and the
    // secret half is wiped before returning.
    crypto_sign_seed_keypair(pk, sk, reinterpret_cast<const unsigned char*>(seed.constData()));
    sodium_memzero(sk, sizeof sk);
    return QByteArray(reinterpret_cast<const char*>(pk), sizeof pk);
}

QString FtpKeyLine(const QByteArray& publicKey) {
    // An empty key, as PublicKeyOf returns for a bad seed, gives just "FTPkey=".
    return QStringLiteral("FTPkey=") + QString::fromLatin1(ToBase64(publicKey));
}

QByteArray SecretKeyFileText(const QByteArray& seed) {
    // The FTPkey line goes behind "# " so that the parser skips it as a comment, and the seed is
    // the file's only other line.
    return kSecretKeyHeader + "\r\n# " + FtpKeyLine(PublicKeyOf(seed)).toLatin1() + "\r\n" + ToBase64(seed) + "\r\n";
}

std::optional<QByteArray> ParseSecretKeyFile(const QByteArray& bytes) {
    std::optional<QByteArray> seed;
    // Lines are trimmed, so LF or CR LF ends and surrounding blanks are allowed. A file with no
    // key line gives nullopt.
    for (const QByteArray& raw : bytes.split('\n')) {
        const QByteArray line = WithoutLineEnd(raw).trimmed();
        if (line.isEmpty() || line.startsWith('#')) continue;
        // One key line only: a file with two is not one this program wrote.
        if (seed) return std::nullopt;
        seed = DecodeBase64Exact(line, kSecretSeedBytes);
        if (!seed) return std::nullopt;
    }
    return seed;
}

QByteArray SignatureFileText(const SignedRelease& release, const QByteArray& seed) {
    // The key pair is derived as in PublicKeyOf, so a file signed here verifies with that
    // function's key.
    if (!InitCrypto() || seed.size() != kSecretSeedBytes) return QByteArray();
    unsigned char pk[crypto_sign_PUBLICKEYBYTES];
    unsigned char sk[crypto_sign_SECRETKEYBYTES];
    crypto_sign_seed_keypair(pk, sk, reinterpret_cast<const unsigned char*>(seed.constData()));
    const QByteArray line = ReleaseLine(release);
    QByteArray signature(kSignatureBytes, Qt::Uninitialized);
    crypto_sign_detached(reinterpret_cast<unsigned char*>(signature.data()), nullptr,
                         reinterpret_cast<const unsigned char*>(line.constData()),
                         static_cast<unsigned long long>(line.size()), sk);
    sodium_memzero(sk, sizeof sk);
    // Two CR LF-ended lines, which ReadSignatureFile accepts along with LF ends.
    return line + "\r\n" + ToBase64(signature) + "\r\n";
}

} // namespace kovalt
