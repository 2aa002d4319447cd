#pragma once

#include "app/commandline.h"
#include "session/hostssession.h"
#include "services/browser.h"
#include "services/settings.h"

#include <functional>

class Prompter;
class Resolver;

// The window's process-wide objects: the session's files and table, and what the window adds
// to them. They are created once at start and never destroyed: verification threads are never
// joined and may still use them while the process ends.
struct App : HostsSession {
    // `resolver` asks the name service without the HOSTS file (DnsResolver in the program).
    App(AppPaths paths, CommandLine commandLine, const Resolver& resolver, Prompter& prompter);

    CommandLine commandLine;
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
