#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

// The process-wide flags the command line sets once at start.
struct CommandLine {
    bool batchMode = false;
    std::string soundFile;
    bool soundEnabled = false; // soundFile names an existing file
};

// args[0] is the program. "/batch" must be argument 1 exactly; only then is argument 2
// compared with "/wav" on its first four characters, and argument 3 taken as the sound file.
// Nothing else is read, and nothing is an error.
CommandLine parseCommandLine(const std::vector<std::string>& args,
                             const std::function<bool(const std::string&)>& fileExists);

// An end of the program before it starts: what to print on each stream (whole lines) and the
// exit status.
struct EarlyExit {
    int status = 0;
    std::string standardOutput;
    std::string standardError;
};

// Decided before anything is read or written. "--help" or "-h" as argument 1 gives the usage,
// "--version" gives "hostkite" and the version; both end with status 0, display or not.
// Otherwise a start without a window system to show the window on (`windowSystem` false) ends
// with a one-line reason and status 2, unless it is a batch run, which needs no window.
// Nothing when the program is to start.
std::optional<EarlyExit> earlyExit(const std::vector<std::string>& args, bool windowSystem);
