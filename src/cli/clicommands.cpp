// The commands of the command line for scripts, each declared once: its word, arguments,
// options, help and run function. The parser and the help are made from cliCommands().
#include "cli/clicommand.h"
#include "cli/clioutput.h"
#include "cli/clirun.h"
#include "cli/importformats.h"
#include "hosts/address.h"
#include "hosts/hosttable.h"
#include "import/importsources.h"
#include "verify/runreport.h"
#include "verify/verifyrun.h"

#include <algorithm>
#include <optional>
#include <unordered_set>

namespace {

// The options and arguments that several commands have, with their help.
constexpr CliOption kDryRun{"dry-run", &CliRequest::dryRun,
                            "print the lines that would change and change nothing"};
constexpr CliOption kJsonChanged{"json", &CliRequest::json,
                                 "one JSON object: {\"changed\": true|false, ...}"};
constexpr CliOption kJsonLines{"json", &CliRequest::json, "one JSON object instead of lines"};
constexpr CliOption kComment{"comment", &CliRequest::comment,
                             "the comment written after the entry's \"#\"", "TEXT"};
constexpr CliArgument kAddress{"ADDRESS", &CliRequest::address};
constexpr CliArgument kHostName{"NAME", &CliRequest::hostName};
constexpr CliArgument kAliases{"ALIAS", &CliRequest::names, true};
constexpr CliArgument kNames{"NAME", &CliRequest::names};
constexpr const char* kNotThereNote =
    "A name that is not there changes nothing (one line on stderr, exit status 0).\n";

// A host name or alias as the HOSTS file can hold it: one word, no comment sign.
bool isHostWord(const std::string& word) {
    if (word.empty() || word.front() == '-')
        return false;
    for (const unsigned char c : word) {
        if (c <= ' ' || c == '#' || c == 0x7f)
            return false;
    }
    return true;
}

// add and set: an entry the HOSTS file can hold and the resolver reads.
std::string checkEntry(const CliRequest& request) {
    if (request.comment && request.comment->find_first_of("\r\n") != std::string::npos)
        return "a comment is one line";
    if (request.address.empty() || !resolverReads(request.address))
        return "'" + request.address +
               "' is not an address the resolver reads: " + whyResolverRefuses(request.address);
    if (!isHostWord(request.hostName))
        return "'" + request.hostName + "' is not a host name";
    for (const auto& alias : request.names) {
        if (!isHostWord(alias))
            return "'" + alias + "' is not a host name";
    }
    return {};
}

EntryFields requestedEntry(const CliRequest& request) {
    return {request.address, request.hostName, request.names, request.comment.value_or(""), false};
}

std::string joinedNames(const std::vector<std::string>& names) {
    std::string text;
    for (const auto& name : names)
        text += (text.empty() ? "" : ", ") + name;
    return text;
}

int list(CommandRun& run) {
    if (!run.load())
        return 1;
    run.env().out << (run.request().json ? listJson(run.session().table, run.hostsPath())
                                         : listText(run.session().table));
    return 0;
}

int add(CommandRun& run) {
    const CliRequest& request = run.request();
    return run.change([&](int& status) -> ChangeSet {
        HostsSession& session = run.session();
        // An IPv6 line beside an IPv4 one is how a name gets both addresses.
        const HostEntry* there = session.table.answeringEntry(request.hostName, request.address);
        if (there == nullptr)
            return session.addEntry(requestedEntry(request));
        // Idempotent: a second run of the same add, from a script, changes nothing, also
        // where the name has a second line with that address.
        const auto named = session.entriesNamed(request.hostName);
        const bool hasIt = std::any_of(named.begin(), named.end(), [&](const HostEntry* e) {
            return !e->disabled() && sameAddress(e->address(), request.address);
        });
        if (!hasIt) {
            run.error("add: " + request.hostName + " is already in " + run.hostsPath() +
                      " with the address " + there->address() +
                      "; remove it first, or use set to change it");
            status = 1;
        }
        return {};
    });
}

int set(CommandRun& run) {
    return run.change([&](int&) { return run.session().setHost(requestedEntry(run.request())); });
}

// A name is taken off its lines: a line that has other names keeps them.
int remove(CommandRun& run) {
    return run.change([&](int&) {
        for (const auto& name : run.request().names) {
            if (run.session().entriesNamed(name).empty())
                run.error(run.notInFile(name));
        }
        return run.session().removeNames(run.request().names);
    });
}

// Idempotent like add: entries already as asked change nothing. A line is switched as a
// whole: its other names go with it, and the user is told which.
int switchEntries(CommandRun& run, bool on) {
    const std::string word = run.request().command->name;
    return run.change([&](int&) {
        ChangeSet changes;
        for (const auto& name : run.request().names) {
            const auto entries = run.session().entriesNamed(name);
            if (entries.empty())
                run.error(run.notInFile(name));
            for (const HostEntry* entry : entries) {
                if (entry->state() == HostState::NotRead)
                    run.error(word + ": " + name +
                              " is on a line that the resolver "
                              "does not read (" +
                              entry->address() + "): it is left as it is");
            }
            for (auto& one : run.session().switchEntries(entries, on)) {
                const auto others = otherNamesOf(*one.entry, name);
                if (!others.empty())
                    run.error(word + ": " + name + " shares its line with " + joinedNames(others) +
                              "; they are switched " + (on ? "on" : "off") + " with it");
                changes.push_back(std::move(one));
            }
        }
        return changes;
    });
}

int disable(CommandRun& run) {
    return switchEntries(run, false);
}

int enable(CommandRun& run) {
    return switchEntries(run, true);
}

// The run works on what load() read and holds no lock while it looks names up: only when an
// address changed is the file loaded for writing, and the run's results are made there, on
// the file as it is then, so that a run that finds everything as it was leaves every file
// alone and a change another program made during the run is kept.
int verify(CommandRun& run) {
    const CliRequest& request = run.request();
    if (!run.load())
        return 1;
    int status = 0;
    std::vector<HostEntry*> chosen;
    std::unordered_set<HostEntry*> seen;
    for (const auto& name : request.names) {
        auto entries = run.session().entriesNamed(name);
        if (entries.empty()) {
            run.error(run.notInFile(name));
            status = 1;
            continue;
        }
        // Switched-off entries are never verified, nor lines the resolver does not read
        // (but for one whose address is a name, which the run looks up).
        const bool anyOn = std::any_of(entries.begin(), entries.end(),
                                       [](const HostEntry* e) { return !e->disabled(); });
        for (const HostEntry* entry : entries) {
            if (entry->state() == HostState::NotRead && !addressIsAName(entry->address()))
                run.error("verify: " + name +
                          " is on a line that the resolver does "
                          "not read (" +
                          entry->address() + "): " + whyResolverRefuses(entry->address()));
        }
        std::erase_if(entries, [](const HostEntry* e) {
            return e->disabled() ||
                   (e->state() == HostState::NotRead && !addressIsAName(e->address()));
        });
        if (entries.empty()) {
            run.error("verify: " + name +
                      (anyOn ? " is on no line that can be verified" : " is switched off"));
            status = 1;
        }
        for (HostEntry* entry : entries) {
            if (seen.insert(entry).second)
                chosen.push_back(entry);
        }
    }
    if (!request.names.empty() && chosen.empty())
        return status;

    // What the file says before anything is looked up: an address that is a name counts
    // as changed when the run gives it a number.
    std::vector<VerifyOutcome> outcomes;
    std::vector<HostEntry*> verified = request.names.empty() ? run.entriesRead() : chosen;
    std::erase_if(verified, [](const HostEntry* e) {
        return e->disabled() || (e->state() == HostState::NotRead && !addressIsAName(e->address()));
    });
    for (HostEntry* entry : verified)
        outcomes.push_back({entry->hostName(), entry->address(), {}, VerifyResult::Unchanged});
    EntryStates states(verified);
    states.take();
    // Only the entries asked about: another entry's address stays as the file has it.
    run.session().lookUpNamedAddresses(verified);
    // The run tells which names got no answer in time: those entries keep their state.
    RunReporter reporter;
    std::unordered_set<const HostEntry*> unanswered;
    QObject::connect(&reporter, &RunReporter::entryResults, [&](const EntryResults& results) {
        for (const EntryResult& result : results) {
            if (result.outcome == LookupOutcome::NoAnswer)
                unanswered.insert(result.entry);
        }
    });
    RunContext context{run.session().table, run.session().lookup};
    context.reporter = &reporter;
    if (request.names.empty())
        verifyRun(VerifyMode::All, context);
    else
        verifySelectedRun(chosen, context);
    for (std::size_t i = 0; i < verified.size(); ++i) {
        VerifyOutcome& outcome = outcomes[i];
        outcome.newAddress = verified[i]->address();
        if (unanswered.contains(verified[i]))
            outcome.result = VerifyResult::NoAnswer;
        else if (verified[i]->state() == HostState::InvalidHost ||
                 verified[i]->state() == HostState::InvalidAddress)
            outcome.result = VerifyResult::Invalid;
        else if (outcome.newAddress != outcome.oldAddress)
            outcome.result = VerifyResult::Changed;
    }
    states.compare();
    ChangeSet results = states.takeChanges();
    // Only what the file holds: a status is the window's to show.
    std::erase_if(results, [](const EntryChange& c) { return c.before.sameInFile(c.after); });

    int writeStatus = 0;
    if (!request.dryRun && !results.empty()) {
        if (!run.load(true))
            return 1;
        const ReplayOutcome replayed = run.session().replay(results);
        run.reportPassedOver(replayed.passedOver);
        // The changes are made already: commit() makes them again, which changes nothing.
        if (!replayed.applied.empty())
            writeStatus = run.commit(replayed.applied);
    }
    run.env().out << (request.json
                          ? verifyJson(outcomes, run.hostsPath(), request.dryRun, run.wrote(),
                                       request.dryRun ? !results.empty() : run.wrote())
                          : verifyText(outcomes));
    return writeStatus != 0 ? 1 : status;
}

bool isBrowser(const BookmarkFormat* format) {
    return format != nullptr && format->browser.has_value();
}

// The FORMAT words of today's browsers, which find their file themselves: "firefox, chromium".
std::string browserWords() {
    std::string words;
    for (const auto& format : importFormatNames()) {
        if (importSources()[format.source].browser)
            words += (words.empty() ? "" : ", ") + format.shortName;
    }
    return words;
}

std::string checkImport(const CliRequest& request) {
    const BookmarkFormat* format = importFormatNamed(request.format);
    if (format == nullptr)
        return "unknown format '" + request.format + "'; see hostkite import --help";
    if (!isBrowser(format)) {
        if (request.profile)
            return "--profile is for a browser's FORMAT (" + browserWords() + ")";
        if (request.file.empty())
            return request.format + " needs a FILE; only a browser's FORMAT (" + browserWords() +
                   ") finds its file itself";
    }
    if (request.profile && !request.file.empty())
        return "give FILE or --profile, not both";
    return {};
}

std::string formatsNote() {
    std::string note = "FORMAT is one of:\n";
    for (const auto& format : importFormatNames())
        note += cliHelpLine(format.shortName, importSources()[format.source].displayName);
    // The words are the table's; the lines are wrapped for the six of today.
    note += "Browsers (" + browserWords() +
            ") need no FILE: import\n"
            "reads the default profile found in your home directory (snap and flatpak\n"
            "installations included), or the one --profile names, and says on stderr which\n"
            "file it reads.\n";
    return note;
}

// The places where `format`'s browser keeps its profiles, for a message.
std::string browserPlaces(const BookmarkFormat& format, const BrowserHome& home) {
    std::string places;
    for (const BrowserLocation& location : format.browser->locations) {
        const auto& base = location.base == BrowserLocation::Home ? home.home : home.configHome;
        if (!base.empty())
            places += (places.empty() ? "" : ", ") + (base / location.relative).string();
    }
    return places;
}

// The bookmark file of the browser's profile that the command asks for: the default one found,
// or the one --profile names. Nothing (with the reason on stderr) when there is none.
std::optional<std::filesystem::path> profileFile(CommandRun& run, const BookmarkFormat& format) {
    const CliRequest& request = run.request();
    const BrowserHome& home = run.env().browsers;
    const auto profiles = findBrowserProfiles(*format.browser, home);
    if (profiles.empty()) {
        const std::string places = browserPlaces(format, home);
        run.error("import: no " + format.displayName + " profile found" +
                  (places.empty() ? " ($HOME is not set)" : " in " + places) +
                  "; name its file: hostkite import " + request.format + " FILE");
        return std::nullopt;
    }
    const BrowserProfile* chosen = &profiles.front();
    if (request.profile) {
        const auto named = std::find_if(profiles.begin(), profiles.end(),
                                        [&](const auto& p) { return p.name == *request.profile; });
        if (named == profiles.end()) {
            std::string found;
            for (const auto& profile : profiles)
                found += (found.empty() ? "" : ", ") + profile.name;
            run.error("import: no " + format.displayName + " profile is named '" +
                      *request.profile + "'; the profiles found: " + found);
            return std::nullopt;
        }
        chosen = &*named;
    }
    run.error("import: reading " + format.displayName + " profile '" + chosen->name +
              "': " + chosen->bookmarks.string());
    return chosen->bookmarks;
}

int import(CommandRun& run) {
    const CliRequest& request = run.request();
    const BookmarkFormat* format = importFormatNamed(request.format);
    std::filesystem::path path = request.file;
    if (format != nullptr && path.empty() && isBrowser(format)) {
        const auto found = profileFile(run, *format);
        if (!found)
            return 1;
        path = *found;
    }
    std::vector<ImportedSite> sites;
    const Result read =
        format == nullptr ? Result::failure({}) : readImportSource(*format, path, sites);
    if (!read.ok) {
        // The browsers' readers say why; most of their reasons name the file already.
        const std::string file = path.string();
        if (read.message.empty())
            run.error("import: cannot read " + file);
        else if (read.message.starts_with(file))
            run.error("import: " + read.message);
        else
            run.error("import: cannot read " + file + ": " + read.message);
        return 1;
    }
    if (!run.load())
        return 1;
    // As the import dialog adds them: a host already there, or earlier in the file, is
    // passed over; the new entries wait unresolved for the run that looks them up.
    std::vector<bool> added;
    const ChangeSet merged = run.session().mergeImported(sites, &added);
    std::vector<ImportOutcome> outcomes;
    for (std::size_t i = 0; i < sites.size(); ++i)
        outcomes.push_back({sites[i].hostName, sites[i].address, added[i]});
    auto showOutcomes = [&](bool changed) {
        run.env().out << (request.json
                              ? importJson(outcomes, run.hostsPath(), request.dryRun, changed)
                              : importText(outcomes));
    };
    if (request.dryRun || merged.empty()) {
        showOutcomes(!merged.empty());
        return 0;
    }
    // The lookups hold no lock: they are made on the table read above, and what they found
    // is added to the file as it is when it is written.
    run.session().apply(merged);
    verifyRun(VerifyMode::UnresolvedOnly, RunContext{run.session().table, run.session().lookup});
    ChangeSet found;
    std::size_t next = 0;
    for (auto& outcome : outcomes) {
        if (!outcome.added)
            continue;
        const EntryChange& change = merged[next++];
        HostEntry* entry = change.entry;
        outcome.address = entry->state() == HostState::Ok ? entry->address() : "invalid";
        found.push_back({entry, change.before, EntryState::of(*entry)});
    }
    if (!run.load(true))
        return 1;
    // A host that came into the file meanwhile is not added twice.
    const ChangeSet toWrite = run.session().replay(found, ReplayAdds::UnlessTheNameIsThere).applied;
    showOutcomes(!toWrite.empty());
    if (toWrite.empty())
        return 0;
    return run.commit(toWrite);
}

// Puts hosts.hkbak back as the file, through the lock, the comparison and the writer of
// every change; that write backs up the file as it is first, so a second restore takes the
// first back.
int restore(CommandRun& run) {
    const CliRequest& request = run.request();
    if (!run.load(!request.dryRun))
        return 1;
    std::string why;
    const auto compared = run.session().compareWithBackup(why);
    if (!compared) {
        run.error("restore: " + why);
        return 1;
    }
    const std::string backup = run.session().hostsFile.backupPath().string();
    auto show = [&](bool changed) {
        if (request.json)
            run.env().out << restoreJson(compared->lines, run.hostsPath(), backup, request.dryRun,
                                         changed);
        else if (request.dryRun)
            run.env().out << lineChangesText(compared->lines);
    };
    if (request.dryRun || compared->same()) {
        show(!compared->same());
        return 0;
    }
    run.tidy();
    run.session().table.setContent(run.session().contentOf(compared->backup));
    const HostsWriteResult result = run.writeHosts();
    show(run.wrote());
    return run.written(result);
}

} // namespace

const std::vector<CliCommand>& cliCommands() {
    static const std::vector<CliCommand> commands{
        {
            .name = "list",
            .summary = "print the entries of the HOSTS file",
            .options = {{"json", &CliRequest::json,
                         "one JSON object instead of tab-separated lines"}},
            .run = list,
        },
        {
            .name = "add",
            .summary = "add an entry after the last line (nothing changes when NAME is there "
                       "with ADDRESS)",
            .arguments = {kAddress, kHostName, kAliases},
            .options = {kComment, kDryRun, kJsonChanged},
            .check = checkEntry,
            .run = add,
        },
        {
            .name = "set",
            .summary = "make NAME have exactly this entry: adds it, or changes the entry that "
                       "has NAME in ADDRESS's family (nothing changes when it already is so)",
            .arguments = {kAddress, kHostName, kAliases},
            .options = {kComment, kDryRun, kJsonChanged},
            .check = checkEntry,
            .run = set,
        },
        {
            .name = "remove",
            .summary = "remove the entries of these host names",
            .arguments = {kNames},
            .options = {kDryRun, kJsonChanged},
            .notes = kNotThereNote,
            .run = remove,
        },
        {
            .name = "disable",
            .summary = "switch the entries of these host names off (kept behind \"# \")",
            .arguments = {kNames},
            .options = {kDryRun, kJsonChanged},
            .notes = kNotThereNote,
            .run = disable,
        },
        {
            .name = "enable",
            .summary = "switch the entries of these host names on again",
            .arguments = {kNames},
            .options = {kDryRun, kJsonChanged},
            .notes = kNotThereNote,
            .run = enable,
        },
        {
            .name = "verify",
            .summary = "look the entries up in DNS and write what changed",
            .arguments = {{"NAME", &CliRequest::names, true,
                           "only these host names (default: every entry)"}},
            .options = {{"dry-run", &CliRequest::dryRun,
                         "print what a run would change and change nothing"},
                        kJsonLines},
            .run = verify,
        },
        {
            .name = "import",
            .summary = "add the host names of a bookmark file (FORMATs: hostkite import --help)",
            .arguments = {{"FORMAT", &CliRequest::format},
                          {"FILE", &CliRequest::file, true,
                           "the bookmark file; a browser's FORMAT may leave it out"}},
            .options = {{"profile", &CliRequest::profile,
                         "without FILE: read the browser's profile of this name", "NAME"},
                        {"dry-run", &CliRequest::dryRun,
                         "print what would be added and change nothing"},
                        kJsonLines},
            .notes = formatsNote(),
            .check = checkImport,
            .run = import,
        },
        {
            .name = "restore",
            .summary = "put the backup hosts.hkbak back as the HOSTS file (run it again to "
                       "undo it)",
            .options = {kDryRun, kJsonChanged},
            .notes =
                "The backup holds the file as Hostkite found it before its first write of an\n"
                "earlier run. Putting it back is a write like any other: the file as it is now\n"
                "becomes the backup, so a second restore takes the first one back.\n",
            .run = restore,
        },
    };
    return commands;
}
