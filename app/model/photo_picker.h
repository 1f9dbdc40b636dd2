#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "photo_item.h"
#include "picture_data.h"

namespace lumograph::app {

// The picture picker: lets the user pick pictures, then gives each picked one as picture
// data (its bytes, or the file the import reads them from).
// The window shows it while the model's `photosPickerShown` is true, sets the picked items
// into `photoItems` and hands them to AppModel::importPhotoItems(), which loads them one
// after the other.
//
// Threads: called on the main thread only; every answer comes exactly once, later, on the
// main thread (never from inside the call).
class PhotoPicker {
public:
    virtual ~PhotoPicker() = default;

    // Shows the picker; `done` gets the picked items in the order picked (none: cancelled).
    virtual void pick(std::function<void(std::vector<PhotoItem>)> done) = 0;
    // Loads one picked item; `done` gets its data, or none when it cannot be delivered.
    virtual void load(const PhotoItem& item, std::function<void(std::optional<PictureData>)> done) = 0;
};

}  // namespace lumograph::app
