/*
 * Turns tables, outcomes and changes into the strings a command prints; nothing here writes to a
 * stream or keeps state between calls. Most results have a text form and a JSON form built from
 * the same input. In the JSON forms, file texts pass through fromBytes and the finished object
 * through jsonLine. Both forms of an entry change take their lines from lineOf, so they show the
 * same line for the same state.
 */
#include "cli/clioutput.h"

#include "hosts/address.h"
#include "hosts/duplicatenames.h"
#include "hosts/hosttable.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <optional>
#include <unordered_map>

namespace {

// The length is passed along because a string_view need not end in a zero byte.
QString fromBytes(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A comment as the reader keeps it starts after the "#", blanks included.
std::string_view trimmed(std::string_view text) {
    // Only blanks and tabs are cut. The result is a view into the given text, so it must not
    // outlive it.
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    // Cannot fail here, since a character other than a blank or tab was found above. For " web
    // server " first is 1 and last is 10, which gives 10 characters.
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// The compact form has no line breaks of its own and escapes those inside strings, so the one
// added here is the only one and each object stays on one line. QJsonObject sorts its keys, so the
// order in which callers insert them does not show.
std::string jsonLine(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString() + "\n";
}

// The line an entry state is written as when it changes; nothing for a removed one.
std::optional<std::string> lineOf(const EntryState& state) {
    if (state.removed)
        return std::nullopt;
    std::string line = state.disabled ? "# " : "";
    line.append(state.texts.address).append("\t").append(state.texts.hostName);
    // Empty aliases or an empty comment add nothing, which avoids trailing blanks and a bare "#".
    if (const auto aliases = trimmed(state.texts.aliasesText); !aliases.empty())
        line.append(" ").append(aliases);
    if (const auto comment = trimmed(state.texts.comments); !comment.empty())
        line.append(" # ").append(comment);
    return line;
}

// Adding and removing are tested first, so the comparison below only sees entries that are there
// both before and after.
const char* actionWord(const EntryChange& change) {
    if (change.adds())
        return "add";
    if (change.removes())
        return "remove";
    // Enabling or disabling is reported only if the switch is the sole difference among these
    // fields. An entry switched off and given a new address in one step is a "change". The texts
    // are compared untrimmed, so a difference in blanks alone also makes it a "change".
    if (change.before.disabled != change.after.disabled &&
        change.before.texts.address == change.after.texts.address &&
        change.before.texts.hostName == change.after.texts.hostName &&
        change.before.texts.aliasesText == change.after.texts.aliasesText &&
        change.before.texts.comments == change.after.texts.comments)
        return change.after.disabled ? "disable" : "enable";
    return "change";
}

// Null, not an empty string, marks the side of a change that has no line.
QJsonValue jsonLineOf(const EntryState& state) {
    const auto line = lineOf(state);
    return line ? QJsonValue(fromBytes(*line)) : QJsonValue(QJsonValue::Null);
}

// These words are part of the JSON output that scripts read; the text form spells the last one "no
// answer", without the hyphen. The switch has no default, so a compiler can warn when a new result
// is not handled.
const char* resultWord(VerifyResult result) {
    switch (result) {
    case VerifyResult::Unchanged:
        return "unchanged";
    case VerifyResult::Changed:
        return "changed";
    case VerifyResult::Invalid:
        return "invalid";
    case VerifyResult::NoAnswer:
        return "no-answer";
    }
    return "";
}

} // namespace

std::string listText(const HostTable& table) {
    std::string out;
    for (const auto& entry : table) {
        // Removed entries can still be in the table, so whoever lists it has to skip them.
        if (entry->removed())
            continue;
        // The callback gets the name before the address, while the line starts with the address.
        // All the parameters have the same type, so a mix-up would still compile.
        entry->withTexts([&](std::string_view name, std::string_view address,
                             std::string_view comments, std::string_view aliases,
                             std::string_view) {
            // As in the HOSTS file: "#" before the address of an entry switched off.
            if (entry->disabled())
                out.push_back('#');
            // Three tabs are written even if aliases or comment are empty, so field numbers for
            // cut stay the same on every line.
            out.append(address).append("\t").append(name).append("\t");
            out.append(trimmed(aliases)).append("\t").append(trimmed(comments)).append("\n");
        });
    }
    return out;
}

namespace {

// Words for the "state" key of listJson; those of two words are written with a blank.
const char* stateWord(HostState state) {
    switch (state) {
    case HostState::Ok:
        return "ok";
    case HostState::InvalidHost:
        return "invalid host";
    case HostState::InvalidAddress:
        return "invalid address";
    case HostState::Unresolved:
        return "unresolved";
    case HostState::NotRead:
        return "not read";
    }
    return "";
}

// The number of the file's line each entry was read from (from 1), for entries read from it.
std::unordered_map<const HostEntry*, qint64> lineNumbers(const HostTable& table) {
    std::unordered_map<const HostEntry*, qint64> numbers;
    auto feeds = [](std::string_view text) {
        return static_cast<qint64>(std::count(text.begin(), text.end(), '\n'));
    };
    qint64 line = 1 + feeds(table.headLines);
    for (const auto& entry : table) {
        // Lines kept in front of an entry count even if the entry itself has no line, or every
        // later number would be too low.
        line += feeds(entry->keptLines());
        // An entry without a line from the file gets no number, which listJson shows as null.
        // Removed entries are not skipped here, because the numbers refer to the file as it was
        // read.
        if (!entry->line().empty()) {
            numbers[entry.get()] = line;
            line += feeds(entry->line());
        }
    }
    return numbers;
}

} // namespace

std::string listJson(const HostTable& table, const std::string& hostsFile) {
    // Both maps are built once and looked up by entry pointer, so they hold only for this table
    // while its entries stay in place.
    const auto numbers = lineNumbers(table);
    const auto duplicates = findDuplicates(table);
    auto lineOfEntry = [&](const HostEntry* entry) {
        const auto found = numbers.find(entry);
        return found == numbers.end() ? QJsonValue(QJsonValue::Null) : QJsonValue(found->second);
    };
    QJsonArray entries;
    for (const auto& entry : table) {
        if (entry->removed())
            continue;
        QJsonArray aliases;
        for (const auto& alias : entry->aliases())
            aliases.append(fromBytes(alias));
        const HostEntry::Texts texts = entry->texts();
        QJsonObject object{
            {QStringLiteral("address"), fromBytes(texts.address)},
            {QStringLiteral("aliases"), aliases},
            {QStringLiteral("comment"), fromBytes(trimmed(texts.comments))},
            {QStringLiteral("enabled"), !entry->disabled()},
            {QStringLiteral("line"), lineOfEntry(entry.get())},
            {QStringLiteral("name"), fromBytes(texts.hostName)},
            {QStringLiteral("state"), QString::fromLatin1(stateWord(entry->state()))},
            {QStringLiteral("status"), fromBytes(texts.statusText)},
        };
        // Why the machine ignores the line.
        if (entry->state() == HostState::NotRead)
            object.insert(QStringLiteral("reason"), fromBytes(whyResolverRefuses(texts.address)));
        // The other lines that share a name with this one in its address family: programs may
        // get the address of any of them.
        QJsonArray others;
        // Without duplicates the array stays empty but the key is still written, unlike "reason",
        // which appears only for entries that are not read.
        if (const auto found = duplicates.find(entry.get()); found != duplicates.end()) {
            for (const HostEntry* other : found->second)
                others.append(QJsonObject{{QStringLiteral("address"), fromBytes(other->address())},
                                          {QStringLiteral("line"), lineOfEntry(other)},
                                          {QStringLiteral("name"), fromBytes(other->hostName())}});
        }
        object.insert(QStringLiteral("duplicates"), others);
        entries.append(object);
    }
    return jsonLine(QJsonObject{{QStringLiteral("entries"), entries},
                                {QStringLiteral("hostsFile"), fromBytes(hostsFile)}});
}

std::string verifyText(const std::vector<VerifyOutcome>& outcomes) {
    std::string out;
    for (const auto& outcome : outcomes) {
        if (outcome.result == VerifyResult::Unchanged)
            continue;
        const std::string now = outcome.result == VerifyResult::Invalid    ? "invalid"
                                : outcome.result == VerifyResult::NoAnswer ? "no answer"
                                                                           : outcome.newAddress;
        out += outcome.name + ": " + outcome.oldAddress + " -> " + now + "\n";
    }
    return out;
}

std::string verifyJson(const std::vector<VerifyOutcome>& outcomes, const std::string& hostsFile,
                       bool dryRun, bool written, bool changed) {
    // Unlike the text form, unchanged entries are listed too. The flags come from the caller and
    // are not worked out from the outcomes.
    QJsonArray entries;
    for (const auto& outcome : outcomes) {
        entries.append(QJsonObject{
            {QStringLiteral("name"), fromBytes(outcome.name)},
            {QStringLiteral("newAddress"), fromBytes(outcome.newAddress)},
            {QStringLiteral("oldAddress"), fromBytes(outcome.oldAddress)},
            {QStringLiteral("result"), QString::fromLatin1(resultWord(outcome.result))},
        });
    }
    return jsonLine(QJsonObject{{QStringLiteral("changed"), changed},
                                {QStringLiteral("dryRun"), dryRun},
                                {QStringLiteral("entries"), entries},
                                {QStringLiteral("hostsFile"), fromBytes(hostsFile)},
                                {QStringLiteral("written"), written}});
}

std::string importText(const std::vector<ImportOutcome>& outcomes) {
    std::string out;
    for (const auto& outcome : outcomes) {
        // A skipped name is printed without its address even if it has one; importJson gives the
        // address in both cases.
        if (!outcome.added)
            out += "skip " + outcome.name + "\n";
        else if (outcome.address.empty())
            out += "add " + outcome.name + "\n";
        else
            out += "add " + outcome.name + " " + outcome.address + "\n";
    }
    return out;
}

std::string changesText(const ChangeSet& changes) {
    std::string out;
    for (const EntryChange& change : changes) {
        // A state marked removed has no line, so an added entry prints only "+" and a removed one
        // only "-". A changed entry prints its old line directly before the new one.
        if (const auto before = lineOf(change.before))
            out += "- " + *before + "\n";
        if (const auto after = lineOf(change.after))
            out += "+ " + *after + "\n";
    }
    return out;
}

std::string changesJson(const ChangeSet& changes, const std::string& hostsFile, bool dryRun) {
    QJsonArray list;
    for (const EntryChange& change : changes) {
        // A removed entry is named by its state before the change; any other goes by the state
        // after it, so a renamed entry appears under its new name.
        const EntryState& named = change.after.removed ? change.before : change.after;
        list.append(QJsonObject{
            {QStringLiteral("action"), QString::fromLatin1(actionWord(change))},
            {QStringLiteral("after"), jsonLineOf(change.after)},
            {QStringLiteral("before"), jsonLineOf(change.before)},
            {QStringLiteral("name"), fromBytes(named.texts.hostName)},
        });
    }
    // Here "changed" follows from the list itself, also in a dry run, whereas the other JSON forms
    // are handed it by the caller.
    return jsonLine(QJsonObject{{QStringLiteral("changed"), !changes.empty()},
                                {QStringLiteral("changes"), list},
                                {QStringLiteral("dryRun"), dryRun},
                                {QStringLiteral("hostsFile"), fromBytes(hostsFile)}});
}

std::string importJson(const std::vector<ImportOutcome>& outcomes, const std::string& hostsFile,
                       bool dryRun, bool changed) {
    QJsonArray entries;
    for (const auto& outcome : outcomes) {
        entries.append(QJsonObject{
            {QStringLiteral("added"), outcome.added},
            {QStringLiteral("address"), fromBytes(outcome.address)},
            {QStringLiteral("name"), fromBytes(outcome.name)},
        });
    }
    return jsonLine(QJsonObject{{QStringLiteral("changed"), changed},
                                {QStringLiteral("dryRun"), dryRun},
                                {QStringLiteral("entries"), entries},
                                {QStringLiteral("hostsFile"), fromBytes(hostsFile)}});
}

std::string lineChangesText(const LineChanges& changes) {
    std::string out;
    // All removed lines come before all added ones, so a line and its replacement need not be next
    // to each other.
    for (const auto line : changes.removed)
        out.append("- ").append(line).append("\n");
    for (const auto line : changes.added)
        out.append("+ ").append(line).append("\n");
    if (changes.rearranged)
        out += "# the same lines in another order\n";
    return out;
}

std::string restoreJson(const LineChanges& changes, const std::string& hostsFile,
                        const std::string& backup, bool dryRun, bool changed) {
    // Both kinds share one array, removals first, and "action" tells them apart. A mere change of
    // order has no line to show here, which is why "rearranged" is a key of its own.
    QJsonArray lines;
    for (const auto line : changes.removed)
        lines.append(QJsonObject{{QStringLiteral("action"), QStringLiteral("remove")},
                                 {QStringLiteral("line"), fromBytes(line)}});
    for (const auto line : changes.added)
        lines.append(QJsonObject{{QStringLiteral("action"), QStringLiteral("add")},
                                 {QStringLiteral("line"), fromBytes(line)}});
    return jsonLine(QJsonObject{{QStringLiteral("backup"), fromBytes(backup)},
                                {QStringLiteral("changed"), changed},
                                {QStringLiteral("dryRun"), dryRun},
                                {QStringLiteral("hostsFile"), fromBytes(hostsFile)},
                                {QStringLiteral("lines"), lines},
                                {QStringLiteral("rearranged"), changes.rearranged}});
}
