// Reads and writes a HOSTS file in the style of the large public block lists and reports the
// times and the peak memory of the process.
//
//   hostsio_bench [lines] [directory]
//
// The first read is also made by a fresh process of its own (as the program's start makes
// it), once whole and once the file's text alone, since memory the generator has used and
// freed would make it look cheaper here.
#include "hosts/hostsfile.h"
#include "hosts/hosttable.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <random>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string generate(int lines) {
    std::mt19937 random(42);
    std::string text = "# Title: a large block list\n# Generated for a benchmark\n#\n"
                       "127.0.0.1 localhost\n127.0.0.1 localhost.localdomain\n"
                       "255.255.255.255 broadcasthost\n::1 localhost ip6-localhost\n"
                       "fe80::1%lo0 localhost\n0.0.0.0 0.0.0.0\n\n# Start of entries\n";
    const char* tlds[] = {".com", ".net", ".org", ".info", ".io", ".example", ".co.uk"};
    auto label = [&](int min, int spread) {
        std::string s;
        const int n = min + static_cast<int>(random() % spread);
        for (int i = 0; i < n; ++i)
            s.push_back("abcdefghijklmnopqrstuvwxyz0123456789-"[random() % 37]);
        return s;
    };
    for (int i = 0; i < lines; ++i) {
        const unsigned kind = random() % 100;
        if (kind == 0) {
            text += "\n# section " + label(4, 20) + "\n";
            continue;
        }
        std::string host = kind < 40 ? label(3, 8) + "." : "";
        host += label(4, 14) + tlds[random() % 7];
        text += "0.0.0.0 " + host + (kind > 95 ? " # " + label(3, 20) : "") + "\n";
    }
    return text;
}

double msSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

// CPU time of this thread: on a loaded machine it shows the cost of the work itself.
double cpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

long minorFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

long peakKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// In a fresh process: reads `dir`/hosts into a table ("whole") or only its text ("text") and
// prints the figures.
int readFresh(const std::string& what, const fs::path& dir) {
    HostsFile hosts(dir);
    HostTable table;
    const long faultsBefore = minorFaults();
    const double cpuBefore = cpuMs();
    const auto start = std::chrono::steady_clock::now();
    std::size_t count = 0;
    if (what == "whole")
        count = hosts.readHostsFile(table, nullptr).size();
    else
        count = readWholeFile(dir / "hosts", nullptr, nullptr).value_or("").size();
    std::printf("fresh process, %s: %.1f ms (%.1f ms CPU, %ld page faults), %zu %s\n",
                what == "whole" ? "read into HostTable" : "the file's text alone", msSince(start),
                cpuMs() - cpuBefore, minorFaults() - faultsBefore, count,
                what == "whole" ? "entries" : "bytes");
    return 0;
}

void spawnFresh(const char* self, const char* what, const fs::path& dir) {
    const std::string dirText = dir.string();
    char* args[] = {const_cast<char*>(self), const_cast<char*>("--fresh"), const_cast<char*>(what),
                    const_cast<char*>(dirText.c_str()), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, self, nullptr, nullptr, args, environ) == 0)
        waitpid(pid, nullptr, 0);
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "--fresh")
        return readFresh(argv[2], argv[3]);
    const int lines = argc > 1 ? std::atoi(argv[1]) : 170000;
    const fs::path dir =
        argc > 2 ? fs::path(argv[2]) : fs::temp_directory_path() / "hostkite-bench";
    fs::create_directories(dir);
    { std::ofstream(dir / "hosts", std::ios::binary) << generate(lines); }
    const long baseKb = peakKb();
    std::printf("file: %s, %ld bytes, %d generated lines\n", (dir / "hosts").c_str(),
                static_cast<long>(fs::file_size(dir / "hosts")), lines);
    std::fflush(stdout);
    spawnFresh("/proc/self/exe", "text", dir);
    spawnFresh("/proc/self/exe", "whole", dir);
    fs::remove(dir / "hosts.hkbak");

    HostsFile hosts(dir);
    HostTable table;
    MirrorList mirrors;

    const long faultsBefore = minorFaults();
    const double cpuBefore = cpuMs();
    auto start = std::chrono::steady_clock::now();
    const auto read = hosts.readHostsFile(table, nullptr);
    const double readMs = msSince(start);
    const double readCpu = cpuMs() - cpuBefore;
    const long readFaults = minorFaults() - faultsBefore;

    // The first write of a start is the one a user waits for after a change; later ones run
    // on memory the process has touched already. Each write changes one entry's comment, at
    // places spread over the file (as a verification's changed address would be), so that
    // every write has something to write.
    std::vector<double> writes;
    const long writeFaultsBefore = minorFaults();
    for (int i = 0; i < 9; ++i) {
        table.at((i + 1) * table.size() / 10)->setComments(" changed " + std::to_string(i));
        start = std::chrono::steady_clock::now();
        const auto result = hosts.writeHostsFile(table, mirrors);
        writes.push_back(msSince(start));
        if (!result.hosts.ok) {
            std::fprintf(stderr, "write failed: %s\n", result.hosts.message.c_str());
            return 1;
        }
    }
    const long writeFaults = minorFaults() - writeFaultsBefore;
    const double firstWrite = writes.front();
    std::sort(writes.begin(), writes.end());
    // A write of the text the file already holds (a verification that changed nothing).
    std::vector<double> unchanged;
    for (int i = 0; i < 5; ++i) {
        start = std::chrono::steady_clock::now();
        if (!hosts.writeHostsFile(table, mirrors).hosts.ok)
            return 1;
        unchanged.push_back(msSince(start));
    }
    std::sort(unchanged.begin(), unchanged.end());
    start = std::chrono::steady_clock::now();
    const std::string text = HostsFile::formatTable(table);
    const double formatMs = msSince(start);

    std::printf("entries read: %zu\n", read.size());
    std::printf("read into HostTable: %.1f ms (%.1f ms CPU, %ld page faults)\n", readMs, readCpu,
                readFaults);
    std::printf("write (format + write + fsync + rename): first %.1f ms, median %.1f ms, best "
                "%.1f ms, worst %.1f ms of %zu; %ld page faults in all\n",
                firstWrite, writes[writes.size() / 2], writes.front(), writes.back(), writes.size(),
                writeFaults);
    std::printf("write of the text the file already holds: median %.1f ms of %zu\n",
                unchanged[unchanged.size() / 2], unchanged.size());
    std::printf("  formatting the text into one string instead: %.1f ms (%zu bytes)\n", formatMs,
                text.size());
    std::printf("peak memory of the process: %.1f MB (%.1f MB before reading)\n", peakKb() / 1024.0,
                baseKb / 1024.0);
    fs::remove(dir / "hosts.hkbak");
    return 0;
}
