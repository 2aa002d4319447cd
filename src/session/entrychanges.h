#pragma once

#include "hosts/hostentry.h"
#include "hosts/lists.h"

#include <vector>

// What a change puts back in one entry: its texts, its state, whether it is removed and
// whether it is switched off. Adding an entry is undone by removing it (entries are never
// freed), so one kind of change serves every operation.
struct EntryState {
    HostEntry::Texts texts;
    HostState state = HostState::Ok;
    bool removed = false;
    bool disabled = false;

    static EntryState of(const HostEntry& entry);
    // Sets only the fields that differ, so the list redraws only what changed.
    void applyTo(HostEntry& entry) const;
    bool operator==(const EntryState& other) const;
    // The same line in the file: the fields written there, the status aside. A removed entry is
    // in no line.
    bool sameInFile(const EntryState& other) const;
};

// One entry's change, from `before` to `after`.
struct EntryChange {
    HostEntry* entry;
    EntryState before;
    EntryState after;

    bool adds() const { return before.removed && !after.removed; }
    bool removes() const { return !before.removed && after.removed; }
};

// What one operation changes: one undo step, one write.
using ChangeSet = std::vector<EntryChange>;

// Ignore-list patterns that a change put on the list (the entry dialog's "keep my address"):
// they go with the change, off the list when it is undone or its dialog cancelled, and on again
// when it is redone.
struct IgnoreAdditions {
    IgnoreList* list = nullptr;
    std::vector<IgnorePattern> patterns;

    bool empty() const { return patterns.empty(); }
    // Appends the patterns the list does not hold by now.
    void putOn() const;
    // Removes the patterns from the list, where it still holds them.
    void takeOff() const;
};

// Makes the changes (`forward`) or takes them back, in an order that undoes exactly what doing
// them did. True when an entry was added or removed by that (a list must then be refilled).
bool applyChanges(const ChangeSet& changes, bool forward);

// The states of a set of entries, taken before a change that may touch any of them (a
// verification run), to be compared with their states afterwards. For a large table both take
// a few hundred milliseconds, so a run does them on its own thread; the window reads the result
// once the run has reported its end.
class EntryStates {
public:
    explicit EntryStates(std::vector<HostEntry*> entries)
        : m_entries(std::move(entries)) {}
    const std::vector<HostEntry*>& entries() const { return m_entries; }
    // Records the entries' states now.
    void take();
    // Finds the entries whose state differs from the one recorded (none when nothing was).
    void compare();
    // What compare() found: the entries that changed, with both states.
    ChangeSet takeChanges() { return std::move(m_changes); }

private:
    const std::vector<HostEntry*> m_entries;
    std::vector<EntryState> m_states;
    ChangeSet m_changes;
};
