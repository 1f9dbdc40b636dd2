#pragma once

#include <cstdint>
#include <functional>

namespace lumograph {

// Progress of a long operation: (items done, items in total), called on the working
// thread after each item. The caller moves it to its own thread if it needs to.
using Progress = std::function<void(std::int64_t done, std::int64_t total)>;

}  // namespace lumograph
