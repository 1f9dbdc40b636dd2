#pragma once

#include <algorithm>
#include <string_view>

namespace lumograph::bench {

// Whether the switch `name` (a flag without a value) was given after the command; it is
// taken out of the arguments, so that the rest still come in flag and value pairs.
inline bool takeSwitch(int& argc, char** argv, std::string_view name) {
    for (int i = 2; i < argc; ++i) {
        if (argv[i] != name) continue;
        std::copy(argv + i + 1, argv + argc, argv + i);
        --argc;
        return true;
    }
    return false;
}

}  // namespace lumograph::bench
