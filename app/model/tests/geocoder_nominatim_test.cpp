/*
 * Runs the Nominatim geocoding client against small HTTP servers on the loopback address and
 * checks which answer each kind of reply turns into. Most tests give `FakeMapServer` a `respond`
 * script, build a client with `optionsFor`, put one position through `ask` and then compare the
 * answer and what the server recorded. Client and server share one thread, so nothing moves unless
 * the test runs the event loop, as `waitUntil` and `spin` do. Other tests cover endpoints that are
 * refused, replies that never end, a client destroyed while it waits, and the address lookup with
 * its cache on top of the real client.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLocale>
#include <QSettings>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrlQuery>

#include "address_lookup.h"
#include "lookup_fakes.h"
#include "nominatim_geocoder.h"
#include "qt/endless_http_server.h"
#include "qt/heap_peak.h"
#include "qt/open_sockets.h"
#include "qt/qt_test_support.h"
#include "support/report_fixtures.h"
#include "support/scratch_files.h"

namespace lumograph::app::testing {
namespace {

using namespace std::chrono_literals;
using lumograph::testing::waitUntil;
using Answer = Geocoder::Answer;

// A one-request-per-connection HTTP server on 127.0.0.1 that answers from a script and
// records what it was asked.
class FakeMapServer {
public:
    // The reply to one request. `serve` appends `extraHeaders` as they stand, so each header in it
    // has to bring its own CRLF, as the "Location: ...\r\n" values do.
    struct Response {
        int status = 200;
        QByteArray body;
        bool silent = false;  // never answer
        QByteArray extraHeaders;
    };
    // One request as parsed by `serve`. With the names in lower case, a test finds "user-agent"
    // however the client spelled it.
    struct Received {
        QByteArray target;                     // path and query
        QMap<QByteArray, QByteArray> headers;  // names lower-cased
    };

    // Port 0 lets the system pick a free port, so tests running side by side don't collide. One
    // `newConnection` signal can stand for several waiting connections, hence the loop until none
    // is left. The socket is the context of its own `readyRead` handler, so the handler goes with
    // it.
    FakeMapServer() {
        EXPECT_TRUE(server_.listen(QHostAddress::LocalHost, 0));
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { serve(socket); });
            }
        });
    }

    QString endpoint() const { return QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort()); }

    // Called for each complete request that is not a TLS handshake. Left unset, the server answers
    // 200 with an empty body.
    std::function<Response(const Received&)> respond;
    std::vector<Received> received;

private:
    // Runs each time bytes arrive on a socket, and collects them in that socket's buffer until the
    // blank line that ends the head. A request may come in several pieces, so an incomplete head
    // just returns and waits for the next piece. A request body is not looked at.
    void serve(QTcpSocket* socket) {
        QByteArray& buffer = buffers_[socket];
        buffer += socket->readAll();
        // 0x16 is the first byte of a TLS handshake record. The plain HTTP text sent back is no
        // valid TLS, so the client's handshake fails. Such a connection is not added to
        // `received`.
        if (buffer.startsWith('\x16')) {  // a TLS handshake: answer in plain text
            socket->write("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n{}");
            socket->disconnectFromHost();
            return;
        }
        const auto end = buffer.indexOf("\r\n\r\n");
        if (end < 0) return;
        Received request;
        // Splitting at "\n" leaves a "\r" on the lines, which `trimmed` takes off. From "GET
        // /reverse?lat=1 HTTP/1.1" the second word, "/reverse?lat=1", becomes the target; `value`
        // gives an empty one if the line is too short.
        const QList<QByteArray> lines = buffer.left(end).split('\n');
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        request.target = requestLine.value(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const auto colon = lines[i].indexOf(':');
            if (colon > 0)
                request.headers[lines[i].left(colon).trimmed().toLower()] = lines[i].mid(colon + 1).trimmed();
        }
        // `buffer` refers into this hash and is not valid past this line.
        buffers_.remove(socket);
        // Recorded before the answer is chosen, so that a request left without an answer is
        // counted too.
        received.push_back(request);
        const Response response = respond ? respond(request) : Response{};
        // The socket stays open with nothing written, so only the client's own timeout or its
        // destruction ends the request.
        if (response.silent) return;
        QByteArray reply = "HTTP/1.1 " + QByteArray::number(response.status) + " Status\r\n";
        reply += "Content-Type: application/json\r\nConnection: close\r\n" + response.extraHeaders;
        reply += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n\r\n" + response.body;
        socket->write(reply);
        // Closes only after the reply still waiting to be written has gone out.
        socket->disconnectFromHost();
    }

    QTcpServer server_;
    QHash<QTcpSocket*, QByteArray> buffers_;
};

FakeMapServer::Response ok(QByteArray body) { return {200, std::move(body), false, {}}; }

// Asks once and waits for the answer.
std::optional<Answer> ask(NominatimGeocoder& geocoder, double latitude = 48.8583701, double longitude = 2.2944813) {
    // Stays empty if no answer comes in time, which then compares unequal to whatever answer the
    // caller expects.
    std::optional<Answer> answer;
    int calls = 0;
    geocoder.reverse(latitude, longitude, [&](Answer a) {
        answer = std::move(a);
        ++calls;
    });
    // The callback must come later from the event loop, even for a position or an endpoint refused
    // without a request.
    EXPECT_FALSE(answer.has_value()) << "answered from inside reverse()";
    // The 30 s here are longer than the 20 s default of `optionsFor`, so a client that times out
    // still gets to deliver its answer.
    EXPECT_TRUE(waitUntil([&] { return answer.has_value(); }, 30000));
    // Runs the loop a little longer so that a second call of the callback would be counted.
    lumograph::testing::spin(10);
    EXPECT_EQ(calls, 1);
    return answer;
}

// A generous timeout: only a server that never answers may run into it, even on a
// loaded machine.
NominatimGeocoder::Options optionsFor(const QString& endpoint, std::chrono::milliseconds timeout = 20s) {
    NominatimGeocoder::Options options;
    options.endpoint = endpoint;
    // Fixed here so that the Accept-Language header does not depend on the machine's own
    // languages.
    options.languages = QStringList{"de-DE", "de", "en"};
    options.timeout = timeout;
    return options;
}

// Every kind of reply the service can give, and what it means.
TEST(NominatimGeocoder, RepliesAndTheirAnswers) {
    // The values stand in the order house number, road, city, state, postcode, name, as the body
    // below shows. The body's country and display name appear nowhere in the expected result.
    Placemark full{"5", "Avenue Anatole France", "Paris", "Île-de-France", "75007", "Tour Eiffel"};
    const QByteArray fullBody = R"({"place_id":1,"name":"Tour Eiffel","display_name":"ignored",
        "address":{"house_number":"5","road":"Avenue Anatole France","city":"Paris","state":"Île-de-France",
        "postcode":"75007","country":"France"}})";
    Placemark village;
    village.locality = "Hameau";
    Placemark named;
    named.name = "Lonely Rock";
    const struct {
        const char* name;
        FakeMapServer::Response response;
        Answer expected;
    } rows[] = {
        {"full address", ok(fullBody), Answer::found(full)},
        {"locality only", ok(R"({"name":"","address":{"hamlet":"Hameau","country":"France"}})"),
         Answer::found(village)},
        {"town before village", ok(R"({"address":{"village":"V","town":"T"}})"),
         Answer::found(Placemark{{}, {}, "T", {}, {}, {}})},
        {"name only", ok(R"({"name":"Lonely Rock","address":{"country":"Nowhere"}})"), Answer::found(named)},
        {"empty answer", ok("{}"), Answer::none()},
        {"error member", ok(R"({"error":"Unable to geocode"})"), Answer::none()},
        {"HTTP 429",
         {429, R"({"error":"Too many requests, read <b>this</b>"})", false, {}},
         Answer::failed("The map service answered with an error (HTTP status 429).")},
        {"HTTP 500",
         {500, "oops", false, {}},
         Answer::failed("The map service answered with an error (HTTP status 500).")},
        {"malformed JSON", ok("{\"address\":"),
         Answer::failed("The map service sent an answer that could not be read.")},
        {"not an object", ok("[1,2]"), Answer::failed("The map service sent an answer that could not be read.")},
        {"address of the wrong type", ok(R"({"address":"Main St"})"),
         Answer::failed("The map service sent an answer that could not be read.")},
        {"field of the wrong type", ok(R"({"address":{"road":12}})"),
         Answer::failed("The map service sent an answer that could not be read.")},
        {"too large", ok(R"({"name":")" + QByteArray(300 * 1024, 'x') + R"("})"),
         Answer::failed("The map service sent an answer too large to read.")},
        {"redirect to plain http elsewhere",
         {302, "", false, "Location: http://example.com/reverse\r\n"},
         Answer::failed("The map service sent the request on to an address that is not secure.")},
        {"never answers", {200, "", true, {}}, Answer::unreachable()},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        FakeMapServer server;
        server.respond = [&](const FakeMapServer::Received&) { return row.response; };
        // Only the silent row waits for its timeout, so it gets a short one; the others keep the
        // generous one.
        NominatimGeocoder geocoder(optionsFor(server.endpoint(), row.response.silent ? 300ms : 20s));
        EXPECT_EQ(ask(geocoder), row.expected);
        // One request for every row: an error status such as 429 or 500 is not tried again.
        EXPECT_EQ(server.received.size(), 1u);
    }
}

// The request as it goes out: path, query with seven-decimal coordinates written with
// "." in any locale, and the identifying headers.
TEST(NominatimGeocoder, RequestCarriesQueryAndHeaders) {
    // The version ends up in the User-Agent header checked below. It is global to the process, as
    // is the default locale, so both are put back right after the request, before an assertion can
    // leave the test early.
    QCoreApplication::setApplicationVersion("2.3.4");
    FakeMapServer server;
    server.respond = [](const FakeMapServer::Received&) { return ok("{}"); };
    // The endpoint's trailing slash must not be doubled: the path expected below is
    // "/nominatim/reverse".
    NominatimGeocoder geocoder(optionsFor(server.endpoint() + "/nominatim/"));
    // German writes a decimal comma, so a coordinate formatted by the default locale would show up
    // in the query as "-33,8567800".
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    ask(geocoder, -33.85678, 151.2153);
    QLocale::setDefault(QLocale::c());
    QCoreApplication::setApplicationVersion({});

    ASSERT_EQ(server.received.size(), 1u);
    const QUrl target(QString::fromLatin1(server.received[0].target));
    EXPECT_EQ(target.path(), "/nominatim/reverse");
    const QUrlQuery query(target);
    EXPECT_EQ(query.queryItemValue("format"), "jsonv2");
    EXPECT_EQ(query.queryItemValue("lat"), "-33.8567800");
    EXPECT_EQ(query.queryItemValue("lon"), "151.2153000");
    EXPECT_EQ(query.queryItemValue("zoom"), "18");
    EXPECT_EQ(query.queryItemValue("addressdetails"), "1");
    const auto& headers = server.received[0].headers;
    EXPECT_EQ(headers.value("user-agent"), "Lumograph/2.3.4");
    // The first language carries no weight and each later one has 0.1 less: 1, 0.9, 0.8.
    EXPECT_EQ(headers.value("accept-language"), "de-DE, de;q=0.9, en;q=0.8");
    EXPECT_EQ(headers.value("accept-encoding"), "identity");
}

// A redirect to a loopback or https address is followed.
TEST(NominatimGeocoder, FollowsAllowedRedirects) {
    FakeMapServer server;
    server.respond = [&](const FakeMapServer::Received& request) {
        // The first request is sent on to "/moved" on the same server, which doesn't match this
        // prefix and so gets the place. That makes two requests.
        if (request.target.startsWith("/reverse")) {
            return FakeMapServer::Response{301, "", false, "Location: " + server.endpoint().toUtf8() + "/moved\r\n"};
        }
        return ok(R"({"name":"Moved Place"})");
    };
    NominatimGeocoder geocoder(optionsFor(server.endpoint()));
    Placemark moved;
    moved.name = "Moved Place";
    EXPECT_EQ(ask(geocoder), Answer::found(moved));
    EXPECT_EQ(server.received.size(), 2u);
}

// A service that sends the request round in a loop is unreachable, not insecure.
TEST(NominatimGeocoder, RedirectLoopIsUnreachable) {
    FakeMapServer server;
    server.respond = [&](const FakeMapServer::Received&) {
        return FakeMapServer::Response{302, "", false, "Location: " + server.endpoint().toUtf8() + "/reverse\r\n"};
    };
    NominatimGeocoder geocoder(optionsFor(server.endpoint()));
    EXPECT_EQ(ask(geocoder), Answer::unreachable());
    // The first request and ten redirects followed; the redirect in the eleventh reply is where
    // the client gives up.
    EXPECT_EQ(server.received.size(), 11u);
}

// A closed port is unreachable.
TEST(NominatimGeocoder, ClosedPortIsUnreachable) {
    // Listening for a moment finds a port that was free; once closed, nothing accepts connections
    // there.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 port = probe.serverPort();
    probe.close();
    NominatimGeocoder geocoder(optionsFor(QStringLiteral("http://127.0.0.1:%1").arg(port)));
    EXPECT_EQ(ask(geocoder), Answer::unreachable());
}

// A service that does not speak TLS where TLS is expected is unreachable, not a failure
// of the lookup itself.
TEST(NominatimGeocoder, FailedTLSIsUnreachable) {
    FakeMapServer server;
    server.respond = [](const FakeMapServer::Received&) { return ok("{}"); };
    QString endpoint = server.endpoint();
    // Same server and port, but the client now opens with a TLS handshake, which `serve` answers
    // in plain text.
    endpoint.replace("http://", "https://");
    NominatimGeocoder geocoder(optionsFor(endpoint));
    EXPECT_EQ(ask(geocoder), Answer::unreachable());
}

// Positions go only to https services or to this computer; a position no map has is
// not sent at all.
TEST(NominatimGeocoder, RefusesInsecureEndpointsAndImpossiblePositions) {
    const struct {
        const char* endpoint;
        bool allowed;
    } rows[] = {
        {"https://nominatim.openstreetmap.org", true},
        {"https://maps.example.org/api/", true},
        {"http://localhost:8080", true},
        {"http://[::1]:8080", true},
        {"http://127.0.0.2", true},
        {"http://maps.example.org", false},
        {"ftp://maps.example.org", false},
        {"https://maps.example.org/?key=1", false},
        {"https://maps.example.org/#x", false},
        {"nominatim.openstreetmap.org", false},
        {"", false},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(NominatimGeocoder::requestURL(row.endpoint, 1, 2).has_value(), row.allowed) << row.endpoint;
    }
    NominatimGeocoder insecure(optionsFor("http://maps.example.org"));
    EXPECT_EQ(ask(insecure), Answer::failed("The map service's address in Settings is not a secure (https) address."));

    FakeMapServer server;
    NominatimGeocoder geocoder(optionsFor(server.endpoint()));
    // Not a number, and a latitude past 90, both count as "no address" and not as a failure. The
    // empty `received` below shows that neither was sent.
    EXPECT_EQ(ask(geocoder, std::nan(""), 2), Answer::none());
    EXPECT_EQ(ask(geocoder, 91, 2), Answer::none());
    EXPECT_TRUE(server.received.empty());
}

// The endpoint comes from the "geocoderEndpoint" setting, else the public service.
TEST(NominatimGeocoder, EndpointSetting) {
    lumograph::testing::TemporaryDirectory scratch;
    // A settings file in a scratch folder, so that the user's own settings neither affect the test
    // nor change.
    QSettings settings(QString::fromStdString((scratch.path() / "settings.ini").string()), QSettings::IniFormat);
    EXPECT_EQ(NominatimGeocoder::endpoint(settings), "https://nominatim.openstreetmap.org");
    settings.setValue("geocoderEndpoint", "https://maps.example.org");
    EXPECT_EQ(NominatimGeocoder::endpoint(settings), "https://maps.example.org");
}

// A server that never ends its answer: a body or header lines as fast as they are taken
// are cut off at the size cap (the head counts against it), a body or a head trickled a
// byte at a time ends at the total deadline. Meanwhile the process holds no more than the
// cap and a fixed margin; afterwards no more than before, and no connection is left open.
TEST(NominatimGeocoder, EndlessAnswersEndByCapOrDeadline) {
    using Mode = lumograph::testing::EndlessHttpServer::Mode;
    const Answer tooLarge = Answer::failed("The map service sent an answer too large to read.");
    const struct {
        Mode mode;
        Answer expected;
    } rows[] = {
        {Mode::endlessBody, tooLarge},
        {Mode::endlessHeaders, tooLarge},
        {Mode::trickledBody, Answer::unreachable()},
        {Mode::trickledHeaders, Answer::unreachable()},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(static_cast<int>(row.mode));
        lumograph::testing::EndlessHttpServer server(row.mode, 30s, 100ms);
        ASSERT_TRUE(server.isListening());
        NominatimGeocoder::Options options = optionsFor(server.url().toString());
        // The other timeout stays at 20 s, so within the 3 s allowed below only this total
        // deadline can end a trickled reply.
        options.totalTimeout = 1500ms;
        NominatimGeocoder geocoder(options);
        // The baselines are taken once server and client exist, so what these hold themselves is
        // not counted as growth.
        const int sockets = lumograph::testing::openSockets();
        const std::int64_t before = lumograph::testing::heapBytes();
        lumograph::testing::HeapPeak heap;
        QElapsedTimer clock;
        clock.start();
        const std::optional<Answer> answer = ask(geocoder);
        EXPECT_LT(clock.elapsed(), 3000);
        EXPECT_LT(heap.peakGrowth(), options.maxReplyBytes + lumograph::testing::replyMargin);
        EXPECT_EQ(answer, row.expected);
        // Connections close through the event loop, some time after the answer, so this waits for
        // both counts to fall back.
        EXPECT_TRUE(waitUntil([&] { return server.open() == 0 && lumograph::testing::openSockets() == sockets; }, 3000));
        // Leaves 1 MiB for what the libraries keep after a request.
        EXPECT_LT(lumograph::testing::heapBytes() - before, 1 << 20);
    }
}

// Destroyed with a request in flight: no answer ever comes.
TEST(NominatimGeocoder, DestroyedWithARequestInFlight) {
    FakeMapServer server;
    server.respond = [](const FakeMapServer::Received&) { return FakeMapServer::Response{200, "", true, {}}; };
    // Declared outside the block so that it outlives the client whose callback writes to it.
    bool answered = false;
    {
        NominatimGeocoder geocoder(optionsFor(server.endpoint()));
        geocoder.reverse(1, 2, [&](Answer) { answered = true; });
        // Makes sure the request has reached the server, so that the client is destroyed while
        // waiting for the reply and not before sending.
        ASSERT_TRUE(waitUntil([&] { return !server.received.empty(); }));
    }
    lumograph::testing::spin(50);
    EXPECT_FALSE(answered);
}

// The real client under the lookup: one request per new key, in key order, a pause
// after each, and the second run served from the cache.
TEST(NominatimGeocoder, LookupOverHTTP) {
    FakeMapServer server;
    server.respond = [](const FakeMapServer::Received& request) {
        const QUrlQuery query(QUrl(QString::fromLatin1(request.target)));
        // The road repeats the latitude as it was sent, so each delivered address shows which
        // request it came from.
        return ok(R"({"address":{"road":"Road )" + query.queryItemValue("lat").toUtf8() + R"(","city":"C"}})");
    };
    auto clock = std::make_shared<VirtualClock>();
    auto sleeper = std::make_shared<FakeSleeper>(clock);
    AddressLookup lookup(std::make_shared<NominatimGeocoder>(optionsFor(server.endpoint())), sleeper);
    std::vector<ReportPhoto> photos;
    // Keys have four decimals, so 5.00001 falls on the key "5.0000,7.0000" together with 5.0:
    // three photos, two keys.
    for (const double latitude : {5.0, -5.0, 5.00001}) {
        ReportPhoto photo = lumograph::testing::testPhoto(static_cast<int>(photos.size()) + 1, 1000);
        photo.meta.gps = GPSPoint{latitude, 7, std::nullopt};
        photos.push_back(photo);
    }
    std::vector<std::pair<std::string, std::string>> delivered;
    std::optional<AddressLookup::Outcome> outcome;
    const auto run = [&] {
        delivered.clear();
        outcome.reset();
        lookup.resolve(
            photos, [&](const std::string& key, const std::string& address) { delivered.emplace_back(key, address); },
            [&](AddressLookup::Outcome o) { outcome = o; });
        EXPECT_TRUE(waitUntil([&] { return outcome.has_value(); }));
    };

    run();
    EXPECT_EQ(outcome, AddressLookup::Outcome::finished(2));
    // Keys are ordered as text, where "-" comes before "5", so the second photo's position is
    // asked first. "Road 5.0000000" shows that the shared key was looked up with 5.0 and not with
    // 5.00001, which would read 5.0000100.
    const std::vector<std::pair<std::string, std::string>> expected = {{"-5.0000,7.0000", "Road -5.0000000, C"},
                                                                       {"5.0000,7.0000", "Road 5.0000000, C"}};
    EXPECT_EQ(delivered, expected);
    EXPECT_EQ(server.received.size(), 2u);
    // Two pauses for two requests: there is one after the last request as well.
    EXPECT_EQ(sleeper->pauses, (std::vector<std::chrono::milliseconds>{1300ms, 1300ms}));

    run();
    // The outcome counts the addresses newly looked up, not those delivered: both arrive again
    // from the cache, while the server's total stays at 2.
    EXPECT_EQ(outcome, AddressLookup::Outcome::finished(0));
    EXPECT_EQ(delivered, expected);
    EXPECT_EQ(server.received.size(), 2u);
}

}  // namespace
}  // namespace lumograph::app::testing
