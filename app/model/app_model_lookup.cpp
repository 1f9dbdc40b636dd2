// The address lookup of the application model: when to start one, its status line, and
// writing each answer into the open report.
#include <QMetaObject>

#include <algorithm>

#include "address_lookup.h"
#include "app_model.h"
#include "geocoder.h"
#include "sleeper.h"

namespace lumograph::app {

AddressLookup& AppModel::addressLookup() {
    if (!lookup_) lookup_ = std::make_shared<AddressLookup>(options_.geocoder, options_.lookupSleeper);
    return *lookup_;
}

void AppModel::lookUpAddresses() {
    if (!report_.settings.lookUpAddresses || !options_.geocoder) return;
    const bool needed = std::any_of(report_.photos.begin(), report_.photos.end(),
                                    [](const ReportPhoto& photo) { return photo.meta.gps && !photo.address; });
    if (!needed) return;
    setLookupStatus(QStringLiteral("Looking up addresses\u2026"));
    QMetaObject::invokeMethod(
        this, [this, photos = report_.photos] { runAddressLookup(photos); }, Qt::QueuedConnection);
}

void AppModel::runAddressLookup(const std::vector<ReportPhoto>& photos) {
    AddressLookup& lookup = addressLookup();
    if (lookup.running()) {
        // The run in progress sets the status line when it ends; photos added meanwhile
        // (an import that ended during the run) are looked up right after it.
        lookupRequestedAgain_ = true;
        return;
    }
    lookup.resolve(
        photos, [this](const std::string& key, const std::string& address) { applyAddress(key, address); },
        [this](const AddressLookup::Outcome& outcome) {
            const bool again = lookupRequestedAgain_;
            lookupRequestedAgain_ = false;
            switch (outcome.kind) {
            case AddressLookup::Outcome::Kind::finished:
                setLookupStatus(std::nullopt);
                if (again) lookUpAddresses();
                break;
            case AddressLookup::Outcome::Kind::stopped:
                setLookupStatus(QStringLiteral("Address lookup stopped: ") + outcome.message);
                break;
            case AddressLookup::Outcome::Kind::unreachable:
                setLookupStatus(QStringLiteral("Couldn't reach the map service. Coordinates are shown until it can."));
                break;
            }
        },
        // No position leaves the computer once the user has turned the lookup off.
        [this] { return report_.settings.lookUpAddresses; });
}

void AppModel::applyAddress(const std::string& key, const std::string& address) {
    Report changed = report_;
    for (ReportPhoto& photo : changed.photos) {
        if (photo.meta.gps && photo.meta.gps->cacheKey() == key) photo.address = address;
    }
    setReport(std::move(changed));
}

}  // namespace lumograph::app
