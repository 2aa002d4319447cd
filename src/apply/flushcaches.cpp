#include "apply/flushcaches.h"

#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// What a tool gets instead of the caller's environment, which the helper no longer has anyway.
constexpr const char* kToolEnvironment[] = {"PATH=/usr/sbin:/usr/bin:/sbin:/bin", "LC_ALL=C",
                                            nullptr};

// What a tool said is kept up to this size, from its end: only its last line is reported.
constexpr std::size_t kKeptOutput = 4096;

bool exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

bool isProgram(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 0111) != 0;
}

struct ToolRun {
    int spawnError = 0; // errno of a tool that could not be started
    bool finished = false;
    int status = 0; // as waitpid gives it
    std::string output;
};

int millisecondsUntil(Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// Starts `program` with `arguments`: standard input from /dev/null, its output and errors into
// one pipe that is read here, no other descriptor, every signal at its default and none
// blocked (the helper ignores some, which a child would inherit).
ToolRun runTool(const std::string& program, const std::vector<std::string>& arguments,
                std::chrono::milliseconds timeout) {
    ToolRun run;
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) {
        run.spawnError = errno;
        return run;
    }
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const auto& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, out[1], 2);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t signals;
    sigemptyset(&signals);
    posix_spawnattr_setsigmask(&attributes, &signals);
    sigfillset(&signals);
    posix_spawnattr_setsigdefault(&attributes, &signals);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = -1;
    run.spawnError = ::posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(),
                                   const_cast<char* const*>(kToolEnvironment));
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (run.spawnError != 0) {
        ::close(out[0]);
        return run;
    }

    const auto deadline = Clock::now() + timeout;
    char buffer[1024];
    for (;;) {
        pollfd ready{out[0], POLLIN, 0};
        const int polled = ::poll(&ready, 1, millisecondsUntil(deadline));
        if (polled < 0 && errno == EINTR)
            continue;
        if (polled <= 0)
            break; // the time is up
        const ssize_t n = ::read(out[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break; // the tool closed its output: it has ended, or is about to
        run.output.append(buffer, static_cast<std::size_t>(n));
        if (run.output.size() > 2 * kKeptOutput)
            run.output.erase(0, run.output.size() - kKeptOutput);
    }
    ::close(out[0]);
    // A tool that closed its output early may still be running: it has until the deadline.
    for (;;) {
        const pid_t ended = ::waitpid(pid, &run.status, WNOHANG);
        if (ended == pid) {
            run.finished = true;
            break;
        }
        if (ended < 0 && errno != EINTR)
            break;
        if (millisecondsUntil(deadline) == 0) {
            ::kill(pid, SIGKILL);
            while (::waitpid(pid, &run.status, 0) < 0 && errno == EINTR) {
            }
            break;
        }
        ::poll(nullptr, 0, 10);
    }
    return run;
}

// The last line that says something.
std::string lastLine(const std::string& output) {
    std::size_t end = output.size();
    while (end > 0) {
        const std::size_t start = output.rfind('\n', end - 1);
        const std::size_t from = start == std::string::npos ? 0 : start + 1;
        std::string line = output.substr(from, end - from);
        while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back())))
            line.pop_back();
        const auto first = line.find_first_not_of(" \t");
        if (first != std::string::npos)
            return line.substr(first);
        if (start == std::string::npos)
            break;
        end = start;
    }
    return {};
}

} // namespace

std::vector<CacheTool> systemCacheTools(const std::string& root) {
    std::vector<CacheTool> tools{
        // resolvectl talks to the daemon over its socket; it must never ask for a password.
        {"systemd-resolved",
         {"/usr/bin/resolvectl"},
         {"--no-ask-password", "flush-caches"},
         {"/run/systemd/resolve/io.systemd.Resolve"}},
        // Debian keeps nscd in /usr/sbin; others in /usr/bin. glibc names its socket below
        // /var/run, which Debian links to /run.
        {"nscd",
         {"/usr/sbin/nscd", "/usr/bin/nscd"},
         {"-i", "hosts"},
         {"/run/nscd/socket", "/var/run/nscd/socket"}},
    };
    for (CacheTool& tool : tools) {
        for (auto* paths : {&tool.programs, &tool.daemonMarks}) {
            for (std::string& path : *paths)
                path = root + path;
        }
    }
    return tools;
}

CacheFlushReport flushCaches(const std::vector<CacheTool>& tools,
                             std::chrono::milliseconds timeout) {
    CacheFlushReport report;
    for (const CacheTool& tool : tools) {
        bool runs = false;
        for (const auto& mark : tool.daemonMarks)
            runs = runs || exists(mark);
        if (!runs)
            continue; // no daemon, no cache of it to flush
        std::string program;
        for (const auto& candidate : tool.programs) {
            if (program.empty() && isProgram(candidate))
                program = candidate;
        }
        if (program.empty())
            continue;
        const ToolRun run = runTool(program, tool.arguments, timeout);
        if (run.spawnError != 0) {
            report.failed.push_back(tool.name + ": cannot run " + program + ": " +
                                    std::strerror(run.spawnError));
            continue;
        }
        if (!run.finished) {
            report.failed.push_back(tool.name + ": " + program + " did not finish");
            continue;
        }
        if (WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) {
            report.flushed.push_back(tool.name);
            continue;
        }
        std::string why = lastLine(run.output);
        if (why.empty())
            why = program + " failed (" +
                  (WIFEXITED(run.status) ? "exit status " + std::to_string(WEXITSTATUS(run.status))
                                         : "signal " + std::to_string(WTERMSIG(run.status))) +
                  ")";
        report.failed.push_back(tool.name + ": " + why);
    }
    return report;
}
