#pragma once

#include "hosts/hostentry.h"
#include "hosts/trylock.h"

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Host names as the name service compares them: ASCII letters in one case, every other byte
// unchanged. Two names are the same host when their folded forms are equal, so the folded form
// serves as a set's key.
std::string foldHostName(std::string_view name);
bool sameHostName(std::string_view a, std::string_view b);
// Whether `name` is the entry's host name or one of its aliases: the resolver answers a name
// from every line that has it in either place.
bool entryHasName(const HostEntry& entry, std::string_view name);
// The entry's names other than `name` (host name first, then the aliases), as written.
std::vector<std::string> otherNamesOf(const HostEntry& entry, std::string_view name);

// The program's one ordered collection of entries. It owns them for the whole run: a removed
// entry keeps its place with its removed flag set, so pointers handed out stay valid.
//
// Only the user-interface thread changes the sequence, and never while a verification run
// walks it (runLock is held or the commands that change it are disabled).
class HostTable {
public:
    HostTable() = default;
    ~HostTable();
    HostTable(const HostTable&) = delete;
    HostTable& operator=(const HostTable&) = delete;

    std::size_t size() const { return m_entries.size(); }
    bool empty() const { return m_entries.empty(); }
    HostEntry* at(std::size_t i) const { return m_entries[i].get(); }

    // Puts a new entry after the file's last line: the tail lines become its kept lines, so
    // that they are written before it, and the file is as it was again when it is removed.
    HostEntry* append(std::unique_ptr<HostEntry> entry);
    // Puts an entry first, after the head lines. Ahead of the other entries it takes over their
    // names and the reverse lookup of their addresses ("127.0.0.1 localhost"): prefer append.
    HostEntry* prepend(std::unique_ptr<HostEntry> entry);
    // Makes an entry at the end in the table's own storage: a large HOSTS file makes
    // hundreds of thousands of entries, and one allocation each would cost more than reading.
    template <typename... Args> HostEntry* emplaceBack(Args&&... args) {
        void* place = allocateEntry();
        auto* entry = new (place) HostEntry(std::forward<Args>(args)...);
        entry->m_inTableStore = true;
        m_entries.emplace_back(entry);
        return entry;
    }
    void reserve(std::size_t count) { m_entries.reserve(count); }

    // Reorders the sequence itself (sorting), keeping the entries.
    template <typename Less> void sort(Less less) {
        std::stable_sort(m_entries.begin(), m_entries.end(),
                         [&](const auto& a, const auto& b) { return less(*a, *b); });
    }

    // Keeps a text for as long as the table lives (the entries read from a file point into it)
    // and returns a view of the kept copy.
    std::string_view keepText(std::string text);
    // The same for a text that others may hold on to as well (the background backup writes
    // the file's text while the table may already be gone).
    std::string_view keepText(std::shared_ptr<const std::string> text);

    // Empties the table for a new read of the file: the entries, head and tail lines go, but
    // the entries stay alive (pointers handed out stay valid) until the table goes.
    void retireAll();

    // Puts the entries in the order given, which must hold each of them once.
    void reorder(const std::vector<HostEntry*>& order);

    // What the table holds as a whole: its entries in order and the lines around them.
    struct Content {
        std::vector<HostEntry*> entries;
        std::string headLines;
        std::string tailLines;
        bool crLfLineEnds = false;
    };
    Content content() const;
    // Makes the table hold `content`, whose entries are the table's own: held now, or taken out
    // by an earlier setContent() or retireAll(). Entries it no longer holds stay alive as they
    // are, so that the table can hold them again (an undo of a whole file put back).
    void setContent(const Content& content);

    // True when an entry that is neither removed nor switched off has this name, as its host
    // name or an alias, its ASCII letters compared without regard to case: the name service
    // answers "ALPHA.test" as "alpha.test", so a second entry would only shadow the first.
    // Entries keep their letters as written.
    bool hostExists(const std::string& name) const;
    // The first entry the name service answers `name` from in the address family of `address`
    // (IPv6 or not): neither removed nor switched off, read by the resolver, with the name as
    // hostExists finds it. Nothing when none is.
    HostEntry* answeringEntry(std::string_view name, std::string_view address) const;
    // Whether another switched-on entry read by the resolver has one of `entry`'s names in its
    // address family, so that programs may get either address (see DuplicateNames).
    bool nameTakenInFamily(const HostEntry& entry) const;

    // Lines of the HOSTS file before its first entry and after its last one; each ends with
    // '\n' but the file's last, which may have none. The head stays at the top whatever is
    // added or sorted; the tail stays at the bottom until an entry is appended after it.
    std::string headLines;
    std::string tailLines;
    // The file ends its lines with CR LF (its first line end does): lines the writer makes
    // get the same.
    bool crLfLineEnds = false;

    // Guards the table as a whole: held by a verification run, and by Add and Remove while
    // their dialog or question is open.
    TryLock runLock;

    auto begin() const { return m_entries.begin(); }
    auto end() const { return m_entries.end(); }

private:
    void* allocateEntry();

    // Declared first so that the entries are destroyed before their storage.
    std::vector<std::byte*> m_blocks;
    std::size_t m_usedInBlock = 0;
    std::vector<HostEntryPtr> m_entries;
    std::vector<HostEntryPtr> m_retired;
    std::vector<std::shared_ptr<const std::string>> m_texts;
};
