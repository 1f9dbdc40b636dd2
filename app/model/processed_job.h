#pragma once

#include <optional>
#include <string>

#include "lumograph/base/uuid.h"
#include "lumograph/model/photo_meta.h"
#include "stored_image.h"

namespace lumograph::app {

// One import job done: the photo's copy in Report/Originals, ready to join the report.
struct ProcessedJob {
    Uuid id;
    // The copy's file name: the identifier's text, ".", the extension.
    std::string file;
    // The name the photo keeps in the report (its originalName).
    std::string name;
    std::optional<std::string> section;
    // Read from the copy.
    PhotoMeta meta;
    // The copy at 400 pixels.
    ImageRef thumb;

    friend bool operator==(const ProcessedJob&, const ProcessedJob&) = default;
};

}  // namespace lumograph::app
