#include "mainwin/entrychange.h"

#include <algorithm>

EntryState EntryState::of(const HostEntry& entry) {
    return {entry.texts(), entry.state(), entry.removed(), entry.disabled()};
}

void EntryState::applyTo(HostEntry& entry) const {
    const HostEntry::Texts now = entry.texts();
    if (now.hostName != texts.hostName)
        entry.setHostName(texts.hostName);
    if (now.address != texts.address)
        entry.setAddress(texts.address);
    if (now.comments != texts.comments)
        entry.setComments(texts.comments);
    if (now.aliasesText != texts.aliasesText)
        entry.setAliasesText(texts.aliasesText);
    if (now.statusText != texts.statusText)
        entry.setStatusText(texts.statusText);
    entry.setState(state);
    entry.setRemoved(removed);
    entry.setDisabled(disabled);
}

bool EntryState::operator==(const EntryState& other) const {
    return texts.hostName == other.texts.hostName && texts.address == other.texts.address &&
           texts.comments == other.texts.comments && texts.aliasesText == other.texts.aliasesText &&
           texts.statusText == other.texts.statusText && state == other.state &&
           removed == other.removed && disabled == other.disabled;
}

void EntryStates::take() {
    m_states.clear();
    m_states.reserve(m_entries.size());
    for (const HostEntry* entry : m_entries)
        m_states.push_back(EntryState::of(*entry));
}

void EntryStates::compare() {
    m_changes.clear();
    for (std::size_t i = 0; i < m_states.size(); ++i) {
        EntryState now = EntryState::of(*m_entries[i]);
        if (!(now == m_states[i]))
            m_changes.push_back({m_entries[i], std::move(m_states[i]), std::move(now)});
    }
    m_states = {};
}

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
    bool rowsChanged = false;
    for (const EntryChange& change : m_changes) {
        const EntryState& state = forward ? change.after : change.before;
        rowsChanged = rowsChanged || change.entry->removed() != state.removed;
        state.applyTo(*change.entry);
    }
    if (forward)
        m_ignores.putOn();
    else
        m_ignores.takeOff();
    m_applied(rowsChanged);
}
