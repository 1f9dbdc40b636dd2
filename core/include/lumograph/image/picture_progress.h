#pragma once

#include <functional>

namespace lumograph {

// How far the making of one picture has come: a fraction of its work from 0 to 1 that
// only grows, called from one thread at a time (the one that makes the picture, or
// libvips' threads that decode it) as its file is read and its steps and rows go by (a
// few dozen times a picture, not once a row). Waiting for a turn to decode is not work
// and moves nothing.
using PictureProgress = std::function<void(double fraction)>;

}  // namespace lumograph
