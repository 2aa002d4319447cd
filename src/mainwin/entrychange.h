#pragma once

#include "session/entrychanges.h"

#include <QUndoCommand>
#include <functional>
#include <vector>

// One undo step over entries. It is pushed after the change is made, so its first redo does
// nothing; afterwards undo and redo set the states and call `applied` with whether an entry
// was removed or brought back (the list must then be refilled).
class EntriesCommand final : public QUndoCommand {
public:
    EntriesCommand(const QString& text, std::vector<EntryChange> changes,
                   std::function<void(bool rowsChanged)> applied);

    void undo() override;
    void redo() override;

private:
    void apply(bool forward);

    std::vector<EntryChange> m_changes;
    std::function<void(bool)> m_applied;
    bool m_firstRedo = true;
};
