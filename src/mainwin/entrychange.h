#pragma once

#include "hosts/hosttable.h"
#include "session/entrychanges.h"

#include <QUndoCommand>
#include <functional>
#include <memory>
#include <string>
#include <vector>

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

// One undo step that makes the table hold another text of the file as a whole (a backup put
// back): redo puts `after` in the table, undo `before`. The entries of both stay the table's,
// so the steps before and after this one still find theirs. After each it calls `applied` with
// the text the table holds now.
class ContentCommand final : public QUndoCommand {
public:
    struct Side {
        HostTable::Content content;
        std::shared_ptr<const std::string> text;
    };
    using Applied = std::function<void(const std::shared_ptr<const std::string>& text)>;
    ContentCommand(const QString& text, HostTable& table, Side before, Side after, Applied applied);

    void undo() override { apply(m_before); }
    void redo() override { apply(m_after); }

private:
    void apply(const Side& side);

    HostTable& m_table;
    Side m_before;
    Side m_after;
    Applied m_applied;
};
