#pragma once

#include "hosts/apppaths.h"
#include "hosts/hostsfile.h"
#include "hosts/hosttable.h"
#include "hosts/lists.h"
#include "verify/resolvercaches.h"
#include "verify/verifyentry.h"

#include <ctime>
#include <optional>
#include <string>
#include <vector>

class HostEntry;
class Resolver;

// What every front end of the program works with: the HOSTS file and its table, the mirror and
// ignore lists of hostkite.dat, and how names are looked up. It holds no window and no Qt
// application object, so a run without a display (batch mode, the command line) builds only
// this.
//
// Verification threads are never joined and may still use a session while the process ends:
// allocate it once and never destroy it.
class HostsSession {
public:
    // `resolver` asks the name service without the HOSTS file (DnsResolver in the program).
    HostsSession(AppPaths paths, const Resolver& resolver);
    HostsSession(const HostsSession&) = delete;
    HostsSession& operator=(const HostsSession&) = delete;

    // The start: reads hostkite.dat (unless it is unsafe to use), removes the temporary files
    // that writes cut short by a crash or a kill left behind (older than `now`), and puts back
    // a copy of the HOSTS file an older version left set aside. What is worth telling the user
    // collects in startupNotice.
    void open(std::time_t now);
    // Adds "FILE is not used: WHY" to startupNotice for a file of the front end's own (the
    // settings profile) that unsafeToUse refused.
    void noteUnusedFile(const std::filesystem::path& file, const std::string& why);

    // Appends the HOSTS file's entries to the table and returns them in file order.
    std::vector<HostEntry*> readHosts();
    // Reads the HOSTS file again into an emptied table (another program changed it) and
    // returns the new entries in file order. The old entries stay alive, removed.
    std::vector<HostEntry*> rereadHosts();
    // Gives the entries of `read` whose address is no number their address from the name
    // service, side by side; returns when every answer is in.
    void lookUpNamedAddresses(const std::vector<HostEntry*>& read);
    // Rewrites the HOSTS file from the table and copies it to the mirrors. After a write of the
    // system's HOSTS file it flushes the resolver caches there are, before it returns (no
    // window waits here), and keeps what that did in lastCacheFlush.
    HostsWriteResult writeHosts();
    // The end: writes hostkite.dat (unless it was unsafe to use).
    FileResult close();

    AppPaths paths;
    MirrorList mirrors;
    IgnoreList ignores;
    HostTable table;
    HostsFile hostsFile;
    LookupContext lookup;
    // Which resolver caches a write of the system's HOSTS file flushes, and with what tools.
    CacheFlushSetup resolverCaches;
    CacheFlushReport lastCacheFlush;
    // Why hostkite.dat is neither read nor written, when it is not.
    std::optional<std::string> dataProblem;
    // What the start found worth saying (a left-over copy of the HOSTS file tidied up, a file
    // not used); shown in the status line, or on stderr without a window.
    std::string startupNotice;
};
