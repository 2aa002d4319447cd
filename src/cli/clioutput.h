#pragma once

#include "hosts/linechanges.h"
#include "session/entrychanges.h"

#include <string>
#include <vector>

class HostTable;

// What the commands print. The text forms are lines for people and for cut/awk; the JSON forms
// are single-line objects whose keys and meaning stay as the manual page documents them.
// Texts are the file's bytes: JSON carries them as UTF-8, with U+FFFD for bytes that are not.

// One line per entry: address, host name, aliases (space-separated) and comment, tab-separated;
// the address of an entry switched off has "#" before it.
std::string listText(const HostTable& table);
// {"entries":[{"address","aliases":[...],"comment","enabled","name","status"}...],
//  "hostsFile":PATH}
std::string listJson(const HostTable& table, const std::string& hostsFile);

// Invalid: the name service does not know the host; NoAnswer: it did not answer in time, and
// the entry is left as it was.
enum class VerifyResult { Unchanged, Changed, Invalid, NoAnswer };

struct VerifyOutcome {
    std::string name;
    std::string oldAddress;
    std::string newAddress;
    VerifyResult result = VerifyResult::Unchanged;
};

// "NAME: OLD -> NEW" for a changed address, "NAME: OLD -> invalid" for a host the name service
// does not know, "NAME: OLD -> no answer" for one it did not answer in time; unchanged entries
// print nothing.
std::string verifyText(const std::vector<VerifyOutcome>& outcomes);
// {"dryRun":B,"entries":[{"name","newAddress","oldAddress","result"}...],"hostsFile":PATH,
//  "written":B}, every verified entry, result "unchanged", "changed", "invalid" or "no-answer".
// `changed`: the file was (or, in a dry run, would be) changed.
std::string verifyJson(const std::vector<VerifyOutcome>& outcomes, const std::string& hostsFile,
                       bool dryRun, bool written, bool changed);

// The lines a change takes out and puts in, as a diff shows them: "- LINE" and "+ LINE", the
// line in the form a changed entry is written in.
std::string changesText(const ChangeSet& changes);
// {"changed":B,"changes":[{"action","after","before","name"}...],"dryRun":B,"hostsFile":PATH},
// action "add", "remove", "change", "enable" or "disable"; before and after are the lines
// (null where there is none).
std::string changesJson(const ChangeSet& changes, const std::string& hostsFile, bool dryRun);

struct ImportOutcome {
    std::string name;
    std::string address; // as read, or as found by the run that followed; may be empty
    bool added = false;  // false: already in the HOSTS file (or earlier in the bookmark file)
};

// "add NAME [ADDRESS]" and "skip NAME", one line each, in the bookmark file's order.
std::string importText(const std::vector<ImportOutcome>& outcomes);
// {"changed":B,"dryRun":B,"entries":[{"added","address","name"}...],"hostsFile":PATH}
std::string importJson(const std::vector<ImportOutcome>& outcomes, const std::string& hostsFile,
                       bool dryRun, bool changed);

// restore: "- LINE" and "+ LINE" for the lines putting the backup back takes out and puts in,
// or "# the same lines in another order" when it changes none but their order.
std::string lineChangesText(const LineChanges& changes);
// {"backup":PATH,"changed":B,"dryRun":B,"hostsFile":PATH,"lines":[{"action","line"}...],
//  "rearranged":B}, action "remove" or "add". `changed`: the file was (or, in a dry run, would
// be) changed.
std::string restoreJson(const LineChanges& changes, const std::string& hostsFile,
                        const std::string& backup, bool dryRun, bool changed);
