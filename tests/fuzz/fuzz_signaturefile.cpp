// The signature file as the update check reads it, from the bytes of anyone who can answer in the
// update server's place; then the input's first line signed here, so the fields of a signed line
// are reached too.
#include "fuzzcommon.h"

#include "update/signature.h"

#include <sodium.h>

using namespace kovalt;

namespace {
const QByteArray kSeed = QByteArray::fromHex("1e1e1e1e5eed5eed5eed5eed5eed5eed5eed5eed5eed5eed5eed5eed5eed5eed");

struct Keys {
    unsigned char pk[crypto_sign_PUBLICKEYBYTES];
    unsigned char sk[crypto_sign_SECRETKEYBYTES];
    Keys() {
        FUZZ_CHECK(InitCrypto());
        crypto_sign_seed_keypair(pk, sk, reinterpret_cast<const unsigned char*>(kSeed.constData()));
    }
    QByteArray PublicKey() const { return QByteArray(reinterpret_cast<const char*>(pk), sizeof pk); }
    QByteArray Sign(const QByteArray& line) const {
        unsigned char sig[crypto_sign_BYTES];
        crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(line.constData()),
                             static_cast<unsigned long long>(line.size()), sk);
        return QByteArray(reinterpret_cast<const char*>(sig), sizeof sig).toBase64();
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const Keys keys;
    const QByteArray key = keys.PublicKey();
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));

    // Strict base64: a text that decodes is the one encoding of its bytes.
    for (const qsizetype n : {kPublicKeyBytes, kSignatureBytes}) {
        const std::optional<QByteArray> decoded = DecodeBase64Exact(bytes, n);
        if (decoded) {
            FUZZ_CHECK(decoded->size() == n);
            FUZZ_CHECK(decoded->toBase64() == bytes);
        }
    }

    // The bytes as they come: nothing but a refusal unless the key signed them.
    SignedRelease release;
    const SignatureFault fault = ReadSignatureFile(bytes, key, &release);
    FUZZ_CHECK(fault == SignatureFault::None || fault == SignatureFault::Malformed ||
               fault == SignatureFault::BadSignature ||
               (fault == SignatureFault::ByteOrderMark && bytes.startsWith("\xEF\xBB\xBF")));

    // The first line signed by the key: its fields are read exactly as they stand, or refused.
    qsizetype end = bytes.indexOf('\n');
    QByteArray line = end < 0 ? bytes : bytes.left(end);
    if (line.endsWith('\r')) line.chop(1);
    const QByteArray file = line + "\r\n" + keys.Sign(line) + "\r\n";
    const SignatureFault signedFault = ReadSignatureFile(file, key, &release);
    FUZZ_CHECK(signedFault == SignatureFault::None || signedFault == SignatureFault::Malformed ||
               (signedFault == SignatureFault::ByteOrderMark && file.startsWith("\xEF\xBB\xBF")));
    if (signedFault == SignatureFault::ByteOrderMark) return 0;
    if (file.size() > kMaxSignatureFileBytes || line.isEmpty() || line.contains('\r'))
        FUZZ_CHECK(signedFault == SignatureFault::Malformed);
    if (signedFault == SignatureFault::None) {
        const QList<QByteArray> fields = line.split('\t');
        FUZZ_CHECK(fields.size() == 4);
        FUZZ_CHECK(release.fileName.toUtf8() == fields[0]);
        FUZZ_CHECK(release.size >= 0 && QByteArray::number(release.size) == QByteArray::number(fields[1].toLongLong()));
        FUZZ_CHECK(release.sha256.toHex() == fields[2]);
        FUZZ_CHECK(release.version == QString::fromUtf8(fields[3]));
        // What the publisher's tool writes for it reads back the same.
        SignedRelease back;
        FUZZ_CHECK(ReadSignatureFile(SignatureFileText(release, kSeed), key, &back) == SignatureFault::None);
        FUZZ_CHECK(ReleaseLine(back) == ReleaseLine(release));
        // One changed byte of the signed line is refused.
        QByteArray changed = file;
        changed[0] = char(changed[0] ^ 0x01);
        FUZZ_CHECK(ReadSignatureFile(changed, key, nullptr) != SignatureFault::None);
    }
    return 0;
}
