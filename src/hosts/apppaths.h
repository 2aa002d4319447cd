#pragma once

#include <filesystem>
#include <optional>
#include <string>

// Where the program's files are, and the rest of its environment, read from the environment and the
// current directory once at start; tests build one that points into a temporary directory.
struct AppPaths {
    std::optional<std::filesystem::path> etcDir; // $ETC, the HOSTS file's directory
    std::filesystem::path workDir;               // hostkite.dat and hostkite.ini live here
    std::string useHostsFirst;                   // $USE_HOSTS_FIRST; empty when unset
    // Where the browsers keep their profiles: $HOME, and $XDG_CONFIG_HOME (else ~/.config).
    // Empty when unknown, and then no profile is looked for.
    std::filesystem::path homeDir;
    std::filesystem::path configHome;

    static AppPaths fromEnvironment();
    // Where the program's files are: $HOSTKITE_DIR, which hostkite-launch sets to the
    // directory it starts the program in; else the current directory, as $PWD names it when
    // it names it, or by the kernel's path of it.
    static std::filesystem::path workingDirectory();

    std::filesystem::path dataFile() const { return workDir / "hostkite.dat"; }
    std::filesystem::path settingsFile() const { return workDir / "hostkite.ini"; }
};
