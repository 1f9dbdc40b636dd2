/*
 * Tests signing and verifying with key pairs made fresh in each test, so no key is stored here.
 * Data is signed with the secret key and checked with the public one, first as bytes in memory and
 * then as a file on disk. The last test covers reading a public key from its base64 text.
 */
#include "updates/framework/update_signature.h"

#include <QTemporaryDir>
#include <QFile>

#include <gtest/gtest.h>

namespace lumograph::updates {
namespace {

// A download verifies only with its own signature and the matching key; one changed byte,
// another key or a cut signature fails.
TEST(UpdateSignatureTest, VerifiesOnlyTheSignedBytes) {
    const auto keys = UpdateSignature::makeKeyPair();
    const auto other = UpdateSignature::makeKeyPair();
    ASSERT_TRUE(keys && other);
    const QByteArray data("release archive bytes");
    const QByteArray signature = UpdateSignature::sign(data, keys->secretKey);
    EXPECT_TRUE(UpdateSignature::verify(data, signature, keys->publicKey));

    // Writing to the copy detaches it from data, which stays as signed for the checks below. Index
    // 3 is the second e of release, so the byte really changes.
    QByteArray changed = data;
    changed[3] = 'X';
    EXPECT_FALSE(UpdateSignature::verify(changed, signature, keys->publicKey));
    EXPECT_FALSE(UpdateSignature::verify(data, signature, other->publicKey));
    EXPECT_FALSE(UpdateSignature::verify(data, signature.left(63), keys->publicKey));
    // This one has the full 64 bytes, so unlike the cut signature above it cannot be refused for
    // its length.
    EXPECT_FALSE(UpdateSignature::verify(data, QByteArray(64, '\0'), keys->publicKey));
    EXPECT_FALSE(UpdateSignature::verify(data, signature, QByteArray()));
}

TEST(UpdateSignatureTest, VerifiesFiles) {
    const auto keys = UpdateSignature::makeKeyPair();
    ASSERT_TRUE(keys);
    QTemporaryDir folder;
    const QString path = folder.filePath("download");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    const QByteArray data(100000, 'z');
    file.write(data);
    // Closing flushes buffered bytes to disk, so verifyFile, which is given only the path, finds
    // all 100000.
    file.close();
    const QByteArray signature = UpdateSignature::sign(data, keys->secretKey);
    EXPECT_TRUE(UpdateSignature::verifyFile(path, signature, keys->publicKey));
    EXPECT_FALSE(UpdateSignature::verifyFile(folder.filePath("missing"), signature, keys->publicKey));
    // Appending keeps the signed bytes and adds one after them, so verification has to cover the
    // file to its end.
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write("!");
    file.close();
    EXPECT_FALSE(UpdateSignature::verifyFile(path, signature, keys->publicKey));
}

// The key given to the build must be 32 bytes of base64; anything else means no key.
TEST(UpdateSignatureTest, DecodesPublicKeys) {
    const auto keys = UpdateSignature::makeKeyPair();
    ASSERT_TRUE(keys);
    // 32 bytes encode to 44 characters. Below, AAAA is valid base64 but only three bytes, and the
    // 44 asterisks have the right length but are not base64.
    EXPECT_EQ(UpdateSignature::decodePublicKey(QString::fromLatin1(keys->publicKey.toBase64())), keys->publicKey);
    EXPECT_FALSE(UpdateSignature::decodePublicKey(""));
    EXPECT_FALSE(UpdateSignature::decodePublicKey("AAAA"));
    EXPECT_FALSE(UpdateSignature::decodePublicKey(QString(44, '*')));
}

}  // namespace
}  // namespace lumograph::updates
