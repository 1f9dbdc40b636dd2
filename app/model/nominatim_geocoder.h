#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

#include "geocoder.h"

class QSettings;

namespace lumograph::app {

// A Geocoder on a Nominatim-compatible reverse-geocoding service over HTTPS:
// GET {endpoint}/reverse?format=jsonv2&lat=…&lon=…&zoom=18&addressdetails=1.
//
// Answers: the address fields of a 200 reply; none for a 200 reply with an "error"
// member; unreachable when the service cannot be reached (refused, host not found, TLS
// failure) or does not answer in time; failed with a sentence of ours for any other HTTP
// status, a malformed or oversized reply (its head counted with its body), or an endpoint
// that is not https (plain http is allowed for loopback addresses only). The server's own
// texts are never shown.
//
// Every request ends within its total deadline, and its connection is closed as soon as
// it ends, whatever the server does.
//
// Threads: create, use and destroy on the main thread. Requests still in flight when it
// is destroyed are aborted and never answered.
class NominatimGeocoder : public Geocoder {
public:
    // The settings key of the service's address and its default, the public
    // OpenStreetMap service.
    static constexpr const char* endpointKey = "geocoderEndpoint";
    static constexpr const char* defaultEndpoint = "https://nominatim.openstreetmap.org";

    struct Options {
        // The service's address; none: read from the application's settings at each request.
        std::optional<QString> endpoint;
        // Preferred languages, most preferred first; none: the user's.
        std::optional<QStringList> languages;
        // How long a transfer may stall before it counts as unreachable.
        std::chrono::milliseconds timeout{15000};
        // How long a whole request may take, from its start, before it counts as unreachable.
        std::chrono::milliseconds totalTimeout{30000};
        // The largest reply accepted, head and body together; a longer one is cut off as
        // it comes.
        std::int64_t maxReplyBytes = 256 * 1024;
    };

    NominatimGeocoder();
    explicit NominatimGeocoder(Options options);
    ~NominatimGeocoder() override;

    NominatimGeocoder(const NominatimGeocoder&) = delete;
    NominatimGeocoder& operator=(const NominatimGeocoder&) = delete;

    void reverse(double latitude, double longitude, Reply reply) override;

    // The endpoint stored in the settings, or the default.
    static QString endpoint(const QSettings& settings);
    // The request URL for a position, or none when the endpoint is unusable (not https
    // and not loopback, or carrying a query or fragment).
    static std::optional<QUrl> requestURL(const QString& endpoint, double latitude, double longitude);
    // Whether requests may go to the URL: https, or http to a loopback address.
    static bool allowedURL(const QUrl& url);
    // "Lumograph/<version>", the version from the application, "0.1.0" when it has none.
    static QByteArray userAgent();
    // An Accept-Language value for the languages, most preferred first.
    static QByteArray acceptLanguage(const QStringList& languages);
    // What a complete 200 reply says.
    static Answer parse(const QByteArray& body);

private:
    Options options_;
    // Owns the requests in flight and their connections: destroyed first, so no answer
    // comes late.
    std::unique_ptr<QObject> context_;
};

}  // namespace lumograph::app
