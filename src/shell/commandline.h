#pragma once

#include <functional>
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
