/*
 * Turns the names of host entries into keys and counts the entries under each, so that a duplicate
 * shows in one lookup. The counts hold no link to the entries: whoever changes an entry has to
 * remove the keys it had before and add those it has after. findDuplicates leaves the counts alone
 * and groups the entries of a table by the same keys.
 */
#include "hosts/duplicatenames.h"

#include "hosts/address.h"
#include "hosts/hostentry.h"
#include "hosts/hosttable.h"

#include <algorithm>
#include <string>

DuplicateNames::Key DuplicateNames::keyOf(std::string_view hostName, bool ipv6) {
    if (hostName.empty())
        return none;
    // Folded into a buffer that stays, so that counting a whole table allocates nothing per
    // entry.
    thread_local std::string folded;
    folded.assign(hostName);
    // Folds ASCII letters only, whatever the locale; other bytes are hashed as they are.
    for (char& c : folded) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    Key key = std::hash<std::string_view>{}(folded);
    // Complement and multiplication by an odd number are both reversible in 64 bits, so names
    // whose hashes differ still differ here.
    if (ipv6)
        key = ~key * 0x9e3779b97f4a7c15u; // the other family's names in keys of their own
    // 0 means `none`, so a name that hashes to it is counted under 1 instead.
    return key == none ? 1 : key;
}

void DuplicateNames::keysOf(const HostEntry& entry, std::vector<Key>& keys) {
    keys.clear();
    if (entry.removed() || entry.disabled() || entry.state() == HostState::NotRead)
        return;
    entry.withTexts([&](std::string_view hostName, std::string_view address, std::string_view,
                        std::string_view aliasesText, std::string_view) {
        const bool ipv6 = isIPv6Address(address);
        auto put = [&](std::string_view name) {
            // An alias that repeats the host name, even in other letter case, gives its key once;
            // twice would make the entry its own duplicate.
            const Key key = keyOf(name, ipv6);
            if (key != none && std::find(keys.begin(), keys.end(), key) == keys.end())
                keys.push_back(key);
        };
        put(hostName);
        for (std::size_t start = 0; start < aliasesText.size();) {
            // At the last alias find gives npos, cut to the size so that `start` ends past it. Two
            // spaces in a row give an empty name, which has no key.
            const std::size_t space = std::min(aliasesText.find(' ', start), aliasesText.size());
            put(aliasesText.substr(start, space - start));
            start = space + 1;
        }
    });
}

std::unordered_map<const HostEntry*, std::vector<const HostEntry*>>
findDuplicates(const HostTable& table) {
    std::unordered_map<DuplicateNames::Key, std::vector<const HostEntry*>> byKey;
    std::vector<DuplicateNames::Key> keys;
    for (const auto& entry : table) {
        DuplicateNames::keysOf(*entry, keys);
        for (const DuplicateNames::Key key : keys)
            byKey[key].push_back(entry.get());
    }
    std::unordered_map<const HostEntry*, std::vector<const HostEntry*>> found;
    for (const auto& [key, entries] : byKey) {
        if (entries.size() < 2)
            continue;
        for (const HostEntry* entry : entries) {
            auto& others = found[entry];
            for (const HostEntry* other : entries) {
                // Two entries that share several names meet once under each key, but are listed
                // for each other once.
                if (other != entry &&
                    std::find(others.begin(), others.end(), other) == others.end())
                    others.push_back(other);
            }
        }
    }
    // In file order, whatever order the names came in.
    if (!found.empty()) {
        std::unordered_map<const HostEntry*, std::size_t> position;
        std::size_t i = 0;
        for (const auto& entry : table)
            position[entry.get()] = i++;
        for (auto& [entry, others] : found)
            std::sort(others.begin(), others.end(), [&](const HostEntry* a, const HostEntry* b) {
                return position[a] < position[b];
            });
    }
    return found;
}

DuplicateNames::Key DuplicateNames::keyOf(const HostEntry& entry) {
    if (entry.removed() || entry.disabled() || entry.state() == HostState::NotRead)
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
    // A new key starts at 0, so only the step from 1 to 2 makes a duplicate; a third entry changes
    // nothing.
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
    // The count before the decrement: going from 2 to 1 ends the duplicate. Counts that reach 0
    // are erased, so one found here is at least 1 and cannot wrap.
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
    // Has to go with the counts, as it is the number of keys in them that stand at 2 or more.
    m_duplicated = 0;
}
