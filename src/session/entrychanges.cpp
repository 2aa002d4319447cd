/*
 * Records what an edit did to host entries and replays it in either direction. EntryStates takes a
 * snapshot of its entries before an edit and compares them afterwards, which yields a set of
 * before and after states; applyChanges then puts one side of that set back on the entries. The
 * sets point at the entries instead of copying them, so those must stay alive as long as a set is
 * in use. Patterns added to the ignore list are put on and taken off in a similar way, matched by
 * their text.
 */
#include "session/entrychanges.h"

#include <algorithm>

namespace {

bool listed(const std::vector<IgnorePattern>& patterns, const IgnorePattern& pattern) {
    return std::any_of(patterns.begin(), patterns.end(),
                       [&](const IgnorePattern& p) { return p.text == pattern.text; });
}

} // namespace

EntryState EntryState::of(const HostEntry& entry) {
    return {entry.texts(), entry.state(), entry.removed(), entry.disabled()};
}

// Calls a text setter only where the text differs. The state is set after the texts, so it
// replaces whatever state those setters leave behind.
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
    if (entry.disabled() != disabled)
        entry.setDisabled(disabled);
}

bool EntryState::operator==(const EntryState& other) const {
    return sameInFile(other) && texts.statusText == other.texts.statusText &&
           state == other.state && removed == other.removed;
}

// The texts of a removed entry do not count: two removed states are the same whatever their host
// names, and a removed one differs from any that is not.
bool EntryState::sameInFile(const EntryState& other) const {
    if (removed || other.removed)
        return removed == other.removed;
    return texts.hostName == other.texts.hostName && texts.address == other.texts.address &&
           texts.comments == other.texts.comments && texts.aliasesText == other.texts.aliasesText &&
           disabled == other.disabled;
}

bool applyChanges(const ChangeSet& changes, bool forward) {
    bool rowsChanged = false;
    auto applyOne = [&](const EntryChange& change) {
        const EntryState& state = forward ? change.after : change.before;
        // Must look at the entry before applyTo changes its removed flag, or no difference would
        // ever show.
        rowsChanged = rowsChanged || change.entry->removed() != state.removed;
        state.applyTo(*change.entry);
    };
    // Backwards when taking back, so that an entry changed twice in one set ends as it began.
    if (forward) {
        for (const EntryChange& change : changes)
            applyOne(change);
    } else {
        // With changes A to B and B to C of one entry, this applies B and then A. Front to back,
        // it would end at B.
        for (auto it = changes.rbegin(); it != changes.rend(); ++it)
            applyOne(*it);
    }
    return rowsChanged;
}

// Call before the edit. The states match m_entries by index, so that list must stay the same until
// compare.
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
        // The old state is moved out, as it is not needed again here.
        if (!(now == m_states[i]))
            m_changes.push_back({m_entries[i], std::move(m_states[i]), std::move(now)});
    }
    // A further compare needs a new take; without one it finds no states and leaves m_changes
    // empty.
    m_states = {};
}

void IgnoreAdditions::putOn() const {
    if (list == nullptr || patterns.empty())
        return;
    const std::vector<IgnorePattern> now = list->patterns();
    for (const IgnorePattern& pattern : patterns) {
        // Skipping what is already listed means that putting the patterns on again adds no
        // duplicates.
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
    // remove_if only moves the kept patterns to the front, so the tail must be erased before the
    // list is replaced.
    now.erase(kept, now.end());
    list->replace(std::move(now));
}
