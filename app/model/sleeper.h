#pragma once

#include <chrono>
#include <functional>

namespace lumograph::app {

// Waits a while, then calls back: the pause the address lookup keeps between requests.
//
// Threads: used on the main thread only. sleep() returns at once; `wake` is called once,
// later, on the main thread, unless the sleeper is destroyed first.
class Sleeper {
public:
    virtual ~Sleeper() = default;
    virtual void sleep(std::chrono::milliseconds duration, std::function<void()> wake) = 0;
};

}  // namespace lumograph::app
