// hostkite-apply: replaces the system's HOSTS file with the text on its standard input, on
// behalf of a user who may not write it (started through pkexec). It takes no path and no
// setting from its caller: the file is fixed when it is built, and everything the caller
// could hand down with the process (environment, descriptors, signal handling, limits, timers,
// umask) is put back to known values before anything is read.
//
//   hostkite-apply [--backup] [--based-on=HASH|none] < NEW-HOSTS-TEXT
//   hostkite-apply --finish
//
// --backup: the caller's first write since its start; the file as it is now is kept in
// hosts.hkbak beside it first. --based-on: what the caller's change is based on, the XXH3 hash
// of the text it last read or wrote (16 hexadecimal digits), or "none" when there was no file;
// a file that holds anything else is not written (another program changed it meanwhile).
// A write in place that a crash or a kill cut short is finished first, from its journal;
// --finish does only that, and reads nothing.
// After a write it flushes the local resolver caches that are there (flushcaches.h), which the
// caller may not, and says which on standard output (hosts/cacheflushreport.h).
// Exit status and one line on standard error say what happened (see applystatus.h).

#include "apply/applyhosts.h"
#include "apply/flushcaches.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <string>
#include <string_view>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

constexpr const char* kName = "hostkite-apply";

// Descriptors 0-2 that the caller closed: a file opened later would take their place and
// receive what is meant for standard error. Returns false when standard input was closed.
bool openStandardDescriptors() {
    bool inputOpen = true;
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        if (fd == 0)
            inputOpen = false;
        const int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (opened != fd)
            std::_Exit(static_cast<int>(ApplyStatus::WriteFailed));
    }
    return inputOpen;
}

void resetSignals() {
    // Dispositions set to "ignore", blocked signals and pending ones survive exec; a handler
    // does not. Ignoring each signal once discards what is pending (a blocked SIGALRM would
    // otherwise end the process as soon as it is unblocked); then each gets its default.
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    for (auto handler : {SIG_IGN, SIG_DFL}) {
        action.sa_handler = handler;
        for (int sig = 1; sig < NSIG; ++sig) {
            if (sig != SIGKILL && sig != SIGSTOP)
                ::sigaction(sig, &action, nullptr);
        }
    }
    // The caller's terminal may still send these: a write is never broken off halfway by them,
    // and a closed standard error only loses the closing line.
    action.sa_handler = SIG_IGN;
    for (int sig : {SIGHUP, SIGINT, SIGQUIT, SIGTSTP, SIGTTIN, SIGTTOU, SIGPIPE})
        ::sigaction(sig, &action, nullptr);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    // Timers outlive exec too: one set by the caller would end the process mid-write.
    ::alarm(0);
    const itimerval off{};
    for (int timer : {ITIMER_REAL, ITIMER_VIRTUAL, ITIMER_PROF})
        ::setitimer(timer, &off, nullptr);
}

// Limits are inherited: a small file size, processor time or memory limit would end the
// process (SIGXFSZ, SIGXCPU, a failed allocation) in the middle of a write. Root may raise
// them; elsewhere (a test run as a normal user) the soft limit goes up to the hard one.
void resetLimits() {
    for (int resource : {RLIMIT_FSIZE, RLIMIT_CPU, RLIMIT_AS, RLIMIT_DATA, RLIMIT_NOFILE}) {
        rlimit limit{};
        if (::getrlimit(resource, &limit) != 0)
            continue;
        const rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
        if (resource == RLIMIT_NOFILE || ::setrlimit(resource, &unlimited) != 0) {
            limit.rlim_cur = limit.rlim_max;
            ::setrlimit(resource, &limit);
        }
    }
    // Nothing of the file's text in a core file.
    const rlimit none{0, 0};
    ::setrlimit(RLIMIT_CORE, &none);
    ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
}

// Writes `text` to `fd` in one go, so that the caller reads it whole. A caller that is gone
// only misses it.
void say(int fd, const std::string& text) {
    if (text.empty())
        return;
    [[maybe_unused]] const ssize_t n = ::write(fd, text.data(), text.size());
}

// Says the result's one line and ends with the status of its kind.
[[noreturn]] void finish(const Result& result) {
    say(2, std::string(kName) + ": " + result.message + "\n");
    std::_Exit(static_cast<int>(applyStatusOf(result.kind)));
}

} // namespace

int main(int argc, char** argv) {
    // The HOSTS file's directory. Only a test build, which is never installed, takes it from
    // the environment (read before the environment goes); it never falls back to /etc.
#ifdef HOSTKITE_APPLY_TESTING
    const char* testEtc = std::getenv("HOSTKITE_APPLY_TEST_ETC");
    const std::string etcDir = testEtc ? testEtc : "";
    // The same for the cache tools: below this directory, their paths as they are on the
    // system. Without it the test build flushes nothing, so no test reaches this machine's
    // caches.
    const char* testCacheRoot = std::getenv("HOSTKITE_APPLY_TEST_CACHE_ROOT");
    const std::optional<std::string> cacheRoot =
        testCacheRoot ? std::optional<std::string>(testCacheRoot) : std::nullopt;
#else
    const std::string etcDir = "/etc";
    const std::optional<std::string> cacheRoot = "";
#endif
    const bool inputOpen = openStandardDescriptors();
    ::close_range(3, ~0U, 0);
    ::clearenv();
    ::umask(022);
    resetSignals();
    resetLimits();
    if (::chdir("/") != 0)
        finish(Result::failure(std::string("cannot change to /: ") + std::strerror(errno)));

    bool takeBackup = false;
    bool finishOnly = false;
    std::optional<ContentHash> basedOn;
    constexpr std::string_view kBasedOn = "--based-on=";
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--finish" && argc == 2) {
            finishOnly = true;
            continue;
        }
        if (arg == "--backup") {
            takeBackup = true;
            continue;
        }
        if (arg.starts_with(kBasedOn) && !basedOn) {
            basedOn = ContentHash::fromArgument(arg.substr(kBasedOn.size()));
            if (basedOn)
                continue;
        }
        finish(Result::failure(std::string("unknown argument (usage: ") + kName +
                                   " [--backup] [--based-on=HASH|none] < TEXT, or " + kName +
                                   " --finish)",
                               Result::Kind::BadUsage));
    }
    if (etcDir.empty() || etcDir.front() != '/')
        finish(Result::failure("test build without HOSTKITE_APPLY_TEST_ETC (an absolute path)",
                               Result::Kind::BadUsage));
    if (cacheRoot && !cacheRoot->empty() && cacheRoot->front() != '/')
        finish(Result::failure("test build with a HOSTKITE_APPLY_TEST_CACHE_ROOT that is no "
                               "absolute path",
                               Result::Kind::BadUsage));
    if (finishOnly)
        finish(finishInterruptedHostsWrite(etcDir));
    if (!inputOpen)
        finish(Result::refused("no standard input", Result::Kind::BadInput));

    std::string text;
    if (const Result read = readHostsText(0, text); !read.ok)
        finish(read);
    const Result written = applyHostsText(etcDir, text, takeBackup, basedOn);
    // The resolvers may still answer from what the file said before; the lock is free again.
    if (written.ok && cacheRoot)
        say(1, cacheFlushLines(flushCaches(systemCacheTools(*cacheRoot))));
    finish(written);
}
