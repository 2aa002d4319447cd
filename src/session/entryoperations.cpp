// The entry operations of the session: the one place where it is decided what a change of the
// HOSTS file's entries is.

#include "hosts/address.h"
#include "hosts/hosttable.h"
#include "session/hostssession.h"

#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace {

std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The comment text an entry keeps: its own when it says the same, so that an unchanged comment
// stays the bytes the file has; otherwise "# TEXT", as a comment typed in the window is written.
std::string commentsFor(const std::string& current, std::string_view wanted) {
    if (trimmed(current) == trimmed(wanted))
        return current;
    return wanted.empty() ? std::string() : " " + std::string(trimmed(wanted));
}

EntryState stateFor(const EntryState& base, const EntryFields& fields) {
    EntryState state = base;
    state.texts.address = fields.address;
    state.texts.hostName = fields.hostName;
    state.texts.aliasesText = joinAliases(fields.aliases);
    state.texts.comments = commentsFor(base.texts.comments, fields.comment);
    state.disabled = fields.disabled;
    state.removed = false;
    // A line the resolver did not read becomes an entry once its address is one it reads.
    if (base.state == HostState::NotRead && resolverReads(fields.address)) {
        state.state = HostState::Ok;
        // An entry now, that no verification has said anything about.
        state.texts.statusText.clear();
    }
    return state;
}

// Where a change finds its entry in a table read again: its host name and address as written.
std::string keyOf(const HostEntry::Texts& texts) {
    std::string key = texts.hostName;
    key.push_back('\0');
    key += texts.address;
    return key;
}

// The host names the table has (in any state but removed), letters folded: "Alpha.test" is
// there when "alpha.test" is.
std::unordered_set<std::string> foldedNamesOf(const HostTable& table) {
    std::unordered_set<std::string> names;
    names.reserve(table.size());
    for (const auto& entry : table) {
        if (entry->removed())
            continue;
        names.insert(foldHostName(entry->hostName()));
        for (const auto& alias : entry->aliases())
            names.insert(foldHostName(alias));
    }
    return names;
}

} // namespace

std::vector<HostEntry*> HostsSession::entriesNamed(std::string_view name) const {
    std::vector<HostEntry*> found;
    for (const auto& entry : table) {
        if (!entry->removed() && entryHasName(*entry, name))
            found.push_back(entry.get());
    }
    return found;
}

namespace {

// `names` taken off the entry's line: the line goes with its last name; otherwise it keeps the
// others, the first of them that is left as its host name.
EntryChange namesTakenOff(HostEntry& entry, const std::vector<std::string>& names) {
    std::vector<std::string> rest;
    auto taken = [&](std::string_view name) {
        return std::any_of(names.begin(), names.end(),
                           [&](const std::string& n) { return sameHostName(n, name); });
    };
    const HostEntry::Texts texts = entry.texts();
    if (!taken(texts.hostName))
        rest.push_back(texts.hostName);
    for (auto& alias : entry.aliases()) {
        if (!taken(alias))
            rest.push_back(std::move(alias));
    }
    EntryState before = EntryState::of(entry);
    EntryState after = before;
    if (rest.empty()) {
        after.removed = true;
    } else {
        after.texts.hostName = rest.front();
        rest.erase(rest.begin());
        after.texts.aliasesText = joinAliases(rest);
    }
    return {&entry, std::move(before), std::move(after)};
}

} // namespace

ChangeSet HostsSession::removeNames(const std::vector<std::string>& names) {
    // Each line once, with every name of `names` it has.
    std::vector<HostEntry*> lines;
    std::unordered_map<HostEntry*, std::vector<std::string>> namesOf;
    for (const auto& name : names) {
        for (HostEntry* entry : entriesNamed(name)) {
            auto& its = namesOf[entry];
            if (its.empty())
                lines.push_back(entry);
            its.push_back(name);
        }
    }
    ChangeSet changes;
    for (HostEntry* entry : lines)
        changes.push_back(namesTakenOff(*entry, namesOf[entry]));
    return changes;
}

ChangeSet HostsSession::addEntry(const EntryFields& fields) {
    auto made =
        std::make_unique<HostEntry>(fields.hostName, fields.address, std::string(), fields.aliases);
    if (fields.address.empty()) {
        made->setStatusText(StatusText::unresolved);
        made->setState(HostState::Unresolved);
    }
    made->setRemoved(true);
    HostEntry* entry = table.append(std::move(made));
    const EntryState before = EntryState::of(*entry);
    EntryState after = stateFor(before, fields);
    return {{entry, before, std::move(after)}};
}

ChangeSet HostsSession::changeEntry(HostEntry& entry, const EntryFields& fields) {
    const EntryState before = EntryState::of(entry);
    EntryState after = stateFor(before, fields);
    after.removed = before.removed;
    if (after == before)
        return {};
    return {{&entry, before, std::move(after)}};
}

ChangeSet HostsSession::removeEntries(const std::vector<HostEntry*>& entries) {
    ChangeSet changes;
    for (HostEntry* entry : entries) {
        if (entry->removed())
            continue;
        EntryState before = EntryState::of(*entry);
        EntryState after = before;
        after.removed = true;
        changes.push_back({entry, std::move(before), std::move(after)});
    }
    return changes;
}

ChangeSet HostsSession::switchEntries(const std::vector<HostEntry*>& entries, bool on) {
    ChangeSet changes;
    for (HostEntry* entry : entries) {
        // A line the resolver does not read has nothing to switch: behind a comment sign it
        // would be prose.
        if (entry->removed() || entry->disabled() != on || entry->state() == HostState::NotRead)
            continue;
        EntryState before = EntryState::of(*entry);
        EntryState after = before;
        after.disabled = !on;
        changes.push_back({entry, std::move(before), std::move(after)});
    }
    return changes;
}

ChangeSet HostsSession::setHost(const EntryFields& fields) {
    HostEntry* entry = table.answeringEntry(fields.hostName, fields.address);
    if (entry == nullptr) {
        // One switched off in the same family is brought back rather than a second line added.
        const bool ipv6 = isIPv6Address(fields.address);
        for (HostEntry* named : entriesNamed(fields.hostName)) {
            if (named->disabled() && isIPv6Address(named->address()) == ipv6 &&
                sameHostName(named->hostName(), fields.hostName)) {
                entry = named;
                break;
            }
        }
    }
    EntryFields wanted = fields;
    wanted.disabled = false;
    if (entry == nullptr)
        return addEntry(wanted);
    if (!sameHostName(entry->hostName(), fields.hostName)) {
        // An alias of another name's line: that line keeps its other names, and this one gets a
        // line of its own, unless the line has the address already and nothing else is asked.
        if (sameAddress(entry->address(), fields.address) && fields.aliases.empty() &&
            fields.comment.empty())
            return {};
        ChangeSet changes{namesTakenOff(*entry, {fields.hostName})};
        ChangeSet added = addEntry(wanted);
        changes.push_back(std::move(added.front()));
        return changes;
    }
    if (wanted.comment.empty())
        wanted.comment = entry->comments();
    // The address as the file spells it, when it is the same address.
    if (sameAddress(entry->address(), wanted.address))
        wanted.address = entry->address();
    return changeEntry(*entry, wanted);
}

ChangeSet HostsSession::mergeImported(const std::vector<ImportedSite>& sites,
                                      std::vector<bool>* added) {
    // A name earlier in the list is there as much as one in the table.
    std::unordered_set<std::string> present = foldedNamesOf(table);
    ChangeSet changes;
    if (added)
        added->assign(sites.size(), false);
    for (std::size_t i = 0; i < sites.size(); ++i) {
        const ImportedSite& site = sites[i];
        if (!present.insert(foldHostName(site.hostName)).second)
            continue;
        ChangeSet one = addEntry({site.address, site.hostName, site.aliases, site.comments});
        // What the bookmark file had after the name is kept as it was, without a blank added.
        one.front().after.texts.comments = site.comments;
        // Imported hosts wait for the run that looks them up, whatever address they came with.
        one.front().after.texts.statusText = StatusText::unresolved;
        one.front().after.state = HostState::Unresolved;
        changes.push_back(std::move(one.front()));
        if (added)
            (*added)[i] = true;
    }
    return changes;
}

HostEntry* HostsSession::findEntry(const EntryState& state) const {
    if (state.removed)
        return nullptr;
    const std::string key = keyOf(state.texts);
    for (const auto& entry : table) {
        if (!entry->removed() && keyOf(entry->texts()) == key &&
            EntryState::of(*entry).sameInFile(state))
            return entry.get();
    }
    return nullptr;
}

ReplayOutcome HostsSession::replay(const ChangeSet& changes, ReplayAdds adds) {
    ReplayOutcome outcome;
    std::unordered_set<std::string> names;
    if (adds == ReplayAdds::UnlessTheNameIsThere)
        names = foldedNamesOf(table);
    std::unordered_multimap<std::string, HostEntry*> byKey;
    byKey.reserve(table.size());
    for (const auto& entry : table) {
        if (!entry->removed())
            byKey.emplace(keyOf(entry->texts()), entry.get());
    }
    auto find = [&](const EntryState& state) -> HostEntry* {
        const auto [first, last] = byKey.equal_range(keyOf(state.texts));
        for (auto it = first; it != last; ++it) {
            if (!it->second->removed() && EntryState::of(*it->second).sameInFile(state))
                return it->second;
        }
        return nullptr;
    };
    auto rekey = [&](HostEntry* entry, const std::string& oldKey) {
        const auto [first, last] = byKey.equal_range(oldKey);
        for (auto it = first; it != last; ++it) {
            if (it->second == entry) {
                byKey.erase(it);
                break;
            }
        }
        if (!entry->removed())
            byKey.emplace(keyOf(entry->texts()), entry);
    };

    for (const EntryChange& change : changes) {
        if (change.adds()) {
            // Another program may have written the very line (or the name) already.
            const bool there = adds == ReplayAdds::UnlessTheNameIsThere
                                   ? !names.insert(foldHostName(change.after.texts.hostName)).second
                                   : find(change.after) != nullptr;
            if (there) {
                outcome.passedOver.push_back(change);
                continue;
            }
            ChangeSet one = addEntry({});
            EntryChange made{one.front().entry, one.front().before, change.after};
            applyChanges({made}, true);
            byKey.emplace(keyOf(made.after.texts), made.entry);
            outcome.applied.push_back(std::move(made));
            continue;
        }
        HostEntry* entry = find(change.before);
        if (entry == nullptr) {
            outcome.passedOver.push_back(change);
            continue;
        }
        EntryChange made{entry, EntryState::of(*entry), change.after};
        // The status the entry has here is what a change of its fields alone leaves.
        if (made.before.texts.address == made.after.texts.address &&
            change.before.texts.statusText == change.after.texts.statusText &&
            change.before.state == change.after.state) {
            made.after.texts.statusText = made.before.texts.statusText;
            made.after.state = made.before.state;
        }
        const std::string oldKey = keyOf(made.before.texts);
        applyChanges({made}, true);
        rekey(entry, oldKey);
        outcome.applied.push_back(std::move(made));
    }
    return outcome;
}
