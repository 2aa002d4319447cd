#pragma once

#include "services/browser.h"
#include "services/settings.h"
#include "session/hostssession.h"

#include <functional>

class Prompter;
class Resolver;

// The window's process-wide objects: the session's files and table, and the services the
// window and its dialogs are handed. They are created once at start and never destroyed:
// verification threads are never joined and may still use them while the process ends.
struct App : HostsSession {
    // `resolver` asks the name service without the HOSTS file (DnsResolver in the program).
    App(AppPaths paths, const Resolver& resolver, Prompter& prompter);

    Settings settings;
    bool settingsLoaded = false;
    Prompter& prompter;
    // The short beep of a busy lock; safe to call from any thread.
    std::function<void()> beep = [] {};
    // Opens help and the home page while no browser is set: the desktop's default browser in
    // the program. Until it is set, the user is asked for a browser instead.
    UrlOpener openUrl = [](const QUrl&) { return false; };
    // Set when a write of the HOSTS file failed.
    bool hostsWriteFailed = false;
    std::string lastWriteError;
};
