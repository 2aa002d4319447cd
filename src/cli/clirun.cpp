#include "cli/clirun.h"

#include "cli/clioutput.h"
#include "cli/importformats.h"
#include "hosts/address.h"
#include "hosts/datafile.h"
#include "hosts/filewrite.h"
#include "hosts/hosttable.h"
#include "import/importsources.h"
#include "session/hostssession.h"
#include "verify/runreport.h"
#include "verify/runui.h"
#include "verify/verifyrun.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <unordered_set>

namespace fs = std::filesystem;

namespace {

// A verification run without a window: nothing to show, and the write it asks for, if any,
// happens at once on its own thread.
class CliRunUi final : public SilentRunUi {
public:
    // `session`: where the run's write goes; null for a run that writes nothing. The session
    // is this command's own: nobody else can hold its runLock, so there is never a beep.
    explicit CliRunUi(HostsSession* session = nullptr)
        : m_session(session) {}

    void postSaveHosts() override {
        if (m_session)
            result = m_session->writeHosts();
    }

    std::optional<HostsWriteResult> result;

private:
    HostsSession* m_session;
};

class Command {
public:
    Command(const CliRequest& request, const CliEnvironment& env)
        : m_request(request)
        , m_env(env) {}

    int run() {
        switch (m_request.command) {
        case CliCommand::List:
            return list();
        case CliCommand::Add:
            return add();
        case CliCommand::Set:
            return set();
        case CliCommand::Remove:
            return remove();
        case CliCommand::Disable:
            return switchEntries(false);
        case CliCommand::Enable:
            return switchEntries(true);
        case CliCommand::Verify:
            return verify();
        case CliCommand::Import:
            return import();
        case CliCommand::Restore:
            return restore();
        }
        return 2;
    }

private:
    void error(const std::string& line) { m_env.err << "hostkite: " << line << '\n'; }

    // Reads the data file's lists and the HOSTS file, changing no file: not even the backup,
    // which must keep the file as it was before the last change that was written, however
    // often a script repeats a command that finds nothing to do.
    //
    // `forWriting` takes the HOSTS file's lock first and holds it until the command ends, so
    // that no other Hostkite process writes between this read and this command's write: two
    // commands started together run one after the other, and both changes are kept.
    bool load(bool forWriting = false) {
        m_hold.release();
        if (m_session)
            m_looked = std::move(m_session);
        m_session = newSession();
        HostsSession& s = *m_session;
        if (forWriting) {
            m_hold = s.hostsFile.holdLock();
            if (!m_hold.ok()) {
                error(m_hold.result().error);
                return false;
            }
        }
        s.readLists();
        // A write cut short is finished before anything is read, also by a command that only
        // looks: the file may be incomplete until then.
        if (const std::string said = s.finishInterruptedWrite(); !said.empty())
            error(said);
        if (s.interruptedWrite.found && s.interruptedWrite.result.ok)
            m_finishedWrite = true;
        else if (m_finishedWrite)
            s.hostsFile.keepBackupOnDisk(); // as an earlier load of this command found it
        std::string why;
        m_read = s.hostsFile.readHostsFile(s.table, nullptr, false, &why);
        std::error_code ec;
        if (why.empty() && !std::filesystem::exists(*s.hostsFile.path(), ec))
            readTargetFile(*s.hostsFile.path(), &why);
        if (!why.empty()) {
            error(why);
            return false;
        }
        return true;
    }

    // Makes and writes changes planned on what load() read: left-overs of an interrupted write
    // are tidied first, as the window's start does, and the backup is taken from the file as
    // it is before it is replaced.
    int commit(const ChangeSet& changes) {
        m_session->tidy(m_env.now);
        if (!m_session->startupNotice.empty())
            error(m_session->startupNotice);
        m_session->apply(changes);
        const auto outcome = m_session->writeChanges(changes);
        reportPassedOver(outcome.passedOver);
        m_wrote = outcome.write.hosts.ok;
        return written(outcome.write);
    }

    std::unique_ptr<HostsSession> newSession() const {
        AppPaths paths;
        paths.etcDir = m_request.etcDir;
        paths.workDir = m_env.workDir;
        return std::make_unique<HostsSession>(std::move(paths), m_env.resolver);
    }

    std::string hostsPath() const { return m_session->hostsFile.path()->string(); }

    int written(const HostsWriteResult& result) {
        int status = 0;
        if (!result.hosts.ok) {
            error(result.hosts.error);
            status = 1;
        }
        for (const auto& mirror : result.mirrorErrors) {
            error(mirror);
            status = 1;
        }
        return status;
    }

    // Changes that were planned on the file as it was read but found, at the write, an entry
    // another program had changed or removed meanwhile: that program's change stays.
    void reportPassedOver(const ChangeSet& passedOver) {
        if (!passedOver.empty())
            error(commandWord() + ": " + std::to_string(passedOver.size()) +
                  " change(s) passed over: another program changed their entries meanwhile");
    }

    // The end of add, set, remove, enable and disable: `plan` decides the change on the session's
    // table (`status` is the exit status it found so far); the change is made and written, or,
    // in a dry run, only shown.
    int change(const std::function<ChangeSet(int& status)>& plan) {
        int status = 0;
        if (!load(!m_request.dryRun))
            return 1;
        const ChangeSet changes = plan(status);
        if (status != 0 && changes.empty())
            return status;
        if (m_request.dryRun || changes.empty()) {
            show(changes);
            return status;
        }
        const int writeStatus = commit(changes);
        show(changes);
        return writeStatus != 0 ? 1 : status;
    }

    void show(const ChangeSet& changes) {
        if (m_request.json)
            m_env.out << changesJson(changes, hostsPath(), m_request.dryRun);
        else if (m_request.dryRun)
            m_env.out << changesText(changes);
    }

    std::string notInFile(const std::string& name) const {
        return commandWord() + ": " + name + " is not in " + hostsPath();
    }

    std::string commandWord() const {
        switch (m_request.command) {
        case CliCommand::List:
            return "list";
        case CliCommand::Add:
            return "add";
        case CliCommand::Set:
            return "set";
        case CliCommand::Remove:
            return "remove";
        case CliCommand::Disable:
            return "disable";
        case CliCommand::Enable:
            return "enable";
        case CliCommand::Verify:
            return "verify";
        case CliCommand::Import:
            return "import";
        case CliCommand::Restore:
            return "restore";
        }
        return {};
    }

    EntryFields requestedEntry() const {
        return {m_request.address, m_request.hostName, m_request.names,
                m_request.comment.value_or(std::string()), false};
    }

    int list() {
        if (!load())
            return 1;
        m_env.out << (m_request.json ? listJson(m_session->table, hostsPath())
                                     : listText(m_session->table));
        return 0;
    }

    int add() {
        return change([this](int& status) -> ChangeSet {
            // An IPv6 line beside an IPv4 one is how a name gets both addresses.
            const HostEntry* there =
                m_session->table.answeringEntry(m_request.hostName, m_request.address);
            if (there == nullptr)
                return m_session->addEntry(requestedEntry());
            // Idempotent: a second run of the same add, from a script, changes nothing, also
            // where the name has a second line with that address.
            const auto named = m_session->entriesNamed(m_request.hostName);
            const bool hasIt = std::any_of(named.begin(), named.end(), [&](const HostEntry* e) {
                return !e->disabled() && sameAddress(e->address(), m_request.address);
            });
            if (!hasIt) {
                error("add: " + m_request.hostName + " is already in " + hostsPath() +
                      " with the address " + there->address() +
                      "; remove it first, or use set to change it");
                status = 1;
            }
            return {};
        });
    }

    int set() {
        return change([this](int&) { return m_session->setHost(requestedEntry()); });
    }

    // A name is taken off its lines: a line that has other names keeps them.
    int remove() {
        return change([this](int&) {
            for (const auto& name : m_request.names) {
                if (m_session->entriesNamed(name).empty())
                    error(notInFile(name));
            }
            return m_session->removeNames(m_request.names);
        });
    }

    // Idempotent like add: entries already as asked change nothing. A line is switched as a
    // whole: its other names go with it, and the user is told which.
    int switchEntries(bool on) {
        return change([this, on](int&) {
            ChangeSet changes;
            for (const auto& name : m_request.names) {
                const auto entries = m_session->entriesNamed(name);
                if (entries.empty())
                    error(notInFile(name));
                for (const HostEntry* entry : entries) {
                    if (entry->state() == HostState::NotRead)
                        error(commandWord() + ": " + name +
                              " is on a line that the resolver "
                              "does not read (" +
                              entry->address() + "): it is left as it is");
                }
                for (auto& one : m_session->switchEntries(entries, on)) {
                    const auto others = otherNamesOf(*one.entry, name);
                    if (!others.empty())
                        error(commandWord() + ": " + name + " shares its line with " +
                              joinedNames(others) + "; they are switched " + (on ? "on" : "off") +
                              " with it");
                    changes.push_back(std::move(one));
                }
            }
            return changes;
        });
    }

    static std::string joinedNames(const std::vector<std::string>& names) {
        std::string text;
        for (const auto& name : names)
            text += (text.empty() ? "" : ", ") + name;
        return text;
    }

    // The run works on what load() read and holds no lock while it looks names up: only when an
    // address changed is the file loaded for writing, and the run's results are made there, on
    // the file as it is then, so that a run that finds everything as it was leaves every file
    // alone and a change another program made during the run is kept.
    int verify() {
        if (!load())
            return 1;
        int status = 0;
        std::vector<HostEntry*> chosen;
        std::unordered_set<HostEntry*> seen;
        for (const auto& name : m_request.names) {
            auto entries = m_session->entriesNamed(name);
            if (entries.empty()) {
                error(notInFile(name));
                status = 1;
                continue;
            }
            // Switched-off entries are never verified, nor lines the resolver does not read
            // (but for one whose address is a name, which the run looks up).
            const bool anyOn = std::any_of(entries.begin(), entries.end(),
                                           [](const HostEntry* e) { return !e->disabled(); });
            for (const HostEntry* entry : entries) {
                if (entry->state() == HostState::NotRead && !addressIsAName(entry->address()))
                    error(commandWord() + ": " + name +
                          " is on a line that the resolver does "
                          "not read (" +
                          entry->address() + "): " + whyResolverRefuses(entry->address()));
            }
            std::erase_if(entries, [](const HostEntry* e) {
                return e->disabled() ||
                       (e->state() == HostState::NotRead && !addressIsAName(e->address()));
            });
            if (entries.empty()) {
                error(commandWord() + ": " + name +
                      (anyOn ? " is on no line that can be verified" : " is switched off"));
                status = 1;
            }
            for (HostEntry* entry : entries) {
                if (seen.insert(entry).second)
                    chosen.push_back(entry);
            }
        }
        if (!m_request.names.empty() && chosen.empty())
            return status;

        // What the file says before anything is looked up: an address that is a name counts
        // as changed when the run gives it a number.
        std::vector<VerifyOutcome> outcomes;
        std::vector<HostEntry*> verified = m_request.names.empty() ? m_read : chosen;
        std::erase_if(verified, [](const HostEntry* e) {
            return e->disabled() ||
                   (e->state() == HostState::NotRead && !addressIsAName(e->address()));
        });
        for (HostEntry* entry : verified)
            outcomes.push_back({entry->hostName(), entry->address(), {}, VerifyResult::Unchanged});
        EntryStates states(verified);
        states.take();
        // Only the entries asked about: another entry's address stays as the file has it.
        m_session->lookUpNamedAddresses(verified);
        CliRunUi ui;
        // The run tells which names got no answer in time: those entries keep their state.
        RunReporter reporter;
        std::unordered_set<const HostEntry*> unanswered;
        QObject::connect(&reporter, &RunReporter::entryResult, [&](const EntryResult& result) {
            if (result.outcome == LookupOutcome::NoAnswer)
                unanswered.insert(result.entry);
        });
        RunContext context{m_session->table, m_session->lookup, ui};
        context.reporter = &reporter;
        if (m_request.names.empty())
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
        if (!m_request.dryRun && !results.empty()) {
            if (!load(true))
                return 1;
            const ReplayOutcome replayed = m_session->replay(results);
            reportPassedOver(replayed.passedOver);
            // The changes are made already: commit() makes them again, which changes nothing.
            if (!replayed.applied.empty())
                writeStatus = commit(replayed.applied);
        }
        m_env.out << (m_request.json ? verifyJson(outcomes, hostsPath(), m_request.dryRun, m_wrote,
                                                  m_request.dryRun ? !results.empty() : m_wrote)
                                     : verifyText(outcomes));
        return writeStatus != 0 ? 1 : status;
    }

    int import() {
        const BookmarkFormat* format = importFormatNamed(m_request.format);
        std::vector<ImportedSite> sites;
        const ReadOutcome read = format == nullptr
                                     ? ReadOutcome::failed({})
                                     : readImportSource(*format, m_request.file, sites);
        if (!read.ok) {
            // The browsers' readers say why; most of their reasons name the file already.
            const std::string file = m_request.file.string();
            if (read.error.empty())
                error("import: cannot read " + file);
            else if (read.error.starts_with(file))
                error("import: " + read.error);
            else
                error("import: cannot read " + file + ": " + read.error);
            return 1;
        }
        if (!load())
            return 1;
        // As the import dialog adds them: a host already there, or earlier in the file, is
        // passed over; the new entries wait unresolved for the run that looks them up.
        std::vector<bool> added;
        const ChangeSet merged = m_session->mergeImported(sites, &added);
        std::vector<ImportOutcome> outcomes;
        for (std::size_t i = 0; i < sites.size(); ++i)
            outcomes.push_back({sites[i].hostName, sites[i].address, added[i]});
        auto showOutcomes = [&](bool changed) {
            m_env.out << (m_request.json
                              ? importJson(outcomes, hostsPath(), m_request.dryRun, changed)
                              : importText(outcomes));
        };
        if (m_request.dryRun || merged.empty()) {
            showOutcomes(!merged.empty());
            return 0;
        }
        // The lookups hold no lock: they are made on the table read above, and what they found
        // is added to the file as it is when it is written.
        m_session->apply(merged);
        CliRunUi ui;
        verifyRun(VerifyMode::UnresolvedOnly, RunContext{m_session->table, m_session->lookup, ui});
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
        if (!load(true))
            return 1;
        // A host that came into the file meanwhile is not added twice.
        const ChangeSet toWrite =
            m_session->replay(found, ReplayAdds::UnlessTheNameIsThere).applied;
        showOutcomes(!toWrite.empty());
        if (toWrite.empty())
            return 0;
        return commit(toWrite);
    }

    // Puts hosts.hkbak back as the file, through the lock, the comparison and the writer of
    // every change; that write backs up the file as it is first, so a second restore takes the
    // first back.
    int restore() {
        if (!load(!m_request.dryRun))
            return 1;
        std::string why;
        const auto compared = m_session->compareWithBackup(why);
        if (!compared) {
            error("restore: " + why);
            return 1;
        }
        const std::string backup = m_session->hostsFile.backupPath().string();
        auto show = [&](bool changed) {
            if (m_request.json)
                m_env.out << restoreJson(compared->lines, hostsPath(), backup, m_request.dryRun,
                                         changed);
            else if (m_request.dryRun)
                m_env.out << lineChangesText(compared->lines);
        };
        if (m_request.dryRun || compared->same()) {
            show(!compared->same());
            return 0;
        }
        m_session->tidy(m_env.now);
        if (!m_session->startupNotice.empty())
            error(m_session->startupNotice);
        m_session->table.setContent(m_session->contentOf(compared->backup));
        const HostsWriteResult result = m_session->writeHosts();
        m_wrote = result.hosts.ok;
        show(m_wrote);
        return written(result);
    }

    const CliRequest& m_request;
    const CliEnvironment& m_env;
    // A load finished a write that was cut short: the backup on disk is the one to keep.
    bool m_finishedWrite = false;
    std::unique_ptr<HostsSession> m_session;
    // The session of the first load() once a second one replaced it: a run may have used it.
    std::unique_ptr<HostsSession> m_looked;
    std::vector<HostEntry*> m_read;
    // The HOSTS file was written.
    bool m_wrote = false;
    // The lock of m_session's HOSTS file, for a command that writes; released before the
    // session goes.
    HostsFile::LockHold m_hold;
};

} // namespace

int runCliCommand(const CliRequest& request, const CliEnvironment& env) {
    return Command(request, env).run();
}
