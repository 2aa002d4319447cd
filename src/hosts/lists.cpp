#include "hosts/lists.h"

#include <algorithm>

bool splitPattern(std::string_view text, IgnorePattern& pattern) {
    pattern.text.assign(text);
    std::size_t start = 0;
    for (int part = 0; part < 3; ++part) {
        const auto dot = text.find('.', start);
        if (dot == std::string_view::npos)
            return false;
        pattern.parts[part].assign(text.substr(start, dot - start));
        start = dot + 1;
    }
    pattern.parts[3].assign(text.substr(start));
    return true;
}

bool patternMatches(const IgnorePattern& pattern, const IgnorePattern& address) {
    for (int i = 0; i < 4; ++i) {
        // "*" counts only as a whole part: "1*" matches just the text "1*".
        if (pattern.parts[i] != "*" && pattern.parts[i] != address.parts[i])
            return false;
    }
    return true;
}

void IgnoreList::append(IgnorePattern pattern) {
    std::lock_guard lock(m_mutex);
    m_patterns.push_back(std::move(pattern));
}

void IgnoreList::replace(std::vector<IgnorePattern> patterns) {
    std::lock_guard lock(m_mutex);
    // The old patterns end up in the parameter, which outlives the guard, so they are freed after
    // the mutex is released.
    m_patterns.swap(patterns);
}

std::vector<IgnorePattern> IgnoreList::patterns() const {
    std::lock_guard lock(m_mutex);
    return m_patterns;
}

bool IgnoreList::empty() const {
    std::lock_guard lock(m_mutex);
    return m_patterns.empty();
}

bool IgnoreList::matches(std::string_view address) const {
    IgnorePattern split;
    if (!splitPattern(address, split))
        return false;
    std::lock_guard lock(m_mutex);
    return std::any_of(m_patterns.begin(), m_patterns.end(),
                       [&](const IgnorePattern& p) { return patternMatches(p, split); });
}
