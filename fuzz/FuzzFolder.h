#pragma once
// A fuzz target's own folder, in memory where possible (every save flushes
// to disk), removed when the fuzzer exits. Empty when none could be made.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace talvo::fuzz {

inline std::string& folder() {
    static std::string dir;
    return dir;
}

inline const std::string& makeFolder(const std::string& name) {
    std::error_code ec;
    std::string base = std::filesystem::is_directory("/dev/shm", ec) && ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    std::string tmpl = base + "/talvo-fuzz-" + name + "-XXXXXX";
    if (::mkdtemp(tmpl.data())) {
        folder() = tmpl;
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(folder(), ec);
        });
    }
    return folder();
}

}  // namespace talvo::fuzz
