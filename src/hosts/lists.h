#pragma once

#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

// Paths that receive a copy of the HOSTS file after every write: an ordered set, in byte
// order of the texts, without duplicates.
using MirrorList = std::set<std::string>;

// An address pattern of the ignore list: the whole text and its four dot-separated parts.
// Nothing checks the parts: any text is accepted, and part 4 is everything after the third
// dot.
struct IgnorePattern {
    std::string text;
    std::string parts[4];
};

// Stores `text` as the whole pattern and cuts it at its first three dots; false when it has
// fewer than three (the parts found so far may have been stored).
bool splitPattern(std::string_view text, IgnorePattern& pattern);

// True when every part of `pattern` is "*" or equals the address's part as text.
bool patternMatches(const IgnorePattern& pattern, const IgnorePattern& address);

// The ignore list, in order. Verification threads compare against it while the ignore-list
// dialog may replace it, so every access holds its lock.
class IgnoreList {
public:
    void append(IgnorePattern pattern);
    void replace(std::vector<IgnorePattern> patterns);
    std::vector<IgnorePattern> patterns() const;
    bool empty() const;
    // True when `address` splits into four parts and a pattern matches it.
    bool matches(std::string_view address) const;

private:
    mutable std::mutex m_mutex;
    std::vector<IgnorePattern> m_patterns;
};
