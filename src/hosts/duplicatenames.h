#pragma once

#include <cstdint>
#include <string_view>
#include <unordered_map>

class HostEntry;

// Counts the switched-on entries per host name, letters compared without regard to case as
// the name service does, so that a list of 170,000 entries can tell at once whether a row's
// name is also another's: the count changes with each entry, not by a scan per question.
//
// IPv4 and IPv6 entries are counted apart: the name service answers each family from its own
// first line, so "127.0.0.1 localhost" beside "::1 localhost" (every stock Debian file) is how
// a name gets both addresses, and no duplicate. Two lines of one family are: the second is
// never answered.
//
// An entry is counted under a key: a 64-bit hash of its folded host name. Two different names
// sharing a key would only both be marked, and with 64 bits that takes billions of names.
class DuplicateNames {
public:
    using Key = std::uint64_t;
    // No key: the entry is not counted.
    static constexpr Key none = 0;

    // The key of a host name with an address of the family given; `none` for the empty name.
    static Key keyOf(std::string_view hostName, bool ipv6 = false);
    // The key an entry is counted under: `none` when it is removed or switched off.
    static Key keyOf(const HostEntry& entry);

    // One entry more or fewer under `key` (`none` is ignored). True when that made the key's
    // name turn into a duplicate or stop being one.
    bool add(Key key);
    bool remove(Key key);
    bool duplicated(Key key) const;
    // How many names more than one entry has.
    std::size_t duplicatedNames() const { return m_duplicated; }
    void clear();
    void reserve(std::size_t names) { m_counts.reserve(names); }

private:
    std::unordered_map<Key, std::uint32_t> m_counts;
    std::size_t m_duplicated = 0;
};
