#pragma once

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace lumograph::bench {

// Reads the "--flag value" pairs after the command (argv[2] on), handing each value to its
// flag's setter; false for an unknown flag or a flag without its value.
inline bool readFlags(int argc, char** argv,
                      const std::map<std::string_view, std::function<void(const std::string&)>>& setters) {
    if (argc % 2 != 0) return false;
    for (int i = 2; i + 1 < argc; i += 2) {
        auto setter = setters.find(argv[i]);
        if (setter == setters.end()) return false;
        setter->second(argv[i + 1]);
    }
    return true;
}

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
