// How many sockets the process holds open: the entries of /proc/self/fd that are sockets.
// A test server running in the process counts too; it closes its end once the client has
// closed its own, so after a request has ended the count comes back to what it was.
#pragma once

#include <dirent.h>
#include <unistd.h>

#include <array>
#include <string>
#include <string_view>

namespace lumograph::testing {

inline int openSockets() {
    DIR* folder = ::opendir("/proc/self/fd");
    if (folder == nullptr) return -1;
    int count = 0;
    while (const dirent* entry = ::readdir(folder)) {
        if (entry->d_name[0] == '.') continue;
        const std::string link = std::string("/proc/self/fd/") + entry->d_name;
        std::array<char, 64> target{};
        const ssize_t length = ::readlink(link.c_str(), target.data(), target.size() - 1);
        if (length > 0 && std::string_view(target.data(), static_cast<std::size_t>(length)).starts_with("socket:")) ++count;
    }
    ::closedir(folder);
    return count;
}

}  // namespace lumograph::testing
