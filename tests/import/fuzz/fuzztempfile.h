#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

// The readers take a path, so each input goes through one file of this process.
inline const std::filesystem::path& fuzzInputFile(const uint8_t* data, size_t size) {
    static const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("hkfuzz-" + std::to_string(::getpid()) + ".in");
    static const bool cleanup = [] {
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove(path, ec);
        });
        return true;
    }();
    (void)cleanup;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return path;
}
