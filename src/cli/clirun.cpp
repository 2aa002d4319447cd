#include "cli/clirun.h"

#include "cli/clioutput.h"
#include "cli/hostssession.h"
#include "cli/importformats.h"
#include "hosts/address.h"
#include "hosts/datafile.h"
#include "hosts/filewrite.h"
#include "import/importsources.h"
#include "verify/runui.h"
#include "verify/verifyrun.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cstring>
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

// Two spellings of one address ("192.0.2.1" and "192.000.002.001", or two forms of an IPv6
// address) are the same address.
bool sameAddress(const std::string& a, const std::string& b) {
    if (a == b)
        return true;
    const auto a4 = parseDottedAddress(a);
    const auto b4 = parseDottedAddress(b);
    if (a4 || b4)
        return a4 && b4 && *a4 == *b4;
    in6_addr a6{}, b6{};
    return ::inet_pton(AF_INET6, a.c_str(), &a6) == 1 &&
           ::inet_pton(AF_INET6, b.c_str(), &b6) == 1 && std::memcmp(&a6, &b6, sizeof a6) == 0;
}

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
        }
        return 2;
    }

private:
    void error(const std::string& line) { m_env.err << "hostkite: " << line << '\n'; }

    // Reads the data file's lists and the HOSTS file, changing no file: not even the backup,
    // which must keep the file as it was before the last change that was written, however
    // often a script repeats a command that finds nothing to do.
    bool load() {
        m_session = newSession();
        HostsSession& s = *m_session;
        if (!unsafeToUse(s.paths.dataFile()))
            readDataFile(s.paths.dataFile(), s.mirrors, s.ignores);
        std::string why;
        auto text = readWholeFile(*s.hostsFile.path(), &why);
        if (!text) {
            error(why);
            return false;
        }
        m_read = HostsFile::parseInto(s.table, std::move(*text), nullptr);
        return true;
    }

    // Loads afresh, as the window starts, for a command that is going to write: left-overs of
    // an interrupted write tidied, the backup taken from the text read. The entries are those
    // of load() unless the file changed in between: false then, and nothing is written.
    bool loadForWriting() {
        std::vector<std::string> before;
        for (const HostEntry* entry : m_read)
            before.push_back(entry->hostName());
        m_looked = std::move(m_session);
        m_session = newSession();
        HostsSession& s = *m_session;
        s.open(m_env.now);
        if (!s.startupNotice.empty())
            error(s.startupNotice);
        // The reader takes an unreadable file for an empty one; writing that back would empty
        // the HOSTS file.
        std::string why;
        if (!readWholeFile(*s.hostsFile.path(), &why)) {
            error(why);
            return false;
        }
        m_read = s.readHosts();
        bool same = m_read.size() == before.size();
        for (std::size_t i = 0; same && i < before.size(); ++i)
            same = m_read[i]->hostName() == before[i];
        if (!same)
            error(s.hostsFile.path()->string() + " changed while it was being read; try again");
        return same;
    }

    std::unique_ptr<HostsSession> newSession() const {
        AppPaths paths;
        paths.etcDir = m_request.etcDir;
        paths.workDir = m_env.workDir;
        return std::make_unique<HostsSession>(std::move(paths), m_env.resolver);
    }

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

    std::vector<HostEntry*> entriesNamed(const std::string& name) const {
        std::vector<HostEntry*> found;
        for (const auto& entry : m_session->table) {
            if (!entry->removed() && sameHostName(entry->hostName(), name))
                found.push_back(entry.get());
        }
        return found;
    }

    std::string notInFile(const std::string& name) const {
        return commandWord() + ": " + name + " is not in " + m_session->hostsFile.path()->string();
    }

    std::string commandWord() const {
        switch (m_request.command) {
        case CliCommand::List:
            return "list";
        case CliCommand::Add:
            return "add";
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
        }
        return {};
    }

    int list() {
        if (!load())
            return 1;
        const std::string path = m_session->hostsFile.path()->string();
        m_env.out << (m_request.json ? listJson(m_session->table, path)
                                     : listText(m_session->table));
        return 0;
    }

    int add() {
        if (!load())
            return 1;
        for (HostEntry* entry : entriesNamed(m_request.hostName)) {
            // A switched-off entry is no entry of the host, as for the window's Add.
            if (entry->disabled())
                continue;
            // Idempotent: a second run of the same add, from a script, changes nothing.
            if (sameAddress(entry->address(), m_request.address))
                return 0;
            error("add: " + m_request.hostName + " is already in " +
                  m_session->hostsFile.path()->string() + " with the address " + entry->address() +
                  "; remove it first");
            return 1;
        }
        if (!loadForWriting())
            return 1;
        // "# TEXT", as an entry typed in the window's dialog is written.
        const std::string comments = m_request.comment.empty() ? "" : " " + m_request.comment;
        // After the file's last line: ahead of "127.0.0.1 localhost" a new entry would take
        // over the reverse lookup of its address, and the file's diff is one added line.
        m_session->table.append(std::make_unique<HostEntry>(m_request.hostName, m_request.address,
                                                            comments, m_request.names));
        return written(m_session->writeHosts());
    }

    int remove() {
        return changeNamed([](const HostEntry&) { return true; },
                           [](HostEntry& entry) { entry.setRemoved(true); });
    }

    // Idempotent like add: entries already as asked change nothing.
    int switchEntries(bool on) {
        return changeNamed([on](const HostEntry& entry) { return entry.disabled() == on; },
                           [on](HostEntry& entry) { entry.setDisabled(!on); });
    }

    // What remove, enable and disable share: `change` is made to every entry of each name
    // given. An unknown name is an error that leaves the other names to be changed; a name
    // whose entries `needed` finds nothing to change in is left alone, and when no name is
    // left no file is written, not even the backup.
    int changeNamed(const std::function<bool(const HostEntry&)>& needed,
                    const std::function<void(HostEntry&)>& change) {
        if (!load())
            return 1;
        int status = 0;
        std::vector<std::string> toChange;
        for (const auto& name : m_request.names) {
            const auto entries = entriesNamed(name);
            if (entries.empty()) {
                error(notInFile(name));
                status = 1;
            } else if (std::any_of(entries.begin(), entries.end(),
                                   [&](const HostEntry* e) { return needed(*e); })) {
                toChange.push_back(name);
            }
        }
        if (toChange.empty())
            return status;
        if (!loadForWriting())
            return 1;
        for (const auto& name : toChange) {
            for (HostEntry* entry : entriesNamed(name))
                change(*entry);
        }
        return written(m_session->writeHosts()) != 0 ? 1 : status;
    }

    // The run works on what load() read and writes nothing itself: only when an address
    // changed is the file loaded for writing and the new addresses written, so that a run that
    // finds everything as it was leaves every file alone.
    int verify() {
        if (!load())
            return 1;
        int status = 0;
        std::vector<HostEntry*> chosen;
        std::unordered_set<HostEntry*> seen;
        for (const auto& name : m_request.names) {
            auto entries = entriesNamed(name);
            if (entries.empty()) {
                error(notInFile(name));
                status = 1;
                continue;
            }
            // Switched-off entries are never verified.
            std::erase_if(entries, [](const HostEntry* e) { return e->disabled(); });
            if (entries.empty()) {
                error(commandWord() + ": " + name + " is switched off");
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
        std::erase_if(verified, [](const HostEntry* e) { return e->disabled(); });
        for (HostEntry* entry : verified)
            outcomes.push_back({entry->hostName(), entry->address(), {}, VerifyResult::Unchanged});
        std::vector<std::string> before;
        for (const HostEntry* entry : m_read)
            before.push_back(entry->address());
        // Only the entries asked about: another entry's address stays as the file has it.
        m_session->lookUpNamedAddresses(verified);
        CliRunUi ui;
        const RunContext context{m_session->table, m_session->lookup, ui};
        if (m_request.names.empty())
            verifyRun(VerifyMode::All, context);
        else
            verifySelectedRun(chosen, context);
        for (std::size_t i = 0; i < verified.size(); ++i) {
            VerifyOutcome& outcome = outcomes[i];
            outcome.newAddress = verified[i]->address();
            if (verified[i]->state() == HostState::InvalidHost ||
                verified[i]->state() == HostState::InvalidAddress)
                outcome.result = VerifyResult::Invalid;
            else if (outcome.newAddress != outcome.oldAddress)
                outcome.result = VerifyResult::Changed;
        }
        std::vector<std::string> after;
        for (const HostEntry* entry : m_read)
            after.push_back(entry->address());

        std::optional<HostsWriteResult> result;
        if (!m_request.dryRun && after != before) {
            if (!loadForWriting())
                return 1;
            for (std::size_t i = 0; i < m_read.size(); ++i) {
                if (after[i] != before[i])
                    m_read[i]->setAddress(after[i]);
            }
            result = m_session->writeHosts();
        }
        const bool wroteFile = result && result->hosts.ok;
        m_env.out << (m_request.json ? verifyJson(outcomes, m_session->hostsFile.path()->string(),
                                                  m_request.dryRun, wroteFile)
                                     : verifyText(outcomes));
        if (result && written(*result) != 0)
            status = 1;
        return status;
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
        std::unordered_set<std::string> present;
        for (const auto& entry : m_session->table) {
            if (!entry->removed())
                present.insert(foldHostName(entry->hostName()));
        }
        std::vector<ImportOutcome> outcomes;
        std::vector<const ImportedSite*> toAdd;
        for (const auto& site : sites) {
            const bool added = present.insert(foldHostName(site.hostName)).second;
            outcomes.push_back({site.hostName, site.address, added});
            if (added)
                toAdd.push_back(&site);
        }
        if (m_request.dryRun || toAdd.empty()) {
            m_env.out << importText(outcomes);
            return 0;
        }
        if (!loadForWriting())
            return 1;
        std::vector<HostEntry*> added;
        for (const ImportedSite* site : toAdd) {
            auto entry = std::make_unique<HostEntry>(site->hostName, site->address, site->comments,
                                                     site->aliases);
            entry->setStatusText(StatusText::unresolved);
            entry->setState(HostState::Unresolved);
            added.push_back(m_session->table.append(std::move(entry)));
        }
        CliRunUi ui(m_session.get());
        verifyRun(VerifyMode::UnresolvedOnly, RunContext{m_session->table, m_session->lookup, ui});
        // The addresses the run found, for the lines that tell what was added.
        std::size_t next = 0;
        for (auto& outcome : outcomes) {
            if (!outcome.added)
                continue;
            const HostEntry* entry = added[next++];
            outcome.address = entry->state() == HostState::Ok ? entry->address() : "invalid";
        }
        m_env.out << importText(outcomes);
        return ui.result ? written(*ui.result) : 1;
    }

    const CliRequest& m_request;
    const CliEnvironment& m_env;
    std::unique_ptr<HostsSession> m_session;
    // The session of load() once loadForWriting() replaced it: a run may have used it.
    std::unique_ptr<HostsSession> m_looked;
    std::vector<HostEntry*> m_read;
};

} // namespace

int runCliCommand(const CliRequest& request, const CliEnvironment& env) {
    return Command(request, env).run();
}
