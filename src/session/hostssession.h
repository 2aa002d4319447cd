#pragma once

#include "hosts/apppaths.h"
#include "hosts/hostsfile.h"
#include "hosts/hosttable.h"
#include "hosts/linechanges.h"
#include "hosts/lists.h"
#include "import/importedsite.h"
#include "session/entrychanges.h"
#include "verify/resolvercaches.h"
#include "verify/verifyentry.h"

#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class HostEntry;
class Resolver;

// What one entry is to be in the file: its fields, and whether it is switched off.
struct EntryFields {
    std::string address;
    std::string hostName;
    std::vector<std::string> aliases;
    // The comment's text, without the '#'; empty for none.
    std::string comment;
    bool disabled = false;
};

// What replaying changes on a table read again found: the changes made there (their entries are
// the new table's), and those that no longer apply because another program changed or removed
// the entry they were about, or already has what they would add.
struct ReplayOutcome {
    ChangeSet applied;
    ChangeSet passedOver;
};

// When replay() passes over a change that adds an entry: when the file has that very line
// already, or (for hosts that are only to be there, as an import's) when it has the name.
enum class ReplayAdds { UnlessTheLineIsThere, UnlessTheNameIsThere };

// What every front end of the program works with: the HOSTS file and its table, the mirror and
// ignore lists of hostkite.dat, and how names are looked up. It holds no window and no Qt
// application object, so a run without a display (batch mode, the command line) builds only
// this.
//
// Verification threads are never joined and may still use a session while the process ends:
// allocate it once and never destroy it.
class HostsSession {
public:
    // `resolver` asks the name service without the HOSTS file (DnsResolver in the program).
    HostsSession(AppPaths paths, const Resolver& resolver);
    HostsSession(const HostsSession&) = delete;
    HostsSession& operator=(const HostsSession&) = delete;

    // The start: reads hostkite.dat (unless it is unsafe to use), removes the temporary files
    // that writes cut short by a crash or a kill left behind (older than `now`), puts back
    // a copy of the HOSTS file an older version left set aside, and finishes a write in place
    // that was cut short. What is worth telling the user collects in startupNotice.
    void open(std::time_t now);
    // Finishes a write of the HOSTS file in place that a crash or a kill cut short, from its
    // journal (HostsFile::finishInterruptedWrite), before the file is read. Returns what to
    // tell the user, or nothing. `interruptedWrite` keeps what was found: where this process
    // may not write the file, the write is left for one that may (the window offers to finish
    // it as root), and no backup is taken of the file meanwhile.
    std::string finishInterruptedWrite();
    HostsFile::InterruptedWrite interruptedWrite;
    // The two halves of open(): reading hostkite.dat's lists, which changes no file, and the
    // tidying, which a command that is going to write does before it writes.
    void readLists();
    void tidy(std::time_t now);
    // Adds "FILE is not used: WHY" to startupNotice for a file of the front end's own (the
    // settings profile) that checkOwnFile refused.
    void noteUnusedFile(const std::filesystem::path& file, const std::string& why);

    // Appends the HOSTS file's entries to the table and returns them in file order.
    std::vector<HostEntry*> readHosts();
    // Reads the HOSTS file again into an emptied table (another program changed it) and
    // returns the new entries in file order. The old entries stay alive, removed.
    std::vector<HostEntry*> rereadHosts();
    // Gives the entries of `read` whose address is no number their address from the name
    // service, side by side; returns when every answer is in.
    void lookUpNamedAddresses(const std::vector<HostEntry*>& read);
    // Rewrites the HOSTS file from the table and copies it to the mirrors. After a write of the
    // system's HOSTS file it flushes the resolver caches there are, before it returns (no
    // window waits here), and keeps what that did in lastCacheFlush.
    HostsWriteResult writeHosts();
    // Writes `changes`, made on this table, to the HOSTS file. When another program changed the
    // file since it was read, the file is read again and the changes are replayed on it first
    // (those that no longer apply are passed over, and reported); this repeats when such a
    // program writes again between the comparison and the replacement.
    struct ChangesWritten {
        HostsWriteResult write;
        ChangeSet passedOver;
        // The table was read again: the entries of `changes` are no longer its own.
        bool reread = false;
    };
    ChangesWritten writeChanges(const ChangeSet& changes);
    // The end: writes hostkite.dat (unless it was unsafe to use).
    Result close();

    // Putting hosts.hkbak back as the HOSTS file: its text, and the lines that it takes out of
    // the file as the table holds it now and puts in. Nothing when there is no backup to read
    // (`error` says why).
    struct BackupComparison {
        std::shared_ptr<const std::string> backup;
        std::shared_ptr<const std::string> current;
        LineChanges lines; // views into the two texts
        bool same() const { return *backup == *current; }
    };
    std::optional<BackupComparison> compareWithBackup(std::string& error);
    // What the table holds when `text` is the file: entries made from it that are the table's
    // own but not in it until HostTable::setContent puts them there.
    HostTable::Content contentOf(std::shared_ptr<const std::string> text);

    // The entry operations: the rules every front door (window, dialogs, command line, batch)
    // shares. Each plans its change and returns it without making it; an empty set means there
    // is nothing to do. apply() makes a set, or takes it back; then it is written.
    //
    // A new entry for `fields`, after the last line of the file. Planning it puts the entry into
    // the table, removed until the change is applied. An entry without an address waits,
    // Unresolved, for its first lookup.
    ChangeSet addEntry(const EntryFields& fields);
    // Gives `entry` these fields; nothing when it has them.
    ChangeSet changeEntry(HostEntry& entry, const EntryFields& fields);
    ChangeSet removeEntries(const std::vector<HostEntry*>& entries);
    // Takes the names out of the file: a line left with no name goes, a line that has others
    // keeps them (the first one left becomes its host name). Nothing for a name no line has.
    ChangeSet removeNames(const std::vector<std::string>& names);
    // Switches the entries on or off; those already so, and lines the resolver does not read,
    // are left out.
    ChangeSet switchEntries(const std::vector<HostEntry*>& entries, bool on);
    // Makes `fields.hostName` have exactly that entry in its address family: changes the entry
    // the name service answers it from (switching it on when it is off), or adds one. Nothing
    // when it already is so. Without a comment in `fields` the entry keeps its own.
    ChangeSet setHost(const EntryFields& fields);
    // Imported hosts as new entries, Unresolved until looked up. A host that the table has (in
    // any state but removed, letters compared without regard to case) or that came earlier in
    // `sites` is passed over; `added`, when given, tells which were added, site by site.
    ChangeSet mergeImported(const std::vector<ImportedSite>& sites,
                            std::vector<bool>* added = nullptr);
    // The entries that have the name `name` (host name or alias, without regard to case) and
    // are not removed, whether the resolver reads them or not.
    std::vector<HostEntry*> entriesNamed(std::string_view name) const;

    // Makes the changes (`forward`) or takes them back. True when an entry was added or
    // removed by that.
    bool apply(const ChangeSet& changes, bool forward = true) {
        return applyChanges(changes, forward);
    }
    // Makes changes planned on another reading of the file (the window's unsaved changes, a
    // verification's results) on this table as it is now: each entry is found again by its
    // fields before the change, and a change is made only where that entry is still as it was.
    // An entry another program changed or removed meanwhile keeps that program's change.
    ReplayOutcome replay(const ChangeSet& changes,
                         ReplayAdds adds = ReplayAdds::UnlessTheLineIsThere);
    // The entry that is still the line `state` describes, found as replay() finds one (by its
    // host name and address, then the same in the file); null when another program changed or
    // removed it. For an edit that began on an earlier reading of the file.
    HostEntry* findEntry(const EntryState& state) const;

    AppPaths paths;
    MirrorList mirrors;
    IgnoreList ignores;
    HostTable table;
    HostsFile hostsFile;
    LookupContext lookup;
    // Which resolver caches a write of the system's HOSTS file flushes, and with what tools.
    CacheFlushSetup resolverCaches;
    CacheFlushReport lastCacheFlush;
    // A failure, saying why, when hostkite.dat is neither read nor written.
    Result dataFileUse;
    // Its lines that are no mirror or pattern (a relative path, garbage): not used, and not
    // written back.
    std::vector<std::size_t> dataLinesPassedOver;
    // What the start found worth saying (a left-over copy of the HOSTS file tidied up, a file
    // not used); shown in the status line, or on stderr without a window.
    std::string startupNotice;
};
