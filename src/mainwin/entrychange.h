#pragma once

#include "hosts/lists.h"
#include "session/entrychanges.h"

#include <QUndoCommand>
#include <functional>
#include <vector>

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

// The same change the other way round: what an undo of `changes` does, as a change of its own.
ChangeSet reversed(const ChangeSet& changes);
// Whether `later` takes `earlier` back exactly (an undo right after the change).
bool takesBack(const ChangeSet& earlier, const ChangeSet& later);
// One line for the user about one entry's change: "HOST: what happened to it".
QString describeChange(const EntryChange& change);

// One undo step over entries, planned by the session and not yet made: pushing it makes the
// change (redo), undo takes it back. After each it calls `applied` with the change as it was
// made (reversed for an undo), the ignore-list patterns that went on the list with it (none
// for an undo) and whether an entry was added or removed by it. Ignore-list patterns the change
// added come and go with it.
class EntriesCommand final : public QUndoCommand {
public:
    using Applied =
        std::function<void(const ChangeSet& made, const IgnoreAdditions& listed, bool rowsChanged)>;
    EntriesCommand(const QString& text, ChangeSet changes, Applied applied,
                   IgnoreAdditions ignores = {});

    void undo() override;
    void redo() override;

    const ChangeSet& changes() const { return m_changes; }

private:
    void apply(bool forward);

    ChangeSet m_changes;
    Applied m_applied;
    IgnoreAdditions m_ignores;
};
