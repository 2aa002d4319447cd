/*
 * Collects sites from line-based bookmark files, one function per file layout. Every reader opens
 * a TextPieceReader, returns false if that fails, and then steps through the pieces with a flag, a
 * line counter or nested counts. URLs go through appendUrlSite, which stores the host name and
 * passes over schemes it does not know; the "|" separated layout stores its field directly. Sites
 * are appended to the caller's list, and a file that ends early still counts as read, with what
 * was found up to there.
 */
#include "import/bookmarkreaders.h"
#include "import/textpieces.h"

#include <algorithm>
#include <string>

namespace fs = std::filesystem;

namespace {

// substr() clamps to the text's length, so a text shorter than the prefix compares unequal instead
// of throwing.
bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

} // namespace

bool readWebExplorerIni(const fs::path& path, std::vector<ImportedSite>& list) {
    TextPieceReader reader(path);
    if (!reader.isOpen())
        return false;
    std::string line;
    bool inQuickList = false;
    // Pieces still carry their line feed, hence the prefix test. The flag is checked before the
    // next read, so the second loop starts on the line after the heading.
    while (!inQuickList && reader.next(line))
        inQuickList = startsWith(line, "[quicklist]");
    while (inQuickList && reader.next(line)) {
        // Without this skip the line would fall to the else branch and end the list at once.
        if (startsWith(line, "quicklist="))
            continue;
        if (startsWith(line, "http") || startsWith(line, "ftp") || startsWith(line, "gopher"))
            appendUrlSite(withoutLineFeed(line), list);
        else
            inQuickList = false; // the next section, or an empty line, ends the list
    }
    return true;
}

bool readQuickListV1(const fs::path& path, std::vector<ImportedSite>& list) {
    TextPieceReader reader(path);
    if (!reader.isOpen())
        return false;
    std::string line;
    if (!reader.next(line))
        return true;
    // The count only bounds the loop: the end of the file ends it first.
    const long count = leadingCount(line);
    for (long i = 0; i < count; ++i) {
        // Both reads fill the same string, so the first line of the pair is dropped.
        if (!reader.next(line) || !reader.next(line))
            break;
        appendUrlSite(withoutLineFeed(line), list);
    }
    return true;
}

bool readQuickListV2(const fs::path& path, std::vector<ImportedSite>& list) {
    TextPieceReader reader(path);
    if (!reader.isOpen())
        return false;
    std::string line;
    if (!reader.next(line))
        return true;
    constexpr int kRecordLines = 8;
    constexpr int kUrlLine = 4;
    // n runs from 1 to 8 and wraps, as 8 % 8 + 1 is 1.
    for (int n = 1;; n = n % kRecordLines + 1) {
        if (!reader.next(line))
            break;
        if (n == kUrlLine && !startsWith(line, "-"))
            appendUrlSite(withoutLineFeed(line), list);
    }
    return true;
}

// Counts are nested: the third line gives the groups, the second line of a group its entries, and
// the second line of an entry its URLs, which follow directly.
bool readOperaV2(const fs::path& path, std::vector<ImportedSite>& list) {
    TextPieceReader reader(path);
    if (!reader.isOpen())
        return false;
    std::string line;
    if (!reader.next(line) || !reader.next(line) || !reader.next(line))
        return true;
    const long groups = leadingCount(line);
    for (long g = 0; g < groups; ++g) {
        if (!reader.next(line) || !reader.next(line))
            return true;
        const long entries = leadingCount(line);
        for (long e = 0; e < entries; ++e) {
            if (!reader.next(line) || !reader.next(line))
                return true;
            // An entry always has at least one URL line, even with a count of 0 (or below).
            const long urls = std::max(leadingCount(line), 1L);
            for (long u = 0; u < urls; ++u) {
                if (!reader.next(line))
                    return true;
                appendUrlSite(withoutLineFeed(line), list);
            }
        }
    }
    return true;
}

// A line containing "NAME" arms the reader, and just the line after it is searched for "URL=".
// Found or not, the reader then waits for the next "NAME".
bool readOperaV3(const fs::path& path, std::vector<ImportedSite>& list) {
    TextPieceReader reader(path);
    if (!reader.isOpen())
        return false;
    std::string piece;
    bool armed = false;
    while (reader.next(piece)) {
        const std::string_view line = withoutLineFeed(piece);
        if (!armed) {
            armed = line.find("NAME") != std::string_view::npos;
            continue;
        }
        if (const auto at = line.find("URL="); at != std::string_view::npos)
            appendUrlSite(line.substr(at + 4), list);
        armed = false;
    }
    return true;
}

bool readLookout(const fs::path& path, std::vector<ImportedSite>& list) {
    TextPieceReader reader(path);
    if (!reader.isOpen())
        return false;
    std::string piece;
    if (!reader.next(piece))
        return true;
    while (reader.next(piece)) {
        const std::string_view line = piece;
        // The fifth field stands between the fourth and the fifth "|".
        std::size_t bar = std::string_view::npos;
        bool enough = true;
        // bar starts as npos, and npos + 1 wraps to 0, so the first search covers the whole line.
        // In "a|b|c|d|host|x" the loop stops at bar 7, the closing bar is 12, and substr(8, 4)
        // gives "host".
        for (int i = 0; i < 4 && enough; ++i) {
            bar = line.find('|', bar + 1);
            enough = bar != std::string_view::npos;
        }
        if (!enough)
            continue;
        const std::size_t end = line.find('|', bar + 1);
        if (end == std::string_view::npos)
            continue;
        list.push_back(ImportedSite{std::string(line.substr(bar + 1, end - bar - 1)), {}, {}, {}});
    }
    return true;
}
