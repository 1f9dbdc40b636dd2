#pragma once

#include <QString>

#include <functional>

#include "placemark.h"

namespace lumograph::app {

// A reverse geocoder: finds the address at a position.
//
// Threads: used on the main thread only. reverse() returns at once; its reply is called
// exactly once, later, on the main thread (never from inside reverse()), unless the
// geocoder is destroyed first, in which case it is never called.
class Geocoder {
public:
    // What one request found.
    struct Answer {
        enum class Kind {
            found,        // `placemark` holds the address fields
            none,         // the service knows no address there
            unreachable,  // the service could not be reached (refused, no host, timeout, TLS)
            failed,       // any other failure; `message` is one sentence for the user
        };
        Kind kind = Kind::none;
        Placemark placemark;
        QString message;

        static Answer found(Placemark placemark) { return {Kind::found, std::move(placemark), {}}; }
        static Answer none() { return {Kind::none, {}, {}}; }
        static Answer unreachable() { return {Kind::unreachable, {}, {}}; }
        static Answer failed(QString message) { return {Kind::failed, {}, std::move(message)}; }

        friend bool operator==(const Answer&, const Answer&) = default;
    };
    using Reply = std::function<void(Answer)>;

    virtual ~Geocoder() = default;

    // Asks for the address at a position given in degrees.
    virtual void reverse(double latitude, double longitude, Reply reply) = 0;
};

}  // namespace lumograph::app
