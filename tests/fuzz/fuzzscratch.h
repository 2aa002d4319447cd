#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

// A directory of this process for the files a fuzzer hands to code that takes paths, removed
// at exit. It is on /dev/shm where there is one: the writers flush every file to disk, which
// on a real disk would cost more than the code under test.
inline const std::filesystem::path& fuzzScratchDir() {
    static const std::filesystem::path dir = [] {
        std::error_code ec;
        std::filesystem::path base("/dev/shm");
        if (!std::filesystem::is_directory(base, ec) || ::access(base.c_str(), W_OK) != 0)
            base = std::filesystem::temp_directory_path();
        auto d = base / ("hkfuzz-" + std::to_string(::getpid()));
        std::filesystem::create_directories(d);
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(dir, ignored);
        });
        return d;
    }();
    return dir;
}
