#include "cli/clirun.h"

#include "cli/clicommand.h"
#include "cli/clioutput.h"
#include "hosts/filewrite.h"

#include <system_error>

CommandRun::CommandRun(const CliRequest& request, const CliEnvironment& env)
    : m_request(request)
    , m_env(env) {}

CommandRun::~CommandRun() = default;

void CommandRun::error(const std::string& line) {
    m_env.err << "hostkite: " << line << '\n';
}

std::string CommandRun::notInFile(const std::string& name) const {
    return m_request.command->name + std::string(": ") + name + " is not in " + hostsPath();
}

std::string CommandRun::hostsPath() const {
    return m_session->hostsFile.path()->string();
}

// Changes no file: not even the backup, which must keep the file as it was before the last
// change that was written, however often a script repeats a command that finds nothing to do.
//
// The lock of `forWriting` is taken first, so that no other Hostkite process writes between this
// read and this command's write: two commands started together run one after the other, and
// both changes are kept.
bool CommandRun::load(bool forWriting) {
    m_hold.release();
    if (m_session)
        m_looked = std::move(m_session);
    m_session = newSession();
    HostsSession& s = *m_session;
    if (forWriting) {
        m_hold = s.hostsFile.holdLock();
        if (!m_hold.ok()) {
            error(m_hold.result().message);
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
    Result why;
    m_read = s.hostsFile.readHostsFile(s.table, nullptr, false, &why);
    std::error_code ec;
    if (why.ok && !std::filesystem::exists(*s.hostsFile.path(), ec))
        readTargetFile(*s.hostsFile.path(), &why);
    if (!why.ok) {
        error(why.message);
        return false;
    }
    return true;
}

void CommandRun::tidy() {
    m_session->tidy(m_env.now);
    if (!m_session->startupNotice.empty())
        error(m_session->startupNotice);
}

// The backup is taken from the file as it is before it is replaced.
int CommandRun::commit(const ChangeSet& changes) {
    tidy();
    m_session->apply(changes);
    const auto outcome = m_session->writeChanges(changes);
    reportPassedOver(outcome.passedOver);
    m_wrote = outcome.write.hosts.ok;
    return written(outcome.write);
}

HostsWriteResult CommandRun::writeHosts() {
    HostsWriteResult result = m_session->writeHosts();
    m_wrote = result.hosts.ok;
    return result;
}

std::unique_ptr<HostsSession> CommandRun::newSession() const {
    AppPaths paths;
    paths.etcDir = m_request.etcDir;
    paths.workDir = m_env.workDir;
    return std::make_unique<HostsSession>(std::move(paths), m_env.resolver);
}

int CommandRun::written(const HostsWriteResult& result) {
    int status = 0;
    if (!result.hosts.ok) {
        error(result.hosts.message);
        status = 1;
    }
    // The file itself was written: the message says that only a copy of it failed.
    for (const Result& mirror : result.mirrorErrors) {
        error("a mirror could not be updated: " + mirror.message);
        status = 1;
    }
    return status;
}

void CommandRun::reportPassedOver(const ChangeSet& passedOver) {
    if (!passedOver.empty())
        error(m_request.command->name + std::string(": ") + std::to_string(passedOver.size()) +
              " change(s) passed over: another program changed their entries meanwhile");
}

int CommandRun::change(const std::function<ChangeSet(int& status)>& plan) {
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

void CommandRun::show(const ChangeSet& changes) {
    if (m_request.json)
        m_env.out << changesJson(changes, hostsPath(), m_request.dryRun);
    else if (m_request.dryRun)
        m_env.out << changesText(changes);
}

int runCliCommand(const CliRequest& request, const CliEnvironment& env) {
    CommandRun run(request, env);
    return request.command->run(run);
}
