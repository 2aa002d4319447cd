#include "app/app.h"

App::App(AppPaths p, CommandLine c, const Resolver& resolver, Prompter& prompter)
    : paths(std::move(p))
    , commandLine(std::move(c))
    , hostsFile(paths.etcDir)
    , lookup{ignores, resolver}
    , prompter(prompter) {}
