/*
 * Maps an image quality to its key, its label and description, a resolution and a JPEG quality.
 * Each function has its own switch, and they share no state. The dpi numbers in the labels are
 * written out by hand, so they must change together with those in dpi().
 */
#include "lumograph/model/image_quality.h"

namespace lumograph {

std::string_view rawValue(ImageQuality value) {
    switch (value) {
        case ImageQuality::compact: return "compact";
        case ImageQuality::standard: return "standard";
        case ImageQuality::high: return "high";
        case ImageQuality::full: return "full";
    }
    // Reached only by a value outside the enumerators, such as one made by a cast; it is treated
    // as standard.
    return "standard";
}

std::string_view label(ImageQuality value) {
    switch (value) {
        case ImageQuality::compact: return "Small file (150 dpi)";
        case ImageQuality::standard: return "Standard (200 dpi)";
        case ImageQuality::high: return "High (300 dpi)";
        case ImageQuality::full: return "Full resolution";
    }
    return "Standard (200 dpi)";
}

std::string_view detail(ImageQuality value) {
    switch (value) {
        case ImageQuality::compact: return "Light enough to email. Fine on screen and on office printers.";
        case ImageQuality::standard: return "A good balance for most reports.";
        case ImageQuality::high: return "Sharp prints; a larger file.";
        case ImageQuality::full: return "Each photo at its original size, so it can be zoomed in. The largest file.";
    }
    return "";
}

// Full has no number, so callers must test the result before using it.
std::optional<int> dpi(ImageQuality value) {
    switch (value) {
        case ImageQuality::compact: return 150;
        case ImageQuality::standard: return 200;
        case ImageQuality::high: return 300;
        case ImageQuality::full: return std::nullopt;
    }
    return std::nullopt;
}

double jpegQuality(ImageQuality value) {
    switch (value) {
        case ImageQuality::compact: return 0.68;
        case ImageQuality::standard: return 0.80;
        case ImageQuality::high: return 0.88;
        case ImageQuality::full: return 0.92;
    }
    return 0.80;
}

}  // namespace lumograph
