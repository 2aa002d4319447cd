#pragma once

#include <filesystem>
#include <string>

// Older versions moved the HOSTS file to "hosts.HKB" while they asked the name service, and a
// crash could leave it there. This program never moves the live file; it only tidies up after
// such a crash, once at start.
struct SetAsideRecovery {
    enum class Outcome {
        Nothing,   // no "hosts.HKB"
        MovedBack, // "hosts" was missing: "hosts.HKB" became "hosts" again
        KeptAside, // "hosts" exists too: "hosts.HKB" was renamed to `keptAs`, never deleted
        Failed,    // a "hosts.HKB" is there but could not be moved
    };
    Outcome outcome = Outcome::Nothing;
    std::filesystem::path keptAs;
    // A sentence for the status line (or stderr in batch mode); empty for Nothing.
    std::string message;
};

// `directory` holds "hosts" and the left-over "hosts.HKB". `stamp` names the kept copy
// ("hosts.HKB.<stamp>"); the program passes the local date and time of the start.
SetAsideRecovery recoverSetAsideCopy(const std::filesystem::path& directory,
                                     const std::string& stamp);

// The local date and time as "YYYYmmdd-HHMMSS", for file names.
std::string fileTimeStamp();
