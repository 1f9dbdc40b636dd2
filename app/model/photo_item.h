#pragma once

#include <QString>

namespace lumograph::app {

// One picture chosen in the picture picker, not yet loaded: the picker's own reference
// to it (here the chosen file's path). Loaded as picture data by a PhotoPicker.
struct PhotoItem {
    QString reference;

    friend bool operator==(const PhotoItem&, const PhotoItem&) = default;
};

}  // namespace lumograph::app
