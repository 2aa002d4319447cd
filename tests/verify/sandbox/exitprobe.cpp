// Starts a verification run over the sandbox's HOSTS file and ends the program while the run
// still waits for its lookups, the way the program's exit does: the close-time write of the
// HOSTS file. Prints what it saw; exit status 0 when the run was still going at the exit.
#include "hosts/hostsfile.h"
#include "hosts/hosttable.h"
#include "hosts/lists.h"
#include "sandboxguard.h"
#include "verify/dnsresolver.h"
#include "verify/verifyrun.h"

#include <chrono>
#include <cstdio>
#include <thread>

int main() {
    if (const std::string problem = sandboxProblem(); !problem.empty()) {
        std::fprintf(stderr, "refusing to make real lookups: %s\n", problem.c_str());
        return 2;
    }
    // A run is never joined, so what it uses is never destroyed; static, it stays reachable
    // until the end, as the program's own objects do.
    static auto* const hostsFile = new HostsFile(std::filesystem::path("/etc"));
    static auto* const table = new HostTable;
    static auto* const ignores = new IgnoreList;
    static auto* const dns = new DnsResolver;
    hostsFile->readHostsFile(*table, addressLookupThrough(*dns));
    if (table->empty()) {
        std::puts("no entries");
        return 4;
    }
    const RunContext context{*table, LookupContext{*ignores, *dns}};
    startVerifyRun(VerifyMode::All, context);

    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!table->runLock.isHeld() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (!std::filesystem::exists("/etc/hosts")) {
        std::puts("the HOSTS file was moved during the run");
        return 5;
    }

    // The exit: the close-time write (the run holds runLock) and the shutdown step.
    table->at(0)->setComments(" written at exit");
    const bool running = table->runLock.isHeld();
    hostsFile->writeHostsFile(*table, {});
    std::puts(running ? "exit during the run" : "the run had ended");
    return running ? 0 : 3;
}
