#include "hosts/duplicatenames.h"

#include "hosts/address.h"
#include "hosts/hostentry.h"

#include <string>

DuplicateNames::Key DuplicateNames::keyOf(std::string_view hostName, bool ipv6) {
    if (hostName.empty())
        return none;
    // Folded into a buffer that stays, so that counting a whole table allocates nothing per
    // entry.
    thread_local std::string folded;
    folded.assign(hostName);
    for (char& c : folded) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    Key key = std::hash<std::string_view>{}(folded);
    if (ipv6)
        key = ~key * 0x9e3779b97f4a7c15u; // the other family's names in keys of their own
    return key == none ? 1 : key;
}

DuplicateNames::Key DuplicateNames::keyOf(const HostEntry& entry) {
    if (entry.removed() || entry.disabled())
        return none;
    Key key = none;
    entry.withTexts([&](std::string_view hostName, std::string_view address, auto...) {
        key = keyOf(hostName, isIPv6Address(address));
    });
    return key;
}

bool DuplicateNames::add(Key key) {
    if (key == none)
        return false;
    if (++m_counts[key] != 2)
        return false;
    ++m_duplicated;
    return true;
}

bool DuplicateNames::remove(Key key) {
    if (key == none)
        return false;
    const auto found = m_counts.find(key);
    if (found == m_counts.end())
        return false;
    const std::uint32_t before = found->second--;
    if (found->second == 0)
        m_counts.erase(found);
    if (before != 2)
        return false;
    --m_duplicated;
    return true;
}

bool DuplicateNames::duplicated(Key key) const {
    if (key == none)
        return false;
    const auto found = m_counts.find(key);
    return found != m_counts.end() && found->second > 1;
}

void DuplicateNames::clear() {
    m_counts.clear();
    m_duplicated = 0;
}
