/*
 * Turns the system clock's current reading into a DateTime.
 */
#include "lumograph/base/date_time.h"

#include <chrono>

namespace lumograph {

DateTime DateTime::now() {
    using namespace std::chrono;
    // Counting in double keeps the fraction of a second.
    auto sinceEpoch = duration_cast<duration<double>>(system_clock::now().time_since_epoch());
    return fromUnix(sinceEpoch.count());
}

}  // namespace lumograph
