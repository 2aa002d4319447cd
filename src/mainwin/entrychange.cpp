/*
 * Carries out entry and whole-file changes as undo steps and words single changes for the user.
 * Redo and undo share one apply() per command, which makes the change first and calls the callback
 * afterwards, so the callback finds the finished state. reversed() and takesBack() follow the same
 * rule: an undo lists the changes last first, with before and after exchanged.
 */
#include "mainwin/entrychange.h"

#include "resources/strings.h"

#include <algorithm>

namespace {

// The entry as its line reads: address, host name, aliases and "# comment".
QString lineOf(const EntryState& state) {
    const HostEntry::Texts& t = state.texts;
    QString line = QString::fromUtf8(t.address);
    // A blank goes in only between two texts, so an empty address or empty aliases leave no stray
    // blank here.
    for (const std::string* part : {&t.hostName, &t.aliasesText}) {
        const QString text = QString::fromUtf8(*part).trimmed();
        if (!text.isEmpty())
            line += (line.isEmpty() ? QString() : QStringLiteral(" ")) + text;
    }
    const QString comment = QString::fromUtf8(t.comments).trimmed();
    if (!comment.isEmpty())
        line += QStringLiteral(" # ") + comment;
    return line;
}

} // namespace

// Last first matters when an entry occurs twice: A to B, then B to C becomes C to B, then B to A.
ChangeSet reversed(const ChangeSet& changes) {
    ChangeSet back;
    back.reserve(changes.size());
    for (auto it = changes.rbegin(); it != changes.rend(); ++it)
        back.push_back({it->entry, it->after, it->before});
    return back;
}

// Empty sets do not match, so two steps without changes are not taken for a change and its undo.
bool takesBack(const ChangeSet& earlier, const ChangeSet& later) {
    if (earlier.size() != later.size() || earlier.empty())
        return false;
    for (std::size_t i = 0, n = earlier.size(); i < n; ++i) {
        // Counted from the other end: of three changes, later[0] is held against earlier[2].
        const EntryChange& done = earlier[n - 1 - i];
        const EntryChange& back = later[i];
        if (back.entry != done.entry || !(back.before == done.after) ||
            !(back.after == done.before))
            return false;
    }
    return true;
}

QString describeChange(const EntryChange& change) {
    const EntryState& before = change.before;
    const EntryState& after = change.after;
    QString what;
    if (change.adds()) {
        what = text(Text::changeAdded).arg(lineOf(after));
    } else if (change.removes()) {
        what = text(Text::changeRemoved);
    } else if (before.sameInFile(after)) {
        what = text(Text::changeStatus).arg(QString::fromUtf8(after.texts.statusText));
    } else {
        // The old state with just the new on/off flag: if that equals the new state in the file,
        // switching was the whole change, otherwise texts were edited too.
        EntryState switched = before;
        switched.disabled = after.disabled;
        if (switched.sameInFile(after))
            what = text(after.disabled ? Text::changeSwitchedOff : Text::changeSwitchedOn);
        else
            what = text(Text::changeEdited).arg(lineOf(after));
    }
    // An added entry has its name in the after state alone. Others go by the name before, so a
    // renamed entry shows its old name in front and the new line behind it.
    const std::string& host = (change.adds() ? after : before).texts.hostName;
    return QStringLiteral("%1: %2").arg(QString::fromUtf8(host), what);
}

EntriesCommand::EntriesCommand(const QString& text, ChangeSet changes, Applied applied,
                               IgnoreAdditions ignores)
    : QUndoCommand(text)
    , m_changes(std::move(changes))
    , m_applied(std::move(applied))
    , m_ignores(std::move(ignores)) {}

void EntriesCommand::undo() {
    apply(false);
}

void EntriesCommand::redo() {
    apply(true);
}

void EntriesCommand::apply(bool forward) {
    const bool rowsChanged = applyChanges(m_changes, forward);
    if (forward)
        m_ignores.putOn();
    else
        m_ignores.takeOff();
    // An empty callback is allowed; calling an empty std::function would throw.
    if (!m_applied)
        return;
    if (forward)
        m_applied(m_changes, m_ignores, rowsChanged);
    else
        m_applied(reversed(m_changes), IgnoreAdditions{}, rowsChanged);
}

// The table is held by reference and has to outlive the command.
ContentCommand::ContentCommand(const QString& text, HostTable& table, Side before, Side after,
                               Applied applied)
    : QUndoCommand(text)
    , m_table(table)
    , m_before(std::move(before))
    , m_after(std::move(after))
    , m_applied(std::move(applied)) {}

void ContentCommand::apply(const Side& side) {
    m_table.setContent(side.content);
    if (m_applied)
        m_applied(side.text);
}
