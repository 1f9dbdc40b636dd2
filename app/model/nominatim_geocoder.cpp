/*
 * Finds the address of a position with one HTTP GET per call. reverse() checks the position, has
 * requestURL() build the address, and starts a fetch whose pieces gather in a shared buffer; when
 * it ends, answerFor() turns a failure or status into an answer and passes the body of a 200 reply
 * to parse(). Answers that need no request are posted through the event loop, so the reply
 * callback does not run inside reverse() for them. Timers, requests and signal connections all
 * hang on context_, whose destruction cancels them.
 */
#include "nominatim_geocoder.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QSettings>
#include <QTimer>
#include <QUrlQuery>

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>

#include "net/http_fetch.h"

namespace lumograph::app {

namespace {

// "12.3456789": seven decimals (about a centimetre), "." whatever the locale.
QString coordinate(double degrees) {
    std::array<char, 64> buffer{};
    // The longest text for a position reverse() lets through, "-180.0000000", takes 12 of the 64
    // characters. to_chars writes no terminating zero, so the length comes from the end pointer.
    const auto written =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), degrees, std::chars_format::fixed, 7);
    return QString::fromLatin1(buffer.data(), written.ptr - buffer.data());
}

bool isLoopbackHost(const QString& host) {
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

// Only the characters a header token may carry.
QByteArray headerToken(const QString& text, const char* extra) {
    QByteArray token;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const bool plain = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9');
        // The ASCII test comes before the casts, which would cut U+012D down to "-". Zero is
        // excluded because strchr also finds the terminator of `extra`.
        if (plain || (u < 0x80 && std::strchr(extra, static_cast<char>(u)) != nullptr && u != 0)) {
            token.append(static_cast<char>(u));
        }
    }
    return token;
}

QString malformedReply() { return QStringLiteral("The map service sent an answer that could not be read."); }

// One field of the reply: absent, a text, or (any other type) a malformed reply.
bool readField(const QJsonObject& object, const char* key, std::optional<std::string>& field) {
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull()) return true;
    if (!value.isString()) return false;
    const QString text = value.toString();
    // An empty text leaves the field unset, like an absent or null one, so parse() can tell a
    // reply without any address by comparing with an empty Placemark.
    if (!text.isEmpty()) field = text.toStdString();
    return true;
}

}  // namespace

NominatimGeocoder::NominatimGeocoder() : NominatimGeocoder(Options{}) {}

NominatimGeocoder::NominatimGeocoder(Options options)
    : options_(std::move(options)), context_(std::make_unique<QObject>()) {}

NominatimGeocoder::~NominatimGeocoder() = default;

QString NominatimGeocoder::endpoint(const QSettings& settings) {
    // A stored value of blanks only trims to nothing and counts as unset.
    const QString stored = settings.value(QLatin1String(endpointKey)).toString().trimmed();
    return stored.isEmpty() ? QString::fromLatin1(defaultEndpoint) : stored;
}

bool NominatimGeocoder::allowedURL(const QUrl& url) {
    if (!url.isValid() || url.host().isEmpty()) return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("https") || (scheme == QLatin1String("http") && isLoopbackHost(url.host()));
}

std::optional<QUrl> NominatimGeocoder::requestURL(const QString& endpoint, double latitude, double longitude) {
    // Strict parsing makes an address with illegal characters invalid instead of repairing it, and
    // allowedURL() then refuses it.
    QUrl url(endpoint, QUrl::StrictMode);
    if (!allowedURL(url) || url.hasQuery() || url.hasFragment()) return std::nullopt;
    QString path = url.path();
    while (path.endsWith(QLatin1Char('/'))) path.chop(1);
    url.setPath(path + QLatin1String("/reverse"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("format"), QStringLiteral("jsonv2"));
    query.addQueryItem(QStringLiteral("lat"), coordinate(latitude));
    query.addQueryItem(QStringLiteral("lon"), coordinate(longitude));
    query.addQueryItem(QStringLiteral("zoom"), QStringLiteral("18"));
    query.addQueryItem(QStringLiteral("addressdetails"), QStringLiteral("1"));
    url.setQuery(query);
    return url;
}

QByteArray NominatimGeocoder::userAgent() {
    // Characters outside the token set are dropped, not replaced: "1.2 (beta)" becomes "1.2beta".
    QByteArray version = headerToken(QCoreApplication::applicationVersion(), ".+-_");
    if (version.isEmpty()) version = "0.1.0";
    return "Lumograph/" + version;
}

QByteArray NominatimGeocoder::acceptLanguage(const QStringList& languages) {
    QList<QByteArray> tags;
    for (const QString& language : languages) {
        const QByteArray tag = headerToken(language, "-");
        if (!tag.isEmpty() && !tags.contains(tag)) tags.append(tag);
        // Nine tags are the limit because the weights below fall by a tenth each: the second gets
        // 0.9 and the ninth 0.2, so 10 - i stays a single digit.
        if (tags.size() == 9) break;
    }
    if (tags.isEmpty()) tags.append("en");
    QByteArray value;
    for (qsizetype i = 0; i < tags.size(); ++i) {
        if (i > 0) value += ", ";
        value += tags[i];
        // The first tag carries no weight, which means 1: "de-DE" and "en" give "de-DE, en;q=0.9".
        if (i > 0) value += ";q=0." + QByteArray::number(10 - i);
    }
    return value;
}

Geocoder::Answer NominatimGeocoder::parse(const QByteArray& body) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) return Answer::failed(malformedReply());
    const QJsonObject reply = document.object();
    // Tested before the other fields: the mere presence of the member, whatever its value, means
    // there is no address here.
    if (reply.contains(QLatin1String("error"))) return Answer::none();

    Placemark placemark;
    if (!readField(reply, "name", placemark.name)) return Answer::failed(malformedReply());
    const QJsonValue addressValue = reply.value(QLatin1String("address"));
    if (!addressValue.isUndefined() && !addressValue.isNull()) {
        if (!addressValue.isObject()) return Answer::failed(malformedReply());
        const QJsonObject address = addressValue.toObject();
        bool readable = readField(address, "house_number", placemark.subThoroughfare) &&
                        readField(address, "road", placemark.thoroughfare) &&
                        readField(address, "state", placemark.administrativeArea) &&
                        readField(address, "postcode", placemark.postalCode);
        // The order is the priority: the first of these with a text becomes the locality. Later
        // keys are still read for their type, so a town "A" beside a village of 5 makes the whole
        // reply malformed.
        for (const char* key : {"city", "town", "village", "hamlet"}) {
            std::optional<std::string> locality;
            readable = readable && readField(address, key, locality);
            if (!placemark.locality) placemark.locality = std::move(locality);
        }
        if (!readable) return Answer::failed(malformedReply());
    }
    // A well-formed reply that filled no field is answered as no address, not as a found but blank
    // one.
    if (placemark == Placemark{}) return Answer::none();
    return Answer::found(std::move(placemark));
}

namespace {

// What a request that ended says.
Geocoder::Answer answerFor(const net::HttpFetch::Result& result, const QByteArray& body) {
    using Answer = Geocoder::Answer;
    using Failure = net::HttpFetch::Failure;
    // A failed fetch is settled before the status is looked at, so a reply cut off for its size is
    // not parsed even when its status was 200.
    if (result.failure) {
        switch (*result.failure) {
            case Failure::tooLarge:
                return Answer::failed(QStringLiteral("The map service sent an answer too large to read."));
            case Failure::redirectRefused:
                return Answer::failed(
                    QStringLiteral("The map service sent the request on to an address that is not secure."));
            case Failure::malformed: return Answer::failed(malformedReply());
            case Failure::unreachable:
            case Failure::timedOut:
            case Failure::tooManyRedirects: return Answer::unreachable();
        }
    }
    // Only 200 goes on to the parser; other success codes such as 204 are errors here too.
    if (result.status != 200) {
        return Answer::failed(QStringLiteral("The map service answered with an error (HTTP status %1).").arg(result.status));
    }
    return NominatimGeocoder::parse(body);
}

}  // namespace

void NominatimGeocoder::reverse(double latitude, double longitude, Reply reply) {
    // The zero timer fires from the event loop, after reverse() has returned. With context_ as its
    // receiver, it is dropped if the geocoder is destroyed first.
    const auto later = [this](Reply reply, Answer answer) {
        QTimer::singleShot(0, context_.get(),
                           [reply = std::move(reply), answer = std::move(answer)] { reply(answer); });
    };
    // A position no map has (read from a damaged report file) has no address.
    if (!std::isfinite(latitude) || !std::isfinite(longitude) || std::abs(latitude) > 90 || std::abs(longitude) > 180) {
        // The finite test is needed for NaN, which would pass both range checks because
        // comparisons with it are false. The limits themselves, 90 and 180, are accepted.
        later(std::move(reply), Answer::none());
        return;
    }
    // Without an endpoint in the options, the settings are read on each call, so a changed address
    // applies from the next request.
    const QString endpoint = options_.endpoint ? *options_.endpoint : NominatimGeocoder::endpoint(QSettings());
    const std::optional<QUrl> url = requestURL(endpoint, latitude, longitude);
    if (!url) {
        later(std::move(reply),
              Answer::failed(QStringLiteral("The map service's address in Settings is not a secure (https) address.")));
        return;
    }

    net::HttpFetch::Options fetch;
    fetch.headers = {
        {"User-Agent", userAgent()},
        {"Accept", "application/json"},
        {"Accept-Language",
         acceptLanguage(options_.languages ? *options_.languages : QLocale::system().uiLanguages())},
    };
    fetch.idleTimeout = options_.timeout;
    fetch.totalTimeout = options_.totalTimeout;
    // The cap is on head and body together; neither has a larger one of its own.
    fetch.maxReplyBytes = options_.maxReplyBytes;
    fetch.maxBodyBytes = options_.maxReplyBytes;
    // A reply limit below the default head limit lowers it; a larger one leaves it as it is.
    fetch.maxHeadBytes = std::min(fetch.maxHeadBytes, options_.maxReplyBytes);
    // Each redirect target must meet the same rule as the first address, so a redirect from https
    // to plain http on another host is refused.
    fetch.followRedirect = [](const QUrl&, const QUrl& to) { return allowedURL(to); };
    // context_ is the parent, so a request that has not finished is deleted with the geocoder; a
    // finished one deletes itself below.
    auto* request = new net::HttpFetch(*url, std::move(fetch), context_.get());
    // Shared by the two handlers, which both outlive this call.
    auto body = std::make_shared<QByteArray>();
    QObject::connect(request, &net::HttpFetch::received, context_.get(),
                     [body](const QByteArray& piece) { body->append(piece); });
    QObject::connect(request, &net::HttpFetch::finished, context_.get(),
                     [request, body, reply = std::move(reply)](const net::HttpFetch::Result& result) {
                         // Deletion waits for the event loop because this handler runs inside the
                         // request's own signal.
                         request->deleteLater();
                         const QByteArray bytes = std::exchange(*body, QByteArray());
                         reply(answerFor(result, bytes));
                     });
    // Started only once both handlers are connected, so no signal can be missed.
    request->start();
}

}  // namespace lumograph::app
