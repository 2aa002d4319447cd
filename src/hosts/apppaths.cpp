#include "hosts/apppaths.h"

#include <cstdlib>

AppPaths AppPaths::fromEnvironment() {
    AppPaths paths;
    if (const char* etc = std::getenv("ETC"))
        paths.etcDir = std::filesystem::path(etc);
    std::error_code ec;
    paths.workDir = std::filesystem::current_path(ec);
    if (ec)
        paths.workDir = ".";
    return paths;
}
