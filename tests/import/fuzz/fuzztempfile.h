#pragma once

#include "fuzz/fuzzscratch.h"

#include <cstdint>
#include <fstream>

// The readers take a path, so each input goes through one file of this process.
inline const std::filesystem::path& fuzzInputFile(const uint8_t* data, size_t size) {
    static const std::filesystem::path path = fuzzScratchDir() / "input";
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return path;
}
