#pragma once

#include <functional>

namespace lumograph {

// Called once by a writer, on its working thread, when everything is written and it starts
// finishing the file (completing it and flushing it to the disk), which may take a while
// with nothing left to count.
using Finishing = std::function<void()>;

}  // namespace lumograph
