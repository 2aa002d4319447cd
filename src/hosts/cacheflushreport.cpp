/*
 * Writes a CacheFlushReport as lines of text and reads it back. Both directions use the two
 * prefixes below, so changing one changes the format for writer and reader alike. The writer
 * cleans each item of control characters, which leaves a line feed no meaning but the end of a
 * line.
 */
#include "hosts/cacheflushreport.h"

namespace {

constexpr std::string_view kFlushed = "flushed: ";
constexpr std::string_view kNotFlushed = "not flushed: ";

// One line of the protocol holds no line end: a tool's words with control characters in them
// keep their letters only.
std::string oneLine(std::string_view text) {
    std::string line;
    // Each control character becomes one space, so "a\nb" gives "a b". The cast keeps bytes from
    // 0x80 up from counting as negative, and so as below 0x20.
    for (const char c : text)
        line += static_cast<unsigned char>(c) < 0x20 || c == 0x7f ? ' ' : c;
    return line;
}

} // namespace

std::string cacheFlushLines(const CacheFlushReport& report) {
    std::string lines;
    if (!report.flushed.empty()) {
        lines += kFlushed;
        for (std::size_t i = 0; i < report.flushed.size(); ++i)
            lines += (i ? ", " : "") + oneLine(report.flushed[i]);
        lines += '\n';
    }
    for (const auto& failure : report.failed)
        lines += std::string(kNotFlushed) + oneLine(failure) + '\n';
    return lines;
}

CacheFlushReport parseCacheFlushLines(std::string_view text) {
    CacheFlushReport report;
    while (!text.empty()) {
        const auto feed = text.find('\n');
        std::string_view line = text.substr(0, feed);
        // Without a last line feed `feed` is npos, and npos + 1 would wrap to 0: nothing would be
        // removed and the loop would not end.
        text.remove_prefix(feed == std::string_view::npos ? text.size() : feed + 1);
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        if (line.starts_with(kNotFlushed)) {
            line.remove_prefix(kNotFlushed.size());
            if (!line.empty())
                report.failed.emplace_back(line);
        } else if (line.starts_with(kFlushed)) {
            line.remove_prefix(kFlushed.size());
            while (!line.empty()) {
                // For "a, b" `comma` is 1: "a" is taken, three characters go, and "b" is left for
                // the last round.
                const auto comma = line.find(", ");
                if (const auto name = line.substr(0, comma); !name.empty())
                    report.flushed.emplace_back(name);
                line.remove_prefix(comma == std::string_view::npos ? line.size() : comma + 2);
            }
        }
    }
    return report;
}
