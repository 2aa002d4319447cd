#include "hosts/datafile.h"

#include <vector>

namespace {
// The classic line reader takes at most this many characters per read, line feed included;
// a longer line is handled as several.
constexpr std::size_t kPieceSize = 1022;

// A piece as the reader keeps it: without its first LF and then its first CR.
std::string cleaned(std::string_view piece) {
    std::string line(piece);
    if (const auto lf = line.find('\n'); lf != std::string::npos)
        line.erase(lf, 1);
    if (const auto cr = line.find('\r'); cr != std::string::npos)
        line.erase(cr, 1);
    return line;
}

void takeLine(std::string line, MirrorList& mirrors, IgnoreList& ignores) {
    if ((line[0] >= '0' && line[0] <= '9') || line[0] == '*') {
        IgnorePattern pattern;
        if (splitPattern(line, pattern))
            ignores.append(std::move(pattern));
        return;
    }
    mirrors.insert(std::move(line));
}

// Whether a list item comes back as itself from the file: a longer one, or one with a line
// break, would come back as several.
bool fitsOneLine(std::string_view item) {
    return item.size() <= kPieceSize && item.find('\n') == std::string_view::npos;
}
} // namespace

void parseDataFile(std::string_view text, MirrorList& mirrors, IgnoreList& ignores) {
    while (!text.empty()) {
        const auto lf = text.find('\n');
        std::string_view line = text.substr(0, lf == std::string_view::npos ? text.size() : lf + 1);
        text.remove_prefix(line.size());
        // The line in the reader's pieces. A line that falls apart into more than one record
        // (a path or pattern longer than a read) is none of them: its pieces would be bogus
        // mirrors and cut patterns.
        std::vector<std::string> records;
        for (; !line.empty(); line.remove_prefix(std::min(line.size(), kPieceSize))) {
            if (auto record = cleaned(line.substr(0, kPieceSize)); !record.empty())
                records.push_back(std::move(record));
        }
        if (records.size() == 1)
            takeLine(std::move(records.front()), mirrors, ignores);
    }
}

void readDataFile(const std::filesystem::path& path, MirrorList& mirrors, IgnoreList& ignores) {
    if (const auto text = readWholeFile(path))
        parseDataFile(*text, mirrors, ignores);
}

FileResult writeDataFile(const std::filesystem::path& path, const MirrorList& mirrors,
                         const IgnoreList& ignores) {
    std::string text;
    for (const auto& mirror : mirrors) {
        if (fitsOneLine(mirror))
            text.append(mirror).push_back('\n');
    }
    for (const auto& pattern : ignores.patterns()) {
        if (fitsOneLine(pattern.text))
            text.append(pattern.text).push_back('\n');
    }
    return replaceFile(path, text);
}
