#include "hosts/apppaths.h"

#include <cstdlib>

AppPaths AppPaths::fromEnvironment() {
    AppPaths paths;
    if (const char* etc = std::getenv("ETC"))
        paths.etcDir = std::filesystem::path(etc);
    if (const char* first = std::getenv("USE_HOSTS_FIRST"))
        paths.useHostsFirst = first;
    if (const char* home = std::getenv("HOME"); home && *home)
        paths.homeDir = std::filesystem::path(home);
    // The base directory specification: a relative $XDG_CONFIG_HOME is to be ignored.
    if (const char* config = std::getenv("XDG_CONFIG_HOME");
        config && std::filesystem::path(config).is_absolute())
        paths.configHome = std::filesystem::path(config);
    else if (!paths.homeDir.empty())
        paths.configHome = paths.homeDir / ".config";
    std::error_code ec;
    paths.workDir = std::filesystem::current_path(ec);
    if (ec)
        paths.workDir = ".";
    return paths;
}
