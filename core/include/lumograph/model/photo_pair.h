#pragma once

#include <functional>

#include "lumograph/base/uuid.h"

namespace lumograph {

// A before/after pair of two photos, shown as one item at the before photo's place.
struct PhotoPair {
    Uuid before;
    Uuid after;

    friend bool operator==(const PhotoPair&, const PhotoPair&) = default;
};

}  // namespace lumograph

template <>
struct std::hash<lumograph::PhotoPair> {
    std::size_t operator()(const lumograph::PhotoPair& p) const noexcept;
};
