/*
 * Runs a small HTTPS server inside the test process: connections are accepted over TLS, the
 * request head is parsed and recorded, and the reply comes from the test's own callback. Server
 * and client configurations both draw on one certificate, made at first use and shared by the
 * whole program. Each connection carries one reply and is then closed.
 */
#include "tls_test_server.h"

#include "qt/throwaway_certificate.h"

#include <QHostAddress>
#include <QSslSocket>

namespace sidelist::testing {

// The static is filled on the first call. A failure is kept as well: later calls return the same
// empty value without trying again.
const std::optional<ThrowawayCertificate>& ThrowawayCertificate::get() {
    static const std::optional<ThrowawayCertificate> made = []() -> std::optional<ThrowawayCertificate> {
        const auto certificate =
            lumograph::testing::makeThrowawayCertificate(QStringLiteral("IP:127.0.0.1"), QStringLiteral("127.0.0.1"));
        if (!certificate) return std::nullopt;
        return ThrowawayCertificate{certificate->certificate, certificate->key};
    }();
    return made;
}

QSslConfiguration TlsTestServer::clientConfiguration() {
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    // Replaces the authorities instead of adding to them, so a certificate from a public authority
    // is refused. Needs a certificate to exist; a listening server implies one.
    config.setCaCertificates({ThrowawayCertificate::get()->certificate});
    return config;
}

TlsTestServer::TlsTestServer() {
    const auto& made = ThrowawayCertificate::get();
    // Without a certificate the server never listens, which tests can see from isListening().
    if (!made) return;
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setLocalCertificate(made->certificate);
    config.setPrivateKey(made->key);
    config.setPeerVerifyMode(QSslSocket::VerifyNone);
    server_.setSslConfiguration(config);
    // One signal may stand for several waiting connections, so the queue is emptied each time.
    QObject::connect(&server_, &QSslServer::pendingConnectionAvailable, this, [this] {
        while (auto* socket = qobject_cast<QSslSocket*>(server_.nextPendingConnection())) serve(socket);
    });
    // Port 0 lets the system pick a free port; port() tells which.
    server_.listen(QHostAddress::LocalHost, 0);
}

void TlsTestServer::serve(QSslSocket* socket) {
    socket->setParent(this);
    // A request can arrive in pieces, so the bytes of one connection are gathered here across
    // readyRead signals until the blank line ends the head.
    auto buffer = std::make_shared<QByteArray>();
    QObject::connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
    QObject::connect(socket, &QSslSocket::readyRead, this, [this, socket, buffer] {
        *buffer += socket->readAll();
        const qsizetype end = buffer->indexOf("\r\n\r\n");
        if (end < 0) return;
        RecordedRequest request;
        const QList<QByteArray> lines = buffer->left(end).split('\n');
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.method = first.value(0);
        request.path = first.value(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon > 0) request.headers[lines[i].left(colon).trimmed().toLower()] = lines[i].mid(colon + 1).trimmed();
        }
        buffer->remove(0, end + 4);
        // Recorded before the answer is chosen, so requests left hanging count too.
        requests.push_back(request);
        const CannedReply reply = answer ? answer(request) : CannedReply{};
        if (reply.hang) return;
        QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reply.reason + "\r\n";
        for (const auto& [name, value] : reply.headers) out += name + ": " + value + "\r\n";
        out += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\nConnection: close\r\n\r\n";
        out += reply.body;
        socket->write(out);
        // Closes only after the pending bytes are written; the disconnected signal then deletes
        // the socket.
        socket->disconnectFromHost();
    });
}

}  // namespace sidelist::testing
