#pragma once

#include "cli/cliparse.h"
#include "import/browserprofiles.h"
#include "session/hostssession.h"

#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

class Resolver;

// What a command works with besides its arguments.
struct CliEnvironment {
    std::filesystem::path workDir; // where hostkite.dat is, as for the window
    const Resolver& resolver;      // the name service without the HOSTS file
    std::ostream& out;
    std::ostream& err; // one line per error, "hostkite: ..."
    std::time_t now = 0;
    // Where import finds a browser's profiles when it is given no file.
    BrowserHome browsers = {};
};

// Runs one command on the HOSTS file of request.etcDir with the session the window uses
// (HostsSession: the data file's mirrors and ignore list, the writer with its backup).
// Returns the exit status: 0 done (also when there was nothing to change), 1 something failed
// (a name not in the file, a file that could not be read or written).
int runCliCommand(const CliRequest& request, const CliEnvironment& env);

// One command's run: what it was asked, where it runs, the session it read, and the steps the
// commands share. A command's run function (cli/clicommands.cpp) is handed one.
class CommandRun {
public:
    CommandRun(const CliRequest& request, const CliEnvironment& env);
    ~CommandRun();

    const CliRequest& request() const { return m_request; }
    const CliEnvironment& env() const { return m_env; }
    HostsSession& session() { return *m_session; }
    // The entries the last load() read.
    const std::vector<HostEntry*>& entriesRead() const { return m_read; }
    // The HOSTS file was written.
    bool wrote() const { return m_wrote; }

    // One line on stderr: "hostkite: " and `line`.
    void error(const std::string& line);
    // "COMMAND: NAME is not in FILE"
    std::string notInFile(const std::string& name) const;
    std::string hostsPath() const;

    // Reads the data file's lists and the HOSTS file into a new session, changing no file;
    // `forWriting` holds the HOSTS file's lock from then until the command ends. False (with the
    // reason on stderr) when the file cannot be read.
    bool load(bool forWriting = false);
    // The end of add, set, remove, enable and disable: `plan` decides the change on the
    // session's table (`status` is the exit status it found so far); the change is made and
    // written, or, in a dry run, only shown.
    int change(const std::function<ChangeSet(int& status)>& plan);
    // Makes and writes changes planned on what load() read. Returns the exit status.
    int commit(const ChangeSet& changes);
    // Tidies the left-overs of an interrupted write before a write, as the window's start does.
    void tidy();
    // Writes the session's table as the HOSTS file, backing the file up first.
    HostsWriteResult writeHosts();
    // The exit status of a write, its errors on stderr.
    int written(const HostsWriteResult& result);
    // Changes that were planned on the file as it was read but found, at the write, an entry
    // another program had changed or removed meanwhile: that program's change stays.
    void reportPassedOver(const ChangeSet& passedOver);

private:
    std::unique_ptr<HostsSession> newSession() const;
    void show(const ChangeSet& changes);

    const CliRequest& m_request;
    const CliEnvironment& m_env;
    // A load finished a write that was cut short: the backup on disk is the one to keep.
    bool m_finishedWrite = false;
    std::unique_ptr<HostsSession> m_session;
    // The session of the first load() once a second one replaced it: a run may have used it.
    std::unique_ptr<HostsSession> m_looked;
    std::vector<HostEntry*> m_read;
    bool m_wrote = false;
    // The lock of m_session's HOSTS file, for a command that writes; released before the
    // session goes.
    HostsFile::LockHold m_hold;
};
