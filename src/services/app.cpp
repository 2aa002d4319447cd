/*
 * Passes paths and resolver to the session; `prompter` is kept by reference and must outlive this
 * object.
 */
#include "services/app.h"

App::App(AppPaths p, const Resolver& resolver, Prompter& prompter)
    : HostsSession(std::move(p), resolver)
    , prompter(prompter) {}
