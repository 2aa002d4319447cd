#include "hosts/linechanges.h"

#include <string>
#include <unordered_map>

namespace {

// The lines of `text`, each without its '\n' (a "\r" before it stays: it is part of the line
// as the file has it).
std::vector<std::string_view> linesOf(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const auto feed = text.find('\n');
        lines.push_back(text.substr(0, feed));
        text.remove_prefix(feed == std::string_view::npos ? text.size() : feed + 1);
    }
    return lines;
}

// The lines of `lines` that `other` does not have as often, in their order.
std::vector<std::string_view> beyond(const std::vector<std::string_view>& lines,
                                     const std::vector<std::string_view>& other) {
    std::unordered_map<std::string_view, std::size_t> count;
    count.reserve(other.size());
    for (const auto line : other)
        ++count[line];
    std::vector<std::string_view> left;
    for (const auto line : lines) {
        const auto it = count.find(line);
        if (it != count.end() && it->second > 0)
            --it->second;
        else
            left.push_back(line);
    }
    return left;
}

std::string_view shown(std::string_view line) {
    if (line.ends_with('\r'))
        line.remove_suffix(1);
    return line;
}

} // namespace

LineChanges changedLines(std::string_view from, std::string_view to) {
    LineChanges changes;
    if (from == to)
        return changes;
    const auto before = linesOf(from);
    const auto after = linesOf(to);
    for (const auto line : beyond(before, after))
        changes.removed.push_back(shown(line));
    for (const auto line : beyond(after, before))
        changes.added.push_back(shown(line));
    changes.rearranged = changes.empty();
    return changes;
}
