#include "hosts/datafile.h"

namespace {
// The classic line reader takes at most this many characters per read, line feed included;
// a longer line is handled as several.
constexpr std::size_t kPieceSize = 1022;

void takeLine(std::string_view piece, MirrorList& mirrors, IgnoreList& ignores) {
    std::string line(piece);
    if (const auto lf = line.find('\n'); lf != std::string::npos)
        line.erase(lf, 1);
    if (const auto cr = line.find('\r'); cr != std::string::npos)
        line.erase(cr, 1);
    if (line.empty())
        return;
    if ((line[0] >= '0' && line[0] <= '9') || line[0] == '*') {
        IgnorePattern pattern;
        if (splitPattern(line, pattern))
            ignores.append(std::move(pattern));
        return;
    }
    mirrors.insert(std::move(line));
}
} // namespace

void parseDataFile(std::string_view text, MirrorList& mirrors, IgnoreList& ignores) {
    while (!text.empty()) {
        auto lf = text.find('\n');
        std::size_t length = lf == std::string_view::npos ? text.size() : lf + 1;
        length = std::min(length, kPieceSize);
        takeLine(text.substr(0, length), mirrors, ignores);
        text.remove_prefix(length);
    }
}

void readDataFile(const std::filesystem::path& path, MirrorList& mirrors, IgnoreList& ignores) {
    if (const auto text = readWholeFile(path))
        parseDataFile(*text, mirrors, ignores);
}

FileResult writeDataFile(const std::filesystem::path& path, const MirrorList& mirrors,
                         const IgnoreList& ignores) {
    std::string text;
    for (const auto& mirror : mirrors)
        text.append(mirror).push_back('\n');
    for (const auto& pattern : ignores.patterns())
        text.append(pattern.text).push_back('\n');
    return replaceFile(path, text);
}
