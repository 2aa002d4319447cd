#pragma once

#include "cli/cliparse.h"

#include <ctime>
#include <filesystem>
#include <ostream>

class Resolver;

// What a command works with besides its arguments.
struct CliEnvironment {
    std::filesystem::path workDir; // where hostkite.dat is, as for the window
    const Resolver& resolver;      // the name service without the HOSTS file
    std::ostream& out;
    std::ostream& err; // one line per error, "hostkite: ..."
    std::time_t now = 0;
};

// Runs one command on the HOSTS file of request.etcDir with the session the window uses
// (HostsSession: the data file's mirrors and ignore list, the writer with its backup).
// Returns the exit status: 0 done (also when there was nothing to change), 1 something failed
// (a name not in the file, a file that could not be read or written).
int runCliCommand(const CliRequest& request, const CliEnvironment& env);
