#pragma once

#include <QObject>
#include <QTimer>

#include "geocoder.h"

namespace lumograph::app::testing {

// A map service that reaches no network, for tests of the whole application: no position
// has an address. Each answer comes on the next turn of the event loop, and none after the
// object is gone. Main thread only.
class NoAddressGeocoder : public Geocoder {
public:
    void reverse(double, double, Reply reply) override {
        QTimer::singleShot(0, &context_, [reply = std::move(reply)] { reply(Answer::none()); });
    }

private:
    QObject context_;
};

}  // namespace lumograph::app::testing
