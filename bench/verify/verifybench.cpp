// Times verifyRun(All) over a table of generated names with real lookups, inside the DNS
// sandbox only (bench/verify/run-verify-bench sets it up).
//
// Usage: verify_bench NAMES DOMAIN ROUNDS LOOKUPS-IN-FLIGHT...
// Each round runs once with each number of lookups in flight, in turn, over a fresh table, so
// that the load of a shared machine falls on all of them alike. Prints, per number: the median
// and the best entries per second, the median run time, this process's processor time per
// entry in that run, and how many entries ended Ok.
#include "../../tests/verify/sandbox/sandboxguard.h"
#include "hosts/hostentry.h"
#include "hosts/hosttable.h"
#include "hosts/lists.h"
#include "verify/dnsresolver.h"
#include "verify/verifyrun.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

struct Outcome {
    double seconds;
    double cpuSeconds; // this process's user and system time
    int ok;
};

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

Outcome timeRun(int count, const std::string& domain, std::size_t window) {
    HostTable table;
    for (int i = 0; i < count; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "h%05d.", i);
        table.append(std::make_unique<HostEntry>(name + domain, "192.0.2.1", "",
                                                 std::vector<std::string>{}));
    }
    IgnoreList ignores;
    DnsResolver dns;
    const RunContext context{table, {ignores, dns}, false, window};

    const double cpuStart = cpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    verifyRun(VerifyMode::All, context);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double cpu = cpuSeconds() - cpuStart;
    int ok = 0;
    for (const auto& entry : table)
        ok += entry->state() == HostState::Ok;
    return {seconds, cpu, ok};
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: verify_bench NAMES DOMAIN ROUNDS LOOKUPS-IN-FLIGHT...\n");
        return 2;
    }
    if (const std::string problem = sandboxProblem(); !problem.empty()) {
        std::fprintf(stderr, "refusing to make real lookups: %s\n", problem.c_str());
        return 2;
    }
    const int count = std::atoi(argv[1]);
    const std::string domain = argv[2];
    const int rounds = std::max(1, std::atoi(argv[3]));
    std::vector<std::size_t> windows;
    for (int i = 4; i < argc; ++i)
        windows.push_back(std::size_t(std::atoi(argv[i])));

    std::vector<std::vector<Outcome>> outcomes(windows.size());
    for (int round = 0; round < rounds; ++round) {
        for (std::size_t w = 0; w < windows.size(); ++w)
            outcomes[w].push_back(timeRun(count, domain, windows[w]));
    }
    for (std::size_t w = 0; w < windows.size(); ++w) {
        auto& runs = outcomes[w];
        std::sort(runs.begin(), runs.end(),
                  [](const Outcome& a, const Outcome& b) { return a.seconds < b.seconds; });
        const Outcome& median = runs[runs.size() / 2];
        std::printf("in flight %3zu  entries %5d  median %8.3f s  %9.1f entries/s  "
                    "best %9.1f entries/s  cpu %6.1f us/entry  ok %d  (%d runs)\n",
                    windows[w], count, median.seconds, count / median.seconds,
                    count / runs.front().seconds, median.cpuSeconds * 1e6 / count, median.ok,
                    rounds);
    }
    return 0;
}
