#include "hosts/apppaths.h"

#include <cstdlib>

AppPaths AppPaths::fromEnvironment() {
    AppPaths paths;
    if (const char* etc = std::getenv("ETC"))
        paths.etcDir = std::filesystem::path(etc);
    if (const char* first = std::getenv("USE_HOSTS_FIRST"))
        paths.useHostsFirst = first;
    std::error_code ec;
    paths.workDir = std::filesystem::current_path(ec);
    if (ec)
        paths.workDir = ".";
    return paths;
}
