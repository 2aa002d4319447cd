#pragma once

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

enum class VerifyResult { Unchanged, Changed, Invalid };

struct VerifyOutcome {
    std::string name;
    std::string oldAddress;
    std::string newAddress;
    VerifyResult result = VerifyResult::Unchanged;
};

// "NAME: OLD -> NEW" for a changed address, "NAME: OLD -> invalid" for a host the name service
// did not confirm; unchanged entries print nothing.
std::string verifyText(const std::vector<VerifyOutcome>& outcomes);
// {"dryRun":B,"entries":[{"name","newAddress","oldAddress","result"}...],"hostsFile":PATH,
//  "written":B}, every verified entry, result "unchanged", "changed" or "invalid".
std::string verifyJson(const std::vector<VerifyOutcome>& outcomes, const std::string& hostsFile,
                       bool dryRun, bool written);

struct ImportOutcome {
    std::string name;
    std::string address; // as read, or as found by the run that followed; may be empty
    bool added = false;  // false: already in the HOSTS file (or earlier in the bookmark file)
};

// "add NAME [ADDRESS]" and "skip NAME", one line each, in the bookmark file's order.
std::string importText(const std::vector<ImportOutcome>& outcomes);
