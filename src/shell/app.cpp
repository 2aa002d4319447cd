/*
 * Builds the program's shared objects from one another, so paths must be declared before setAside
 * and hostsFile.
 */
#include "shell/app.h"

App::App(AppPaths p, CommandLine c, const Resolver& resolver, const Resolver* dnsResolver,
         Prompter& prompter)
    : paths(std::move(p))
    , commandLine(std::move(c))
    , setAside(paths.hostsDir())
    , hostsFile(paths.etcDir, setAside)
    , lookup{setAside, ignores, resolver, dnsResolver}
    , prompter(prompter) {}
