#pragma once

#include <cstdint>
#include <functional>

namespace lumograph {

// Progress of a long operation: (work done, work in total), called on the working thread
// after each item, and within an item that takes long; the work is counted in items, or in
// units that weigh items by the time they take. The caller moves it to its own thread if
// it needs to.
using Progress = std::function<void(std::int64_t done, std::int64_t total)>;

}  // namespace lumograph
