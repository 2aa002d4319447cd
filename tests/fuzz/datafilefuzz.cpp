// Fuzzes the data file reader (mirror paths and ignore patterns) and the pattern rules.
#include "fuzz/fuzzscratch.h"
#include "hosts/datafile.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

void check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "%s\n", what);
        std::abort();
    }
}

std::string joined(const IgnorePattern& p) {
    return p.parts[0] + '.' + p.parts[1] + '.' + p.parts[2] + '.' + p.parts[3];
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    // A pattern is the text cut at its first three dots, nothing lost and nothing added.
    IgnorePattern pattern;
    if (splitPattern(text, pattern)) {
        check(pattern.text == text && joined(pattern) == text, "a pattern is its parts");
        for (int i = 0; i < 3; ++i)
            check(pattern.parts[i].find('.') == std::string::npos, "the first parts hold no dot");
    } else {
        check(std::count(text.begin(), text.end(), '.') < 3, "three dots make a pattern");
    }

    MirrorList mirrors;
    IgnoreList ignores;
    parseDataFile(text, mirrors, ignores);
    for (const auto& m : mirrors)
        check(isMirrorPath(m), "a mirror is an absolute path of text");
    for (const auto& p : ignores.patterns()) {
        check(joined(p) == p.text, "a stored pattern is its parts");
        // Every pattern ignores the address that is its own text.
        check(ignores.matches(p.text), "a pattern matches its own text");
    }

    // What the program writes, it reads back as written. The reader drops a carriage return
    // from each line (the line end of a file from another system), so texts holding one are
    // the exception; a pattern that is no text is not written (the file would be none).
    static const std::filesystem::path path = fuzzScratchDir() / "hostkite.dat";
    check(writeDataFile(path, mirrors, ignores).ok, "the data file is written");
    MirrorList mirrors2;
    IgnoreList ignores2;
    readDataFile(path, mirrors2, ignores2);
    auto patterns = ignores.patterns();
    std::erase_if(patterns, [](const IgnorePattern& p) { return !isText(p.text); });
    const bool carriageReturn =
        std::any_of(mirrors.begin(), mirrors.end(),
                    [](const std::string& m) { return m.find('\r') != std::string::npos; }) ||
        std::any_of(patterns.begin(), patterns.end(),
                    [](const IgnorePattern& p) { return p.text.find('\r') != std::string::npos; });
    if (!carriageReturn) {
        check(mirrors2 == mirrors, "the mirrors read back unchanged");
        const auto patterns2 = ignores2.patterns();
        check(patterns2.size() == patterns.size(), "every pattern reads back");
        for (std::size_t i = 0; i < patterns.size(); ++i)
            check(patterns2[i].text == patterns[i].text, "the patterns read back unchanged");
    }
    return 0;
}
