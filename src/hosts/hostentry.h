#pragma once

#include "hosts/entrytext.h"
#include "hosts/trylock.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class HostEntry;
class HostTable;

// Numbers matter: sorting by status orders by them, highest first.
//
// NotRead: a line of the file whose first field the system's resolver does not read as an
// address ("127.1", "fe80::1%eth0", a host name): the machine ignores it, so it is never
// verified and no duplicate of anything; it is written back as it is until the user changes it.
enum class HostState : std::int32_t {
    Ok = 0,
    InvalidHost = 1,
    InvalidAddress = 2,
    Unresolved = 3,
    NotRead = 4
};

namespace StatusText {
inline constexpr const char* ok = "OK";
inline constexpr const char* invalidHost = "Invalid Host";
inline constexpr const char* invalidAddress = "Invalid IP Address in Hosts file";
inline constexpr const char* unresolved = "Unresolved";
inline constexpr const char* notRead = "Not read by the resolver";
} // namespace StatusText

// Asks the name service for the IPv4 address of a host name: nothing when it has no answer.
// Whoever holds a resolver makes one; the HOSTS reader calls it for entries whose address is no
// number.
using AddressLookup = std::function<std::optional<std::string>(const std::string& hostName)>;

// One line of the HOSTS file in memory.
//
// The text fields are read by the window and the HOSTS writer while a verification thread may
// replace them, so each read and write of a text goes through a short guard of its own;
// nobody ever waits on entryLock to read a text.
class HostEntry {
public:
    HostEntry(std::string hostName, std::string address, std::string comments,
              const std::vector<std::string>& aliases);
    // The same with the aliases already joined into their text (each followed by a space).
    struct AliasesText {
        std::string text;
    };
    HostEntry(std::string hostName, std::string address, std::string comments, AliasesText aliases);
    // Texts that outlive the entry (the table's copy of the file it was read from); the alias
    // text is already joined. Used by the HOSTS reader.
    struct Borrowed {
        std::string_view hostName, address, comments, aliasesText;
        // The lines that travel with the entry (see keptLines()), the last of them the one it
        // was read from, `lineSize` bytes long; `disabled` when that line comments it out.
        std::string_view lines;
        std::size_t lineSize = 0;
        bool disabled = false;
        // The resolver does not read the address: the entry is NotRead.
        bool notRead = false;
    };
    explicit HostEntry(const Borrowed& texts);
    HostEntry(const HostEntry&) = delete;
    HostEntry& operator=(const HostEntry&) = delete;

    // Held while the entry is verified or edited; only ever tried.
    TryLock entryLock;

    struct Texts {
        std::string hostName;
        std::string address;
        std::string comments;
        std::string aliasesText;
        std::string statusText;
        bool operator==(const Texts&) const = default;
    };
    Texts texts() const; // all five in one consistent snapshot
    // Calls fn(hostName, address, comments, aliasesText, statusText) with views that are valid
    // only during the call, without copying: for the writer and the view's hot paths.
    template <typename Fn> void withTexts(Fn fn) const {
        Guard g(*this);
        fn(m_hostName.view(), m_address.view(), m_comments.view(), m_aliasesText.view(),
           m_statusText.view());
    }

    std::string hostName() const;
    std::string address() const;
    std::string comments() const;
    std::string aliasesText() const; // every alias followed by one space
    std::string statusText() const;
    std::vector<std::string> aliases() const; // the aliases one by one, in order

    // Whoever changes an entry tells those who show it: a run through its reports, the window's
    // steps by telling the list.
    void setStatusText(std::string text);
    void setHostName(std::string text);
    void setAddress(std::string text);
    void setComments(std::string text);
    // Splits at runs of spaces (tabs are not separators) and rebuilds the text from the parts.
    void setAliasesText(std::string_view text);

    // What looking up the host name of an entry whose address is a name found: that address
    // (the entry is then read by the resolver; 255.255.255.255 makes it InvalidAddress), or
    // with nothing found the entry is InvalidHost. The lookup itself is the caller's, who has
    // the resolver.
    void takeLookedUpAddress(const std::optional<std::string>& found);

    HostState state() const { return m_state.load(std::memory_order_relaxed); }
    void setState(HostState state) { m_state.store(state, std::memory_order_relaxed); }
    // A removed entry is no row of the list and its line is left out of the file; it is kept
    // for undo.
    bool removed() const { return m_removed.load(std::memory_order_relaxed); }
    void setRemoved(bool removed) { m_removed.store(removed, std::memory_order_relaxed); }

    // Lines of the HOSTS file that are no entry (comments, blank lines, ...) and stood just
    // before this entry's line; each ends with '\n' but the file's last, which may have none.
    // They travel with the entry, and are written also when it is removed.
    std::string_view keptLines() const {
        const auto all = m_keptLines.view();
        return all.substr(0, all.size() - m_lineSize);
    }
    // Copies `lines` to be the entry's kept lines; its own line stays.
    void setKeptLines(std::string_view lines);
    // The line the entry was read from, with its line end when it had one; empty for an entry
    // that was not read from the file. It is written back as it is while the entry's fields
    // are still those of the line.
    std::string_view line() const {
        const auto all = m_keptLines.view();
        return all.substr(all.size() - m_lineSize);
    }
    // keptLines() followed by line(): one stretch of the file's text.
    std::string_view keptLinesAndLine() const { return m_keptLines.view(); }
    // Read from a line that comments the entry out.
    bool readDisabled() const { return m_readDisabled; }
    // True once a setter gave the host name, address, aliases or comment a value other than
    // the one it had (a value set back later does not clear it). The status does not count.
    bool fieldsChanged() const { return m_fieldsChanged.load(std::memory_order_acquire); }

    // An entry switched off: written behind a comment sign, never verified, no duplicate of
    // anything.
    bool disabled() const { return m_disabled.load(std::memory_order_relaxed); }
    void setDisabled(bool disabled) { m_disabled.store(disabled, std::memory_order_relaxed); }

private:
    friend class HostTable;
    friend struct HostEntryDelete;
    class Guard {
    public:
        explicit Guard(const HostEntry& e)
            : m_flag(e.m_textGuard) {
            while (m_flag.test_and_set(std::memory_order_acquire))
                m_flag.wait(true, std::memory_order_relaxed);
        }
        ~Guard() {
            m_flag.clear(std::memory_order_release);
            m_flag.notify_one();
        }

    private:
        std::atomic_flag& m_flag;
    };
    // `isField`: one of the fields the line is compared with, so that a change is noted.
    void store(EntryText& field, std::string_view value, bool isField = true);

    // The small members share the gaps between the larger ones: a large file makes hundreds
    // of thousands of entries.
    mutable std::atomic_flag m_textGuard;
    std::atomic<bool> m_fieldsChanged{false};
    bool m_readDisabled = false;
    bool m_inTableStore = false; // made in the table's own storage, not with new
    std::atomic<HostState> m_state{HostState::Ok};
    std::atomic<bool> m_removed{false};
    std::atomic<bool> m_disabled{false};
    // The end of m_keptLines that is the line the entry was read from: the kept lines and the
    // line stand one after the other in the file, so one view holds both.
    std::uint32_t m_lineSize = 0;
    EntryText m_hostName;
    EntryText m_address;
    EntryText m_comments;
    EntryText m_aliasesText;
    EntryText m_statusText;
    EntryText m_keptLines;
};

// Deletes an entry, whether it was made with new or in the table's own storage.
struct HostEntryDelete {
    void operator()(HostEntry* entry) const;
};
using HostEntryPtr = std::unique_ptr<HostEntry, HostEntryDelete>;

// Skips leading spaces and returns the word up to the next space; a text of only spaces (or
// the empty text) comes back unchanged.
std::string firstWord(const std::string& text);

// Each alias followed by one space.
std::string joinAliases(const std::vector<std::string>& aliases);
