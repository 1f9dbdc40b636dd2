#pragma once

// Every test program runs with a home folder of its own: HOME and the XDG folders point
// into a scratch folder made at start and removed at exit, so that no test reads or writes
// the user's settings, data or caches, whatever code it reaches.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include <unistd.h>

namespace lumograph::testing {

class ScratchHome {
public:
    ScratchHome() {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/lumograph-test-home-XXXXXX";
        if (!::mkdtemp(pattern.data())) std::abort();
        root_ = pattern;
        set("HOME", "home");
        set("XDG_CONFIG_HOME", "config");
        set("XDG_DATA_HOME", "data");
        set("XDG_CACHE_HOME", "cache");
        set("XDG_STATE_HOME", "state");
        // Private to the user, as a session's runtime folder is.
        set("XDG_RUNTIME_DIR", "runtime");
        std::filesystem::permissions(root_ / "runtime", std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::replace);
    }
    ~ScratchHome() {
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    ScratchHome(const ScratchHome&) = delete;
    ScratchHome& operator=(const ScratchHome&) = delete;

    const std::filesystem::path& root() const { return root_; }

private:
    void set(const char* variable, const char* folder) {
        std::filesystem::create_directories(root_ / folder);
        ::setenv(variable, (root_ / folder).c_str(), 1);
    }

    std::filesystem::path root_;
};

}  // namespace lumograph::testing
