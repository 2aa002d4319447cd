#pragma once

#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

class HostEntry;
class HostTable;

// Counts the switched-on entries per name (host name or alias), letters compared without regard
// to case as the name service does, so that a list of 170,000 entries can tell at once whether
// a row's name is also another's: the count changes with each entry, not by a scan per question.
//
// IPv4 and IPv6 entries are counted apart: "127.0.0.1 localhost" beside "::1 localhost" (every
// stock Debian file) is how a name gets both addresses, and no duplicate. Two lines of one
// family are: the resolver answers with the addresses of every line that has the name (Debian's
// host.conf says "multi on"), in an order that programs cannot rely on, so a program may get
// either address. Lines the resolver does not read count for nothing.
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
    // The key of an entry's host name: `none` when it is removed, switched off or not read by
    // the resolver.
    static Key keyOf(const HostEntry& entry);
    // The keys of all of the entry's names, host name first, each once; none when keyOf has
    // none. `keys` is replaced.
    static void keysOf(const HostEntry& entry, std::vector<Key>& keys);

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

// For each entry of `table` that shares a name with others in its address family, those others
// in file order. One pass over the table: for a whole listing rather than one row.
std::unordered_map<const HostEntry*, std::vector<const HostEntry*>>
findDuplicates(const HostTable& table);
