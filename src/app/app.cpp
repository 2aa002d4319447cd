/*
 * Passes paths and resolver to the session base, keeping the rest.
 */
#include "app/app.h"

App::App(AppPaths p, CommandLine c, const Resolver& resolver, Prompter& prompter)
    : HostsSession(std::move(p), resolver)
    , commandLine(std::move(c))
    , prompter(prompter) {}
