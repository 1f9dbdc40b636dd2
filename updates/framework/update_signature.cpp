/*
 * Checks and makes detached Ed25519 signatures through libsodium. Each function that calls into
 * the library first goes through ready() and then checks key and signature sizes, because the
 * library gets bare pointers. Failures come back as false, nullopt or an empty array, so a caller
 * cannot tell a wrong signature from an unreadable file.
 */
#include "updates/framework/update_signature.h"

#include <QFile>

#include <sodium.h>

namespace lumograph::updates::UpdateSignature {

namespace {

bool ready() {
    // sodium_init() returns 1 when the library was already initialised, so only a negative result
    // is failure. The static runs it once, even with several threads calling, and a failure is
    // remembered too.
    static const bool initialised = sodium_init() >= 0;
    return initialised;
}

const unsigned char* bytes(const QByteArray& data) {
    return reinterpret_cast<const unsigned char*>(data.constData());
}

}  // namespace

std::optional<QByteArray> decodePublicKey(const QString& base64) {
    const auto decoded = QByteArray::fromBase64Encoding(
        base64.trimmed().toLatin1(), QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    // The text must decode to exactly 32 bytes, which is 44 base64 characters with padding.
    if (!decoded || decoded.decoded.size() != publicKeyBytes) return std::nullopt;
    return decoded.decoded;
}

std::optional<QByteArray> builtInPublicKey() {
    return decodePublicKey(QStringLiteral(LUMOGRAPH_UPDATE_PUBLIC_KEY));
}

bool verify(const QByteArray& data, const QByteArray& signature, const QByteArray& publicKey) {
    // libsodium reads 64 and 32 bytes from these pointers without knowing the arrays' lengths, so
    // a shorter array would be read past its end.
    if (!ready() || signature.size() != signatureBytes || publicKey.size() != publicKeyBytes)
        return false;
    return crypto_sign_verify_detached(bytes(signature), bytes(data),
                                       static_cast<unsigned long long>(data.size()),
                                       bytes(publicKey)) == 0;
}

bool verifyFile(const QString& path, const QByteArray& signature, const QByteArray& publicKey) {
    if (!ready() || signature.size() != signatureBytes || publicKey.size() != publicKeyBytes)
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    const qint64 size = file.size();
    // An empty file cannot be mapped, so it is verified as an empty message.
    if (size == 0) return verify(QByteArray(), signature, publicKey);
    uchar* mapped = file.map(0, size);
    if (!mapped) return false;
    const bool valid = crypto_sign_verify_detached(bytes(signature), mapped,
                                                   static_cast<unsigned long long>(size),
                                                   bytes(publicKey)) == 0;
    file.unmap(mapped);
    return valid;
}

std::optional<KeyPair> makeKeyPair() {
    if (!ready()) return std::nullopt;
    KeyPair pair{QByteArray(publicKeyBytes, '\0'), QByteArray(secretKeyBytes, '\0')};
    crypto_sign_keypair(reinterpret_cast<unsigned char*>(pair.publicKey.data()),
                        reinterpret_cast<unsigned char*>(pair.secretKey.data()));
    return pair;
}

QByteArray sign(const QByteArray& data, const QByteArray& secretKey) {
    if (!ready() || secretKey.size() != secretKeyBytes) return {};
    QByteArray signature(signatureBytes, '\0');
    // The null argument is the optional length output, not needed as the signature is always 64
    // bytes.
    crypto_sign_detached(reinterpret_cast<unsigned char*>(signature.data()), nullptr, bytes(data),
                         static_cast<unsigned long long>(data.size()), bytes(secretKey));
    return signature;
}

}  // namespace lumograph::updates::UpdateSignature
