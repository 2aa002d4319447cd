#pragma once

#include "app/commandline.h"
#include "hosts/apppaths.h"
#include "hosts/hostsfile.h"
#include "hosts/hosttable.h"
#include "hosts/lists.h"
#include "services/settings.h"
#include "verify/verifyentry.h"

#include <functional>

class Prompter;
class Resolver;

// The program's process-wide objects. They are created once at start and never destroyed:
// verification threads are never joined and may still use them while the process ends.
struct App {
    // `resolver` asks the name service without the HOSTS file (DnsResolver in the program).
    App(AppPaths paths, CommandLine commandLine, const Resolver& resolver, Prompter& prompter);
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    AppPaths paths;
    CommandLine commandLine;
    Settings settings;
    bool settingsLoaded = false;
    MirrorList mirrors;
    IgnoreList ignores;
    HostTable table;
    HostsFile hostsFile;
    LookupContext lookup;
    Prompter& prompter;
    // The short beep of a busy lock; safe to call from any thread.
    std::function<void()> beep = [] {};
    // Plays commandLine.soundFile to its end; called on a worker thread.
    std::function<void()> playSound = [] {};
    // Set when a write of the HOSTS file failed (batch mode then ends with status 1).
    bool hostsWriteFailed = false;
    std::string lastWriteError;
    // What start-up found worth saying (a left-over copy of the HOSTS file tidied up); shown
    // in the status line, or on stderr in batch mode.
    std::string startupNotice;
};
