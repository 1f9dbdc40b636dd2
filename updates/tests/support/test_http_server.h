// A tiny HTTP/1.1 server on 127.0.0.1 for update tests: fixed answers by path, every
// request recorded, and paths that never answer. Runs on the test's event loop.
#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

#include <map>
#include <vector>

namespace lumograph::testing {

// Has no Q_OBJECT because it declares no signals or slots of its own and connects only lambdas.
class TestHttpServer : public QObject {
public:
    struct Response {
        int status = 200;
        QByteArray body;
        bool silent = false;  // read the request, never answer
    };
    struct Request {
        QByteArray method;
        QString path;
    };

    TestHttpServer() {
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                // Sockets now belong to this object and are not deleted before it, so a pointer
                // used as a key in buffers_ is never reused by a later connection.
                socket->setParent(this);
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
            }
        });
        // With no port given the system picks a free one, which port() then reports.
        server_.listen(QHostAddress::LocalHost);
    }

    quint16 port() const { return server_.serverPort(); }
    QUrl url(const QString& path) const {
        // The path goes in last, so percent escapes in it are not taken for placeholders.
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(path));
    }
    void set(const QString& path, Response response) { routes_[path] = std::move(response); }
    const std::vector<Request>& requests() const { return requests_; }

    // A port on 127.0.0.1 where nothing listens.
    static quint16 closedPort() {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost);
        const quint16 port = probe.serverPort();
        probe.close();
        return port;
    }

private:
    void read(QTcpSocket* socket) {
        QByteArray& buffer = buffers_[socket];
        buffer += socket->readAll();
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        // The head may arrive in pieces; what came so far stays in the buffer until the blank line
        // is there.
        if (end < 0) return;
        // "GET /feed.json HTTP/1.1" splits into three parts, of which the first two are used.
        const QList<QByteArray> line = buffer.left(buffer.indexOf("\r\n")).split(' ');
        buffer.clear();
        if (line.size() < 2) return;
        Request request{line[0], QString::fromLatin1(line[1])};
        // Recorded before the route is looked up, so silent and unknown paths are counted too.
        requests_.push_back(request);
        // The match is exact and includes any query: "/feed.json?a=1" does not find "/feed.json"
        // and gets a 404.
        auto found = routes_.find(request.path);
        Response response = found == routes_.end() ? Response{404, "not found"} : found->second;
        if (response.silent) return;
        QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + " Test\r\n";
        // HTTP allows no body with 204 and 304, so neither a length nor a body is sent.
        const bool bodyless = response.status == 204 || response.status == 304;
        if (!bodyless) head += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
        head += "Connection: close\r\n\r\n";
        socket->write(head);
        // A HEAD answer still carries the length the body would have.
        if (request.method != "HEAD" && !bodyless) socket->write(response.body);
        // Closes only after the pending bytes are written.
        socket->disconnectFromHost();
    }

    QTcpServer server_;
    std::map<QString, Response> routes_;
    std::map<QTcpSocket*, QByteArray> buffers_;
    std::vector<Request> requests_;
};

}  // namespace lumograph::testing
