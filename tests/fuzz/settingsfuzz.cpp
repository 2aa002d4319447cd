// Fuzzes the reading of the profile (hostkite.ini): any file gives settings, and settings the
// program saved read back as saved.
#include "fuzz/fuzzscratch.h"
#include "services/settings.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

void check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "%s\n", what);
        std::abort();
    }
}

std::string readBack(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto& dir = fuzzScratchDir();
    const auto input = dir / "input.ini";
    const auto saved = dir / "saved.ini";
    {
        std::ofstream out(input, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    Settings read;
    check(loadSettings(read, input), "an existing file is read");

    // Saved settings read back as they were, and saving them again writes the same file.
    std::filesystem::remove(saved);
    saveSettings(read, saved);
    Settings again;
    check(loadSettings(again, saved), "the saved file is read");
    const std::string first = readBack(saved);
    saveSettings(again, saved);
    check(readBack(saved) == first, "saving what was read back changes the file");
    Settings third;
    check(loadSettings(third, saved) && third == again, "saved settings read back as saved");
    return 0;
}
