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
