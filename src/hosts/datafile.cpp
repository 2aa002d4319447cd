#include "hosts/datafile.h"

#include <algorithm>
#include <unistd.h>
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

// Takes a line as a pattern or a mirror; false when it is neither.
bool takeLine(std::string line, MirrorList& mirrors, IgnoreList& ignores) {
    if ((line[0] >= '0' && line[0] <= '9') || line[0] == '*') {
        IgnorePattern pattern;
        if (!splitPattern(line, pattern))
            return false;
        ignores.append(std::move(pattern));
        return true;
    }
    if (!isMirrorPath(line))
        return false;
    mirrors.insert(std::move(line));
    return true;
}

// Whether a list item comes back as itself from the file: a longer one, or one with a line
// break, would come back as several.
bool fitsOneLine(std::string_view item) {
    return item.size() <= kPieceSize && item.find('\n') == std::string_view::npos;
}
} // namespace

namespace {

// Well-formed UTF-8: no stray continuation byte, no overlong or surrogate form, nothing past
// U+10FFFF.
bool validUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const std::size_t length = lead < 0x80   ? 1
                                   : lead < 0xc2 ? 0
                                   : lead < 0xe0 ? 2
                                   : lead < 0xf0 ? 3
                                   : lead < 0xf5 ? 4
                                                 : 0;
        if (length == 0 || i + length > text.size())
            return false;
        char32_t code = length == 1 ? lead : lead & (0xff >> (length + 1));
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xc0) != 0x80)
                return false;
            code = (code << 6) | (next & 0x3f);
        }
        if ((length == 3 && (code < 0x800 || (code >= 0xd800 && code <= 0xdfff))) ||
            (length == 4 && (code < 0x10000 || code > 0x10ffff)))
            return false;
        i += length;
    }
    return true;
}

} // namespace

bool isText(std::string_view text) {
    return text.find('\0') == std::string_view::npos && validUtf8(text);
}

bool isMirrorPath(std::string_view path) {
    return path.starts_with('/') && validUtf8(path) &&
           std::none_of(path.begin(), path.end(), [](char c) {
               const auto byte = static_cast<unsigned char>(c);
               return byte < 0x20 || byte == 0x7f;
           });
}

std::vector<std::size_t> parseDataFile(std::string_view text, MirrorList& mirrors,
                                       IgnoreList& ignores) {
    std::vector<std::size_t> passedOver;
    for (std::size_t number = 1; !text.empty(); ++number) {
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
        if (records.empty())
            continue; // a blank line
        if (records.size() > 1 || !takeLine(std::move(records.front()), mirrors, ignores))
            passedOver.push_back(number);
    }
    return passedOver;
}

DataFileRead readDataFile(const std::filesystem::path& path, MirrorList& mirrors,
                          IgnoreList& ignores) {
    DataFileRead read;
    std::optional<std::string> text;
    // From the descriptor that was checked: no other user's file is ever taken for ours.
    if (Result own = readOwnFile(path, text); !own.ok)
        read.use = std::move(own);
    // Random bytes would still hold a line now and then that passes for a path ("/Pa"): a file
    // that is no text at all is garbage as a whole, and is left as it is.
    else if (text && !isText(*text))
        read.use = Result::failure("it is not a text file", Result::Kind::BadInput);
    else if (text)
        read.passedOver = parseDataFile(*text, mirrors, ignores);
    return read;
}

std::string describePassedOver(const std::filesystem::path& file,
                               const std::vector<std::size_t>& lines) {
    constexpr std::size_t kRangesShown = 10;
    std::string text;
    std::size_t ranges = 0, shown = 0;
    for (std::size_t i = 0; i < lines.size() && ranges < kRangesShown; ++ranges) {
        std::size_t last = i;
        while (last + 1 < lines.size() && lines[last + 1] == lines[last] + 1)
            ++last;
        text += (ranges > 0 ? ", " : "") + std::to_string(lines[i]);
        if (last > i)
            text += "-" + std::to_string(lines[last]);
        shown += last - i + 1;
        i = last + 1;
    }
    if (shown < lines.size())
        text += " and " + std::to_string(lines.size() - shown) + " more";
    return (lines.size() == 1 ? "line " : "lines ") + text + " of " + file.string() +
           (lines.size() == 1 ? " is" : " are") +
           " no absolute mirror path or ignore pattern and " +
           (lines.size() == 1 ? "was" : "were") + " passed over";
}

Result writeDataFile(const std::filesystem::path& path, const MirrorList& mirrors,
                     const IgnoreList& ignores) {
    std::string text;
    for (const auto& mirror : mirrors) {
        if (fitsOneLine(mirror) && isMirrorPath(mirror))
            text.append(mirror).push_back('\n');
    }
    // A pattern that is no text would make the whole file none.
    for (const auto& pattern : ignores.patterns()) {
        if (fitsOneLine(pattern.text) && isText(pattern.text))
            text.append(pattern.text).push_back('\n');
    }
    ReplaceOptions options;
    options.ownFile = true;
    // A new file is writable by its owner only, as the next start requires of it.
    options.newFile = FileAttributes{0644, ::geteuid(), ::getegid()};
    return replaceFile(path, text, options);
}
