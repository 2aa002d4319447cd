#include "hosts/apppaths.h"

#include <algorithm>
#include <cstdlib>
#include <sys/stat.h>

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
    paths.workDir = workingDirectory();
    return paths;
}

std::filesystem::path AppPaths::workingDirectory() {
    // The program's files are opened along this path, every link on the way checked each time:
    // a link that another user owns is seen and refused (a ~/.config/hostkite made a link into
    // /etc, under sudo -E), where the kernel's own path of the directory would hide it.
    // hostkite-launch names the directory it meant to enter; what it did enter may have been
    // swapped meanwhile, so that name counts, not the directory.
    if (const char* launched = std::getenv("HOSTKITE_DIR"); launched && launched[0] == '/')
        return launched;
    // Otherwise the directory as the shell reached it, when $PWD still names it.
    if (const char* pwd = std::getenv("PWD"); pwd && pwd[0] == '/') {
        const std::filesystem::path logical(pwd);
        const bool plain = std::none_of(logical.begin(), logical.end(), [](const auto& part) {
            return part == "." || part == "..";
        });
        struct stat there {};
        struct stat here {};
        if (plain && ::stat(pwd, &there) == 0 && ::stat(".", &here) == 0 &&
            there.st_dev == here.st_dev && there.st_ino == here.st_ino)
            return logical;
    }
    std::error_code ec;
    auto physical = std::filesystem::current_path(ec);
    return ec ? std::filesystem::path(".") : physical;
}
