// Writes a large HOSTS file the way a batch run does, and kills such writes at random moments
// to check what they leave behind. Run by write-crash.sh on a throw-away file system; it never
// touches a path it was not given.
//
//   hosts_write_probe generate LINES FILE      a HOSTS file of LINES lines, always the same
//   hosts_write_probe rewrite ETC              reads ETC/hosts, changes every entry, writes it
//                                              back; "writing" on stdout just before the write;
//                                              exit 1 with the reason when the write failed
//   hosts_write_probe kill ETC ROUNDS atomic|in-place [SEED]
//                                              ROUNDS rewrites of ETC/hosts, each killed with
//                                              SIGKILL at a random moment of its write
#include "hosts/hostentry.h"
#include "hosts/hostsfile.h"
#include "hosts/hosttable.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Writes over the file's own inode: the in-place case has it mounted over itself.
bool putFile(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    return bool(out.flush());
}

// Comments, blank lines and entries of every shape the reader knows, like a block list.
std::string generate(long lines) {
    std::mt19937 random(170);
    std::string text =
        "# generated block list\n127.0.0.1 localhost\n::1 localhost ip6-localhost\n\n";
    for (long i = 0; i < lines - 4; ++i) {
        const unsigned r = random();
        if (r % 97 == 0) {
            text += "# section " + std::to_string(i) + "\n";
            continue;
        }
        text += "0.0.0.0 ad" + std::to_string(r % 1000000) + ".example";
        if (r % 7 == 0)
            text += "\ttracker" + std::to_string(i) + ".example  # block";
        text += '\n';
    }
    return text;
}

// The batch run's change: every entry gets a status comment, so the new text is longer.
HostsWriteResult rewrite(const fs::path& etc, bool announce) {
    HostsFile hosts(etc);
    HostTable table;
    hosts.readHostsFile(table, nullptr);
    for (const auto& entry : table)
        entry->setComments(entry->comments() + " checked");
    if (announce) {
        std::fputs("writing\n", stdout);
        std::fflush(stdout);
    }
    return hosts.writeHostsFile(table, {});
}

struct Child {
    pid_t pid = -1;
    int ready = -1; // read end of its stdout
};

Child startRewrite(const fs::path& etc) {
    int fds[2];
    if (::pipe(fds) != 0)
        std::exit(2);
    std::fflush(stdout); // the child's stdout must carry its own word only
    Child child{::fork(), fds[0]};
    if (child.pid == 0) {
        ::dup2(fds[1], STDOUT_FILENO);
        ::close(fds[0]);
        ::close(fds[1]);
        std::_Exit(rewrite(etc, true).hosts.ok ? 0 : 1);
    }
    ::close(fds[1]);
    return child;
}

bool waitUntilWriting(const Child& child) {
    char line[16] = {};
    std::size_t got = 0;
    while (got < 8) {
        const ssize_t n = ::read(child.ready, line + got, 8 - got);
        if (n <= 0)
            return false;
        got += static_cast<std::size_t>(n);
    }
    return std::string(line, 8) == "writing\n";
}

int waitFor(const Child& child) {
    int status = 0;
    ::waitpid(child.pid, &status, 0);
    ::close(child.ready);
    return status;
}

// True once the file was replaced or written to since `before` was taken.
bool changedSince(const fs::path& file, const struct stat& before) {
    struct stat now {};
    return ::stat(file.c_str(), &now) == 0 &&
           (now.st_ino != before.st_ino || now.st_ctim.tv_sec != before.st_ctim.tv_sec ||
            now.st_ctim.tv_nsec != before.st_ctim.tv_nsec);
}

// Temporary files that a killed writer could not remove.
int removeLeftovers(const fs::path& etc) {
    int count = 0;
    for (const auto& entry : fs::directory_iterator(etc)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with(".hosts.")) {
            fs::remove(entry.path());
            ++count;
        }
    }
    return count;
}

int killRounds(const fs::path& etc, int rounds, bool inPlace, unsigned seed) {
    const fs::path file = etc / "hosts";
    const fs::path backup = etc / "hosts.hkbak";
    const std::string oldText = readFile(file);

    // One write to its end: the new text, how long a write takes, and when the file itself
    // starts to change (the rename, or the first write in place), watched by its change time.
    struct stat before {};
    ::stat(file.c_str(), &before);
    const Child whole = startRewrite(etc);
    if (!waitUntilWriting(whole)) {
        std::fprintf(stderr, "the writer did not start\n");
        return 1;
    }
    const auto started = Clock::now();
    auto changing = Clock::duration::zero();
    int status = 0;
    while (::waitpid(whole.pid, &status, WNOHANG) == 0) {
        if (changing == Clock::duration::zero() && changedSince(file, before))
            changing = Clock::now() - started;
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    ::close(whole.ready);
    const auto writeTime = Clock::now() - started;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "an undisturbed write failed\n");
        return 1;
    }
    const std::string newText = readFile(file);
    if (newText == oldText || newText.size() <= oldText.size()) {
        std::fprintf(stderr, "the rewrite changed nothing\n");
        return 1;
    }
    using std::chrono::duration_cast;
    using std::chrono::microseconds;
    const auto micros = duration_cast<microseconds>(writeTime).count();
    const auto changeMicros =
        std::min<long long>(duration_cast<microseconds>(changing).count(), micros);
    std::printf("%s path: old %zu bytes, new %zu bytes; a write takes %lld ms, the file changes "
                "from %lld ms on; seed %u\n",
                inPlace ? "in-place" : "atomic", oldText.size(), newText.size(),
                static_cast<long long>(micros / 1000), changeMicros / 1000, seed);

    std::mt19937 random(seed);
    int failures = 0, sawOld = 0, sawNew = 0, sawMixed = 0, leftovers = 0, backups = 0;
    for (int round = 0; round < rounds; ++round) {
        putFile(file, oldText);
        fs::remove(backup);
        const Child child = startRewrite(etc);
        if (!waitUntilWriting(child)) {
            std::fprintf(stderr, "round %d: the writer did not start\n", round);
            return 1;
        }
        // Every other kill while the writer prepares (the temporary file, the backup); the
        // others once the file itself has started to change, which takes the longer the busier
        // the machine is, so it is watched for instead of timed.
        auto delay = microseconds(random() % (changeMicros + 1));
        if (round % 2) {
            struct stat start {};
            ::stat(file.c_str(), &start);
            while (!changedSince(file, start) && ::waitpid(child.pid, nullptr, WNOHANG) == 0)
                std::this_thread::sleep_for(microseconds(50));
            // Writing the text itself takes a few milliseconds at most: half of these land there.
            const long long window = round % 4 == 1 ? 3000 : micros - changeMicros;
            delay = microseconds(random() % (window + 1));
        }
        std::this_thread::sleep_for(delay);
        ::kill(child.pid, SIGKILL);
        waitFor(child);

        const std::string now = readFile(file);
        const bool hasBackup = fs::exists(backup);
        const std::string saved = hasBackup ? readFile(backup) : std::string();
        backups += hasBackup;
        leftovers += removeLeftovers(etc);
        auto fail = [&](const char* what) {
            ++failures;
            std::printf("round %d, killed after %lld us: %s (file %zu bytes, backup %s)\n", round,
                        static_cast<long long>(delay.count()), what, now.size(),
                        hasBackup ? (saved == oldText ? "the old text" : "wrong") : "none");
        };
        if (now == oldText)
            ++sawOld;
        else if (now == newText)
            ++sawNew;
        else
            ++sawMixed;
        if (hasBackup && saved != oldText)
            fail("the backup is not the old text");
        if (!inPlace) {
            if (now != oldText && now != newText)
                fail("the file is neither the old nor the new text");
        } else if (now != oldText) {
            if (now != newText && now.size() < oldText.size())
                fail("the file is shorter than the old text");
            if (!hasBackup || saved != oldText)
                fail("the file was changed without the old text in the backup");
        }
    }
    std::printf("%d kills: %d left the old text, %d the new, %d a text being written; "
                "%d with a backup, %d temporary files left; %d failures\n",
                rounds, sawOld, sawNew, sawMixed, backups, leftovers, failures);
    return failures == 0 ? 0 : 1;
}

int usage() {
    std::fprintf(stderr, "usage: hosts_write_probe generate LINES FILE | rewrite ETC | "
                         "kill ETC ROUNDS atomic|in-place [SEED]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "generate" && argc == 4)
        return putFile(argv[3], generate(std::atol(argv[2]))) ? 0 : 1;
    if (command == "rewrite" && argc == 3) {
        const HostsWriteResult result = rewrite(argv[2], true);
        if (!result.hosts.ok) {
            std::fprintf(stderr, "%s\n", result.hosts.error.c_str());
            return 1;
        }
        return 0;
    }
    if (command == "kill" && (argc == 5 || argc == 6)) {
        const std::string path = argv[4];
        if (path != "atomic" && path != "in-place")
            return usage();
        const unsigned seed =
            argc == 6 ? static_cast<unsigned>(std::atol(argv[5])) : std::random_device()();
        return killRounds(argv[2], std::atoi(argv[3]), path == "in-place", seed);
    }
    return usage();
}
