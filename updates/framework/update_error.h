#pragma once

#include <QString>

namespace lumograph::updates {

// A failure the updater reports to its user driver, with a sentence for the user.
struct UpdateError {
    enum class Kind {
        noFeed,         // no feed address is configured
        refusedFeed,    // the feed address set is not one the updater fetches
        network,        // the feed or the download could not be fetched
        invalidFeed,    // the feed failed validation
        noUpdate,       // the newest item is not newer than the running copy
        badDownload,    // wrong length or signature
        installFailed,  // the install could not be replaced or started
        startFailed,    // the updater could not start
    };
    Kind kind = Kind::network;
    QString description;

    friend bool operator==(const UpdateError&, const UpdateError&) = default;
};

}  // namespace lumograph::updates
