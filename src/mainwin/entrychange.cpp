#include "mainwin/entrychange.h"

EntriesCommand::EntriesCommand(const QString& text, std::vector<EntryChange> changes,
                               std::function<void(bool)> applied)
    : QUndoCommand(text)
    , m_changes(std::move(changes))
    , m_applied(std::move(applied)) {}

void EntriesCommand::undo() {
    apply(false);
}

void EntriesCommand::redo() {
    if (m_firstRedo) {
        m_firstRedo = false;
        return;
    }
    apply(true);
}

void EntriesCommand::apply(bool forward) {
    m_applied(applyChanges(m_changes, forward));
}
