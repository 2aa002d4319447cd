#include "mainwin/entrychange.h"

#include <algorithm>

namespace {

bool listed(const std::vector<IgnorePattern>& patterns, const IgnorePattern& pattern) {
    return std::any_of(patterns.begin(), patterns.end(),
                       [&](const IgnorePattern& p) { return p.text == pattern.text; });
}

} // namespace

void IgnoreAdditions::putOn() const {
    if (list == nullptr || patterns.empty())
        return;
    const std::vector<IgnorePattern> now = list->patterns();
    for (const IgnorePattern& pattern : patterns) {
        if (!listed(now, pattern))
            list->append(pattern);
    }
}

void IgnoreAdditions::takeOff() const {
    if (list == nullptr || patterns.empty())
        return;
    std::vector<IgnorePattern> now = list->patterns();
    const auto kept = std::remove_if(
        now.begin(), now.end(), [this](const IgnorePattern& p) { return listed(patterns, p); });
    if (kept == now.end())
        return; // already taken off by hand
    now.erase(kept, now.end());
    list->replace(std::move(now));
}

EntriesCommand::EntriesCommand(const QString& text, std::vector<EntryChange> changes,
                               std::function<void(bool)> applied, IgnoreAdditions ignores)
    : QUndoCommand(text)
    , m_changes(std::move(changes))
    , m_applied(std::move(applied))
    , m_ignores(std::move(ignores)) {}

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
    const bool rowsChanged = applyChanges(m_changes, forward);
    if (forward)
        m_ignores.putOn();
    else
        m_ignores.takeOff();
    m_applied(rowsChanged);
}
