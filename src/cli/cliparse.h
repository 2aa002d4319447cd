#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// A command of the command line for scripts, "hostkite [--etc DIR] COMMAND ...": its word,
// arguments, options, help and run (cli/clicommand.h).
struct CliCommand;

// One command as given, checked for its form (not yet against the HOSTS file).
struct CliRequest {
    const CliCommand* command = nullptr; // one of cliCommands()
    std::filesystem::path etcDir;        // --etc, else $ETC, else /etc
    std::vector<std::string> names; // remove, disable, enable, verify: the host names; add: aliases
    std::string address;            // add, set
    std::string hostName;           // add, set
    std::optional<std::string> comment; // add, set: --comment
    std::string format;                 // import: the source's short name
    std::filesystem::path file;         // import; empty: a browser's profile is read
    std::optional<std::string> profile; // import: --profile, a browser's profile by its name
    bool dryRun = false;
    bool json = false;
};

// A command line that ends without running a command: help, or a usage error. What to print
// (whole lines) and the exit status.
struct CliExit {
    int status = 0;
    std::string standardOutput;
    std::string standardError;
};

struct CliParse {
    std::optional<CliRequest> request; // set when there is a command to run
    CliExit exit;                      // otherwise
};

// True when argument 1 names a command or is the global --etc option: the command line is
// then this one, and no window starts. Every other first argument (the slash options, --help,
// none at all) keeps its old meaning.
bool isCliCommandLine(const std::vector<std::string>& args);

// args[0] is the program. `etcFromEnvironment` is $ETC (nothing when unset).
CliParse parseCliCommandLine(const std::vector<std::string>& args,
                             const std::optional<std::string>& etcFromEnvironment);

// The lines of "hostkite --help" that name the commands.
std::string cliCommandsSummary();
