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
//   hosts_write_probe start ETC                what every start does first: the session opens
//                                              (finishing a write cut short), reads the file
//                                              and takes its backup
//   hosts_write_probe kill ETC ROUNDS journal [SEED]
//                                              in-place rewrites killed at random moments (the
//                                              journal's own write included), each followed by
//                                              starts, themselves killed now and then while
//                                              they finish the write, and one that ends
#include "hosts/hostentry.h"
#include "hosts/hostsfile.h"
#include "hosts/hostsjournal.h"
#include "hosts/hosttable.h"
#include "session/hostssession.h"
#include "verify/resolver.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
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
        // Each round starts afresh: a write the last one cut short is not finished here.
        fs::remove(etc / "hosts.hkjournal");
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

// The start of the window and of batch mode, up to the point where they have the file.
int start(const fs::path& etc) {
    static NoResolver resolver;
    AppPaths paths;
    paths.etcDir = etc;
    paths.workDir = fs::current_path();
    paths.useHostsFirst = "1";
    // Never destroyed, as in the program.
    auto* session = new HostsSession(paths, resolver);
    session->open(std::time(nullptr));
    session->readHosts();
    session->hostsFile.backupTaken();
    if (!session->startupNotice.empty())
        std::fprintf(stderr, "%s\n", session->startupNotice.c_str());
    return 0;
}

pid_t startStart(const fs::path& etc) {
    std::fflush(stdout);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(STDERR_FILENO); // its notices would fill the test's log
        std::_Exit(start(etc));
    }
    return pid;
}

struct StatTime {
    struct stat st {};
    explicit StatTime(const fs::path& file) { ::stat(file.c_str(), &st); }
};

// Waits until `file` was written to or replaced since `before`, or `pid` ended (then reaped,
// and false).
bool waitForChange(const fs::path& file, const StatTime& before, pid_t pid) {
    while (!changedSince(file, before.st)) {
        if (::waitpid(pid, nullptr, WNOHANG) == pid)
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    return true;
}

void killNow(pid_t pid, bool ended) {
    if (ended)
        return;
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

// In-place writes (the file is mounted over itself) killed at random moments: while the
// backup or the journal is written, once the journal is complete, while the file itself is
// overwritten, and after. Each is followed by starts, every other round one or two of them
// killed while they finish the write, and then one that runs to its end. After that start, the
// file must be the whole old or the whole new text, and hosts.hkbak the old text (or, where the
// write had ended before the kill, the new one: a later start backs up what it found).
int killJournalRounds(const fs::path& etc, int rounds, unsigned seed) {
    using std::chrono::duration_cast;
    using std::chrono::microseconds;
    const fs::path file = etc / "hosts";
    const fs::path backup = etc / "hosts.hkbak";
    const fs::path journal = etc / "hosts.hkjournal";
    const std::string oldText = readFile(file);
    auto journalState = [&] { return readJournal(journal, journalAttributes(file)).state; };

    // One write to its end, watched: when the journal is in place, when the file starts to
    // change, when it ends.
    const StatTime before(file);
    const Child whole = startRewrite(etc);
    if (!waitUntilWriting(whole)) {
        std::fprintf(stderr, "the writer did not start\n");
        return 1;
    }
    const auto started = Clock::now();
    auto journalSeen = Clock::duration::zero(), fileChanging = Clock::duration::zero();
    int status = 0;
    while (::waitpid(whole.pid, &status, WNOHANG) == 0) {
        if (journalSeen == Clock::duration::zero() && fs::exists(journal))
            journalSeen = Clock::now() - started;
        if (fileChanging == Clock::duration::zero() && changedSince(file, before.st))
            fileChanging = Clock::now() - started;
        std::this_thread::sleep_for(microseconds(50));
    }
    ::close(whole.ready);
    const long long total = duration_cast<microseconds>(Clock::now() - started).count();
    const std::string newText = readFile(file);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || newText == oldText) {
        std::fprintf(stderr, "an undisturbed write failed\n");
        return 1;
    }
    const long long journalAt = duration_cast<microseconds>(journalSeen).count();
    const long long fileAt = duration_cast<microseconds>(fileChanging).count();
    // Writing the file takes about as long as writing its journal.
    const long long writing = std::max<long long>(total - fileAt, 1000);
    std::printf("journal path: old %zu bytes, new %zu bytes; a write takes %lld ms, its journal is "
                "in place from %lld ms on, the file changes from %lld ms on; seed %u\n",
                oldText.size(), newText.size(), total / 1000, journalAt / 1000, fileAt / 1000,
                seed);

    std::mt19937 random(seed);
    int failures = 0, kills = 0, startKills = 0, toFinish = 0, cutFiles = 0, leftovers = 0;
    for (int round = 0; round < rounds; ++round) {
        putFile(file, oldText);
        for (const auto& gone : {backup, journal})
            fs::remove(gone);
        bool done = false; // the write was seen complete, with the old text in the backup
        auto observe = [&](const char* when, bool last) {
            const bool complete = journalState() == JournalRead::State::Complete;
            const std::string now = readFile(file);
            const std::string saved = fs::exists(backup) ? readFile(backup) : std::string();
            auto fail = [&](const char* what) {
                ++failures;
                std::printf("round %d, %s: %s (file %zu bytes, backup %zu bytes%s)\n", round, when,
                            what, now.size(), saved.size(), complete ? ", journal complete" : "");
            };
            if (now != oldText && now != newText && (last || !complete))
                fail("the file is cut short");
            if (now != oldText && saved != oldText && !(done && saved == newText))
                fail("the old text is neither in the file nor in the backup");
            if (last && complete)
                fail("the journal is left");
            done = done || (now == newText && !complete && saved == oldText);
            return complete;
        };

        const Child writer = startRewrite(etc);
        if (!waitUntilWriting(writer)) {
            std::fprintf(stderr, "round %d: the writer did not start\n", round);
            return 1;
        }
        // A third anywhere, a third around the journal's write, a third once the file changes.
        const StatTime unchanged(file);
        bool ended = false;
        switch (round % 3) {
        case 0:
            std::this_thread::sleep_for(microseconds(random() % (total + 1)));
            break;
        case 1:
            std::this_thread::sleep_for(microseconds(
                std::max<long long>(0, journalAt - writing + random() % (2 * writing + 1))));
            break;
        case 2:
            ended = !waitForChange(file, unchanged, writer.pid);
            std::this_thread::sleep_for(microseconds(random() % (writing + 1)));
            break;
        }
        killNow(writer.pid, ended);
        ::close(writer.ready);
        ++kills;
        const bool complete = observe("after the writer", false);
        toFinish += complete;
        const std::string left = readFile(file);
        cutFiles += left != oldText && left != newText;

        for (int again = 0; again < (round % 2 ? 1 + round % 4 / 2 : 0); ++again) {
            const StatTime still(file);
            const pid_t next = startStart(etc);
            bool gone = false;
            if (journalState() == JournalRead::State::Complete)
                gone = !waitForChange(file, still, next);
            std::this_thread::sleep_for(microseconds(random() % (writing + 1)));
            killNow(next, gone);
            ++startKills;
            observe("after a start killed", false);
        }
        const pid_t last = startStart(etc);
        int startStatus = 0;
        ::waitpid(last, &startStatus, 0);
        if (!WIFEXITED(startStatus) || WEXITSTATUS(startStatus) != 0) {
            ++failures;
            std::printf("round %d: the start failed\n", round);
        }
        observe("after the next start", true);
        leftovers += removeLeftovers(etc);
    }
    std::printf("%d writers and %d starts killed: %d writes left to finish, %d files cut short; "
                "%d temporary files left; %d failures\n",
                kills, startKills, toFinish, cutFiles, leftovers, failures);
    return failures == 0 ? 0 : 1;
}

int usage() {
    std::fprintf(stderr, "usage: hosts_write_probe generate LINES FILE | rewrite ETC | start ETC "
                         "| kill ETC ROUNDS atomic|in-place|journal [SEED]\n");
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
            std::fprintf(stderr, "%s\n", result.hosts.message.c_str());
            return 1;
        }
        return 0;
    }
    if (command == "start" && argc == 3)
        return start(argv[2]);
    if (command == "kill" && (argc == 5 || argc == 6)) {
        const std::string path = argv[4];
        if (path != "atomic" && path != "in-place" && path != "journal")
            return usage();
        const unsigned seed =
            argc == 6 ? static_cast<unsigned>(std::atol(argv[5])) : std::random_device()();
        if (path == "journal")
            return killJournalRounds(argv[2], std::atoi(argv[3]), seed);
        return killRounds(argv[2], std::atoi(argv[3]), path == "in-place", seed);
    }
    return usage();
}
