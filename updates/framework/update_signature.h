#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Ed25519 signatures of release downloads (libsodium; the only place it is called). A
// download is signed whole with the release key, detached; the program carries only the
// public key, set at build time (LUMOGRAPH_UPDATE_PUBLIC_KEY). Safe on any thread.
namespace lumograph::updates::UpdateSignature {

inline constexpr int publicKeyBytes = 32;
inline constexpr int secretKeyBytes = 64;
inline constexpr int signatureBytes = 64;

// The public key compiled into the program, or none when the build has none (then every
// download is refused).
std::optional<QByteArray> builtInPublicKey();

// A public key from its base64 text, or none when it is not 32 bytes of base64.
std::optional<QByteArray> decodePublicKey(const QString& base64);

bool verify(const QByteArray& data, const QByteArray& signature, const QByteArray& publicKey);
// Verifies the whole file at `path`; false when it cannot be read.
bool verifyFile(const QString& path, const QByteArray& signature, const QByteArray& publicKey);

// For release tools and tests: a fresh key pair and a detached signature.
struct KeyPair {
    QByteArray publicKey;
    QByteArray secretKey;
};
std::optional<KeyPair> makeKeyPair();
QByteArray sign(const QByteArray& data, const QByteArray& secretKey);

}  // namespace lumograph::updates::UpdateSignature
