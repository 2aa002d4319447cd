// The resolver cache flush that hostkite-apply does as root after a write: which tools it runs
// and what it tells the window, with fake tools below a directory that stands in for /.

#include "apply/flushcaches.h"
#include "hosts/contenthash.h"
#include "support/fakecacheroot.h"
#include "support/tempdir.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

const std::string kResolved = "/run/systemd/resolve/io.systemd.Resolve";
const std::string kNscdSocket = "/run/nscd/socket";

// What the helper says on its standard output is all the window learns of the flush: each
// report must come back as it was, in one line per failure whatever the tool printed.
TEST(CacheFlushLines, TheWindowReadsWhatTheHelperSays) {
    struct {
        const char* name;
        CacheFlushReport report;
        std::string lines;
        CacheFlushReport back; // what the window reads
    } const cases[] = {
        {"nothing there", {}, "", {}},
        {"both flushed",
         {{"systemd-resolved", "nscd"}, {}},
         "flushed: systemd-resolved, nscd\n",
         {{"systemd-resolved", "nscd"}, {}}},
        {"one refused",
         {{"systemd-resolved"}, {"nscd: Only root is allowed to use this option!"}},
         "flushed: systemd-resolved\nnot flushed: nscd: Only root is allowed to use this option!\n",
         {{"systemd-resolved"}, {"nscd: Only root is allowed to use this option!"}}},
        {"a tool's words with line ends in them",
         {{}, {"nscd: first\nflushed: forged\r\tlast"}},
         "not flushed: nscd: first flushed: forged  last\n",
         {{}, {"nscd: first flushed: forged  last"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(cacheFlushLines(c.report), c.lines);
        EXPECT_EQ(parseCacheFlushLines(c.lines), c.back);
    }
    // Lines of another form (a tool's, a later version's) are passed over.
    EXPECT_EQ(parseCacheFlushLines("hostkite-apply: replaced /etc/hosts\r\nflushed: nscd\r\n"
                                   "flushed:\nsomething else\nnot flushed: \n"),
              (CacheFlushReport{{"nscd"}, {}}));
}

class HelperCacheFlush : public ::testing::Test {
protected:
    CacheFlushReport flush(std::chrono::milliseconds timeout = std::chrono::seconds(5)) const {
        return flushCaches(systemCacheTools(fake.root.string()), timeout);
    }
    TempDir dir;
    FakeCacheRoot fake{dir / "root"};
};

TEST_F(HelperCacheFlush, WhichCachesAreFlushed) {
    struct {
        const char* name;
        std::function<void(const FakeCacheRoot&)> setUp;
        CacheFlushReport report; // in failures, @ stands for the root
        std::string calls;
    } const cases[] = {
        {"both daemons run",
         [](const FakeCacheRoot& f) {
             f.bothDaemonsRun();
             f.bothToolsInstalled();
         },
         {{"systemd-resolved", "nscd"}, {}},
         "resolvectl --no-ask-password flush-caches\nnscd -i hosts\n"},
        {"nscd is installed but does not run",
         [](const FakeCacheRoot& f) {
             f.daemonRuns(kResolved);
             f.bothToolsInstalled();
         },
         {{"systemd-resolved"}, {}},
         "resolvectl --no-ask-password flush-caches\n"},
        {"nscd in /usr/bin, as other systems keep it",
         [](const FakeCacheRoot& f) {
             f.daemonRuns(kNscdSocket);
             f.install("/usr/bin/nscd");
         },
         {{"nscd"}, {}},
         "nscd -i hosts\n"},
        {"nscd's socket named through /var/run only",
         [](const FakeCacheRoot& f) {
             f.daemonRuns("/var/run/nscd/socket");
             f.install("/usr/sbin/nscd");
         },
         {{"nscd"}, {}},
         "nscd -i hosts\n"},
        {"daemons without their tools", [](const FakeCacheRoot& f) { f.bothDaemonsRun(); }, {}, ""},
        {"a tool that cannot be run is not there",
         [](const FakeCacheRoot& f) {
             f.daemonRuns(kNscdSocket);
             f.install("/usr/sbin/nscd");
             fs::permissions(f.below("/usr/sbin/nscd"), fs::perms(0644));
         },
         {},
         ""},
        {"a tool that refuses, in its own words",
         [](const FakeCacheRoot& f) {
             f.bothDaemonsRun();
             f.install("/usr/bin/resolvectl");
             f.install("/usr/sbin/nscd",
                       "echo 'nscd: starting' ; echo 'Only root is allowed to use this option!' "
                       ">&2; echo >&2; exit 4");
         },
         {{"systemd-resolved"}, {"nscd: Only root is allowed to use this option!"}},
         "resolvectl --no-ask-password flush-caches\nnscd -i hosts\n"},
        {"a tool that fails without a word",
         [](const FakeCacheRoot& f) {
             f.daemonRuns(kNscdSocket);
             f.install("/usr/sbin/nscd", "exit 3");
         },
         {{}, {"nscd: @/usr/sbin/nscd failed (exit status 3)"}},
         "nscd -i hosts\n"},
        {"a tool that is killed",
         [](const FakeCacheRoot& f) {
             f.daemonRuns(kResolved);
             f.install("/usr/bin/resolvectl", "kill -9 $$");
         },
         {{}, {"systemd-resolved: @/usr/bin/resolvectl failed (signal 9)"}},
         "resolvectl --no-ask-password flush-caches\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(fake.root);
        fs::create_directories(fake.root);
        c.setUp(fake);
        CacheFlushReport expected = c.report;
        for (auto& failure : expected.failed) {
            if (const auto at = failure.find('@'); at != std::string::npos)
                failure.replace(at, 1, fake.root.string());
        }
        EXPECT_EQ(flush(), expected);
        EXPECT_EQ(fake.calls(), c.calls);
    }
}

// A tool that hangs would keep the window's write from ever reporting: it is killed at its
// time-out, also when it has closed its output and goes on.
TEST_F(HelperCacheFlush, AToolThatHangsIsKilledAtItsTimeOut) {
    for (const char* body : {"exec sleep 30", "exec >/dev/null 2>&1; exec sleep 30"}) {
        SCOPED_TRACE(body);
        fake.daemonRuns(kNscdSocket);
        fake.install("/usr/sbin/nscd", body);
        const auto start = std::chrono::steady_clock::now();
        const CacheFlushReport report = flush(std::chrono::milliseconds(200));
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
        EXPECT_EQ(report,
                  (CacheFlushReport{
                      {}, {"nscd: " + fake.below("/usr/sbin/nscd").string() + " did not finish"}}));
    }
}

// The tools run as root: nothing of the caller's may reach them through the helper, neither
// its environment nor its descriptors nor the signals it ignores or blocks.
TEST_F(HelperCacheFlush, AToolGetsNothingOfTheHelpers) {
    const fs::path seen = dir / "seen";
    fake.daemonRuns(kNscdSocket);
    fake.install("/usr/sbin/nscd", "{ env; echo fd0=$(readlink /proc/$$/fd/0); ls /proc/$$/fd | "
                                   "sed 's/^/fd /'; grep -E '^Sig(Ign|Blk)' /proc/$$/status; } "
                                   "> '" +
                                       seen.string() + "'");
    ::setenv("HOSTKITE_TEST_SECRET", "from the caller", 1);
    const int open = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY); // no O_CLOEXEC
    ASSERT_GE(open, 3);
    struct sigaction ignore {
    }, before{};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGINT, &ignore, &before);
    sigset_t term, mask;
    sigemptyset(&term);
    sigaddset(&term, SIGTERM);
    ::pthread_sigmask(SIG_BLOCK, &term, &mask);

    const CacheFlushReport report = flush();

    ::pthread_sigmask(SIG_SETMASK, &mask, nullptr);
    ::sigaction(SIGINT, &before, nullptr);
    ::close(open);
    ::unsetenv("HOSTKITE_TEST_SECRET");
    EXPECT_EQ(report, (CacheFlushReport{{"nscd"}, {}}));
    const std::string said = "\n" + TempDir::readFile(seen);
    EXPECT_NE(said.find("\nPATH=/usr/sbin:/usr/bin:/sbin:/bin\n"), std::string::npos) << said;
    EXPECT_EQ(said.find("HOSTKITE_TEST_SECRET"), std::string::npos) << said;
    EXPECT_NE(said.find("fd0=/dev/null\n"), std::string::npos) << said;
    EXPECT_EQ(said.find("fd " + std::to_string(open) + "\n"), std::string::npos) << said;
    // The standard signals, 1 to 31; glibc keeps its two internal ones to itself.
    auto signals = [&](const std::string& field) {
        const auto at = said.find("\n" + field + ":\t");
        return at == std::string::npos
                   ? ~0ULL
                   : std::strtoull(said.c_str() + at + field.size() + 3, nullptr, 16);
    };
    EXPECT_EQ(signals("SigIgn") & 0x7fffffffULL, 0U) << said;
    EXPECT_EQ(signals("SigBlk") & 0x7fffffffULL, 0U) << said;
}

struct HelperOutput {
    int status = -1;
    std::string out, err;
};

// The test build of the helper, as the window starts it: `input` on its standard input, what it
// writes on each of the other two kept apart.
HelperOutput runHelper(const std::vector<std::string>& environment, const std::string& input,
                       std::vector<std::string> args = {}) {
    int in[2], out[2], err[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0)
        return {};
    std::vector<char*> argv{const_cast<char*>(HOSTKITE_APPLY_TEST_PROGRAM)};
    for (auto& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const auto& variable : environment)
        envp.push_back(const_cast<char*>(variable.c_str()));
    envp.push_back(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(in[0], 0);
        ::dup2(out[1], 1);
        ::dup2(err[1], 2);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(99);
    }
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    // A HOSTS text of a few lines fits in the pipe, and the helper says little.
    [[maybe_unused]] const ssize_t written = ::write(in[1], input.data(), input.size());
    ::close(in[1]);
    HelperOutput run;
    char buffer[512];
    for (auto [fd, text] : {std::pair{out[0], &run.out}, std::pair{err[0], &run.err}}) {
        for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
            text->append(buffer, static_cast<std::size_t>(n));
        ::close(fd);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    return run;
}

// The helper flushes only after a write, says so on its standard output, and its test build
// reaches no tool outside the directory it is given.
TEST_F(HelperCacheFlush, TheHelperFlushesAfterAWriteAndSaysWhich) {
    const std::string kOld = "192.0.2.1 old.test\n";
    const std::string kNew = "198.51.100.2 new.test\n";
    const fs::path etc = dir / "etc";
    const std::string etcVariable = "HOSTKITE_APPLY_TEST_ETC=" + etc.string();
    const std::string rootVariable = "HOSTKITE_APPLY_TEST_CACHE_ROOT=" + fake.root.string();
    const std::string basedOnOld = "--based-on=" + ContentHash::of(kOld).toArgument();
    struct {
        const char* name;
        std::vector<std::string> environment;
        std::vector<std::string> args;
        int status;
        bool written;
        std::string out;
    } const cases[] = {
        {"a write",
         {etcVariable, rootVariable},
         {basedOnOld},
         0,
         true,
         "flushed: systemd-resolved, nscd\n"},
        {"a write refused", {etcVariable, rootVariable}, {"--based-on=none"}, 5, false, ""},
        {"only finishing a write", {etcVariable, rootVariable}, {"--finish"}, 0, false, ""},
        {"a test build told no root", {etcVariable}, {basedOnOld}, 0, true, ""},
        {"a root that is no absolute path",
         {etcVariable, "HOSTKITE_APPLY_TEST_CACHE_ROOT=relative/root"},
         {basedOnOld},
         2,
         false,
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(etc);
        fs::create_directory(etc);
        fs::permissions(etc, fs::perms(0755));
        std::ofstream(etc / "hosts") << kOld;
        fs::remove(fake.log());
        fake.bothDaemonsRun();
        fake.bothToolsInstalled();
        const HelperOutput run = runHelper(c.environment, kNew, c.args);
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_EQ(TempDir::readFile(etc / "hosts"), c.written ? kNew : kOld);
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(fake.calls(), c.out.empty() ? ""
                                              : "resolvectl --no-ask-password flush-caches\n"
                                                "nscd -i hosts\n");
    }
}

} // namespace
