#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "lumograph/base/uuid.h"
#include "lumograph/geometry/pixel_size.h"
#include "lumograph/model/photo_meta.h"

namespace lumograph {

struct ReportPhoto {
    Uuid id;
    std::string file;          // name of the application's own copy, not a path
    std::string originalName;  // the imported file's name, with its extension
    Uuid sectionID;
    PhotoMeta meta;
    std::string caption;  // bold title on the photo page; empty for none
    std::string note;     // empty for none
    std::optional<std::string> stampOverride;  // the photo's own date-and-place line
    std::optional<std::string> address;        // looked-up street address
    // Quarter turns of rotation. Any 64-bit value may come from a file; every use goes
    // through turns(), which reduces it to 0...3.
    std::int64_t quarterTurns = 0;

    // quarterTurns reduced to 0...3, for any stored value.
    int turns() const;

    // The size as shown: width and height exchanged for an odd number of turns.
    PixelSize orientedPixelSize() const;

    // Width / height of the oriented size; 4/3 when the size is unknown.
    double aspect() const;

    friend bool operator==(const ReportPhoto&, const ReportPhoto&) = default;
};

}  // namespace lumograph

template <>
struct std::hash<lumograph::ReportPhoto> {
    std::size_t operator()(const lumograph::ReportPhoto& p) const noexcept;
};
