#pragma once

#include "hosts/hostentry.h"
#include "hosts/lists.h"

#include <QUndoCommand>
#include <functional>
#include <vector>

// What an undo step puts back in one entry: its texts, its state, whether it is removed and
// whether it is switched off.
// Adding an entry is undone by removing it (entries are never freed), so one kind of step
// serves every change.
struct EntryState {
    HostEntry::Texts texts;
    HostState state = HostState::Ok;
    bool removed = false;
    bool disabled = false;

    static EntryState of(const HostEntry& entry);
    // Sets only the fields that differ, so the list redraws only what changed.
    void applyTo(HostEntry& entry) const;
    bool operator==(const EntryState& other) const;
};

struct EntryChange {
    HostEntry* entry;
    EntryState before;
    EntryState after;
};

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
    std::vector<EntryChange> takeChanges() { return std::move(m_changes); }

private:
    const std::vector<HostEntry*> m_entries;
    std::vector<EntryState> m_states;
    std::vector<EntryChange> m_changes;
};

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

// One undo step over entries. It is pushed after the change is made, so its first redo does
// nothing; afterwards undo and redo set the states and call `applied` with whether an entry
// was removed or brought back (the list must then be refilled). Ignore-list patterns the change
// added come and go with it.
class EntriesCommand final : public QUndoCommand {
public:
    EntriesCommand(const QString& text, std::vector<EntryChange> changes,
                   std::function<void(bool rowsChanged)> applied, IgnoreAdditions ignores = {});

    void undo() override;
    void redo() override;

private:
    void apply(bool forward);

    std::vector<EntryChange> m_changes;
    std::function<void(bool)> m_applied;
    IgnoreAdditions m_ignores;
    bool m_firstRedo = true;
};
