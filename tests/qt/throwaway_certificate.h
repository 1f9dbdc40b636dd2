/*
 * Runs the openssl command line tool in a temporary folder, reads the two PEM files it writes, and
 * hands both back as Qt objects in memory. The folder is removed when the function returns, so no
 * key file outlives the call. Each failure on the way ends in an empty optional, which the caller
 * has to check.
 */
#pragma once

// A self-signed certificate and its key, made by openssl for a test's own TLS servers.
#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>
#include <QTemporaryDir>

#include <optional>

namespace lumograph::testing {

struct ThrowawayCertificate {
    QSslCertificate certificate;
    QSslKey key;
};

// A certificate for `subjectAltName` ("IP:127.0.0.1", "DNS:..."), valid for two days; none
// when openssl cannot make one.
inline std::optional<ThrowawayCertificate> makeThrowawayCertificate(const QString& subjectAltName,
                                                                    const QString& commonName = QStringLiteral("test")) {
    QTemporaryDir dir;
    if (!dir.isValid()) return std::nullopt;
    const QString keyPath = dir.filePath(QStringLiteral("key.pem"));
    const QString certPath = dir.filePath(QStringLiteral("cert.pem"));
    QProcess openssl;
    // The arguments go as a list without a shell, so spaces need no quoting. With -nodes the key
    // is written unencrypted, which lets QSslKey read it without a passphrase.
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
                   QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                   QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=") + commonName,
                   QStringLiteral("-addext"), QStringLiteral("subjectAltName=") + subjectAltName,
                   QStringLiteral("-keyout"), keyPath, QStringLiteral("-out"), certPath});
    // The wait also returns false when openssl could not be started.
    if (!openssl.waitForFinished(30000) || openssl.exitCode() != 0) return std::nullopt;
    QFile keyFile(keyPath), certFile(certPath);
    if (!keyFile.open(QIODevice::ReadOnly) || !certFile.open(QIODevice::ReadOnly)) return std::nullopt;
    ThrowawayCertificate made{QSslCertificate(certFile.readAll(), QSsl::Pem),
                              QSslKey(keyFile.readAll(), QSsl::Ec, QSsl::Pem)};
    // Unreadable PEM shows only as a null object.
    if (made.certificate.isNull() || made.key.isNull()) return std::nullopt;
    return made;
}

}  // namespace lumograph::testing
