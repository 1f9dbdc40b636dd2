// An HTTPS server of the test's own on 127.0.0.1, with a throwaway certificate made at
// run time by the openssl command. Only the tests trust it. It lives on the main thread
// and answers while the test runs the event loop (the loader's transport runs one).
#pragma once

#include <QByteArray>
#include <QMap>
#include <QObject>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QTemporaryDir>

#include <functional>
#include <optional>
#include <vector>

namespace sidelist::testing {

struct RecordedRequest {
    QByteArray method;
    QByteArray path;
    // Header names in lower case.
    QMap<QByteArray, QByteArray> headers;
};

struct CannedReply {
    int status = 200;
    QByteArray reason = "OK";
    std::vector<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;
    // Accept the request and never answer.
    bool hang = false;
};

// A certificate and key for 127.0.0.1, made once per test program.
struct ThrowawayCertificate {
    QSslCertificate certificate;
    QSslKey key;
    static const std::optional<ThrowawayCertificate>& get();
};

class TlsTestServer : public QObject {
public:
    TlsTestServer();
    bool isListening() const { return server_.isListening(); }
    quint16 port() const { return server_.serverPort(); }

    // The client side: trusts only the throwaway certificate.
    static QSslConfiguration clientConfiguration();

    std::function<CannedReply(const RecordedRequest&)> answer;
    std::vector<RecordedRequest> requests;

private:
    void serve(QSslSocket* socket);
    QSslServer server_;
};

}  // namespace sidelist::testing
