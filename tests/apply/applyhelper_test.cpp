// The rules of hostkite-apply, the helper that writes the system's HOSTS file for a user who
// may not: its test build (HOSTKITE_APPLY_TEST_PROGRAM) is run as a child process on a
// temporary directory standing in for /etc, with the caller's side of each case (input,
// arguments, umask, closed descriptors, timers, limits) set up in the child before exec.

#include "apply/applyhosts.h"
#include "hosts/contenthash.h"
#include "hosts/hostsjournal.h"
#include "hosts/hostslock.h"
#include "support/resultprinters.h"
#include "support/tempdir.h"

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// An owner other than root, used as user and as group. Files, links and a journal are handed to it
// so that the helper, running as root, meets something that belongs to another user.
constexpr uid_t kNobody = 65534;

// A run that never started, because a pipe could not be made, keeps the defaults. The tests expect
// statuses of 0 and up, so the -1 fails them instead of passing unseen.
struct HelperRun {
    int status = -1; // exit status, or -signal
    std::string said;
};

// What the caller does to the process it starts the helper in, before exec.
using CallerSide = std::function<void()>;

// Starts the helper and returns once it has ended. A thread feeds the input while this one
// collects standard error up to its end; only then is the child waited for. Feeding 64 MB from the
// same thread could block for good, with each side waiting on a full pipe.
HelperRun runHelper(const fs::path& etc, const std::string& input,
                    std::vector<std::string> args = {}, const CallerSide& caller = {},
                    bool closeInput = false) {
    int in[2], err[2];
    // Close-on-exec matters for in[1]: a helper that kept the write end of its own input open
    // would never see that input end. Only the copies that dup2 makes at 0 and 2 outlive the exec.
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0)
        return {};
    // The pointers lead into args, which is a copy of this function's own and so stays in place
    // until the exec. The list must end in a null pointer.
    std::vector<char*> argv{const_cast<char*>(HOSTKITE_APPLY_TEST_PROGRAM)};
    for (auto& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    const std::string etcVariable = "HOSTKITE_APPLY_TEST_ETC=" + etc.string();
    // The helper's whole environment is this one variable; nothing of the test program's own
    // reaches it.
    char* envp[] = {const_cast<char*>(etcVariable.c_str()), nullptr};
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(err[1], 2);
        // With the input closed the feeder still runs. Its write fails once the last read end is
        // gone, which ends it.
        if (closeInput)
            ::close(0);
        else
            ::dup2(in[0], 0);
        // Runs in the child alone and after the descriptors are in place, so that a caller closing
        // 2 closes the helper's end of the pipe. The umask, the limits, the blocked and pending
        // signals and the timers set here all carry over the exec.
        if (caller)
            caller();
        ::execve(argv[0], argv.data(), envp);
        ::_exit(99);
    }
    ::close(in[0]);
    ::close(err[1]);
    // The helper stops reading at a refusal; the rest of the input then goes nowhere.
    std::thread feeder([fd = in[1], &input] {
        std::string_view rest = input;
        while (!rest.empty()) {
            const ssize_t n = ::write(fd, rest.data(), rest.size());
            // A helper that has stopped reading makes the write fail with EPIPE. That comes back
            // as an error, and does not kill the test program, only because SetUp ignores SIGPIPE.
            if (n <= 0)
                break;
            rest.remove_prefix(static_cast<std::size_t>(n));
        }
        ::close(fd);
    });
    HelperRun run;
    char buffer[512];
    // Ends when no process holds the write end any more, which is why the parent's own copy had to
    // be closed above. If the helper's standard error was closed, this ends early and waitpid does
    // the waiting.
    for (ssize_t n; (n = ::read(err[0], buffer, sizeof buffer)) > 0;)
        run.said.append(buffer, static_cast<std::size_t>(n));
    ::close(err[0]);
    // The feeder refers to the caller's input, and a thread destroyed without a join ends the
    // program, so it is joined before anything returns.
    feeder.join();
    int status = 0;
    ::waitpid(child, &status, 0);
    // An exit with 5 gives 5; a death by SIGALRM, signal 14, gives -14. A signal can thus never
    // pass for one of the helper's statuses.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    return run;
}

struct FileState {
    std::string content;
    mode_t mode = 0;
    uid_t uid = 0;
    gid_t gid = 0;
};

// Follows symbolic links, so for a linked hosts file this is the state of the file it points to. A
// missing file is told by the content "<missing>", which RulesTable compares against.
FileState stateOf(const fs::path& file) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0)
        return {"<missing>"};
    // The mask drops the file type and keeps the permission bits: 0100640 becomes 0640.
    return {TempDir::readFile(file), st.st_mode & 07777, st.st_uid, st.st_gid};
}

const std::string kOld = "192.0.2.1 old.test\n";
// The comment, the run of spaces and the lone # at the end would not survive a helper that parsed
// and reformatted the text. It has to arrive byte for byte.
const std::string kNew = "# changed\n198.51.100.2     new.test          #\n";

class ApplyHelper : public ::testing::Test {
protected:
    void SetUp() override {
        // Owners and other users' links only mean something when the helper is root.
        if (::geteuid() != 0) {
            // A skipped test looks like success in an automated run, so there the lack of root is
            // a failure. Either way SetUp returns here and the test body does not run.
            if (const char* ci = std::getenv("CI"); ci && std::string(ci) == "true")
                FAIL() << "the helper's rules are tested as root";
            GTEST_SKIP() << "the helper's rules are tested as root";
        }
        ::signal(SIGPIPE, SIG_IGN);
        etc = dir / "etc";
        fs::create_directory(etc);
        // Set outright, since the umask takes part in the mode of a new directory and the helper
        // refuses one that other users may write to.
        fs::permissions(etc, fs::perms(0755));
        hosts = etc / "hosts";
    }
    TempDir dir;
    fs::path etc, hosts;
};

// Each case: what is there before, what the caller hands over, and what must come of it.
struct Case {
    // The cases below fill these fields by position, so a new field belongs at the end with a
    // default, as closeInput has.
    const char* name;
    std::function<void(const fs::path& etc)> setUp;
    std::string input;
    std::vector<std::string> args;
    CallerSide caller;
    int status;
    // Empty when nothing can be said, as with standard error closed; the checks of the message are
    // then left out.
    const char* says; // part of the one line on standard error
    bool replaced;    // hosts then holds the input, with its old mode and owner
    bool closeInput = false;
};

// The stream is a temporary and is closed at the end of its statement, so the text is on disk
// before the mode is set. The chmod makes the mode exact whatever the umask.
void writeOld(const fs::path& etc, mode_t mode = 0644) {
    std::ofstream(etc / "hosts", std::ios::binary) << kOld;
    ::chmod((etc / "hosts").c_str(), mode);
}

TEST_F(ApplyHelper, RulesTable) {
    const std::string overLimit(kMaxHostsText + 1, 'x');
    // \xe9 opens a three-byte sequence but a full stop follows it, and \xff and \xfe occur nowhere
    // in UTF-8. A helper that decoded the text on its way would alter it.
    const std::string invalidUtf8 = "192.0.2.9 caf\xe9.test # \xff\xfe\n";
    const std::string basedOnOld = "--based-on=" + ContentHash::of(kOld).toArgument();
    // The hash of a text that is never on disk here, as a caller would send that had read the file
    // before someone else changed it.
    const std::string basedOnOther =
        "--based-on=" + ContentHash::of("192.0.2.1 other.test\n").toArgument();
    const std::vector<Case> cases = {
        // What the caller's change is based on, against what the file holds now.
        {"writes over the text the change was based on",
         [](const fs::path& etc) { writeOld(etc); },
         kNew,
         {basedOnOld},
         {},
         0,
         "replaced",
         true},
        {"refuses a file that another program changed",
         [](const fs::path& etc) { writeOld(etc); },
         kNew,
         {basedOnOther},
         {},
         5,
         "was changed by another program",
         false},
        {"refuses a file that another program created",
         [](const fs::path& etc) { writeOld(etc); },
         kNew,
         {"--based-on=none"},
         {},
         5,
         "was changed by another program",
         false},
        {"creates the file where there was none",
         [](const fs::path&) {},
         kNew,
         {"--based-on=none"},
         {},
         0,
         "replaced",
         true},
        {"writes again a file that another program removed",
         [](const fs::path&) {},
         kNew,
         {basedOnOld},
         {},
         0,
         "replaced",
         true},
        {"takes no malformed hash",
         [](const fs::path& etc) { writeOld(etc); },
         kNew,
         {"--based-on=ABC"},
         {},
         2,
         "unknown argument",
         false},
        {"takes one hash only",
         [](const fs::path& etc) { writeOld(etc); },
         kNew,
         {basedOnOld, basedOnOld},
         {},
         2,
         "unknown argument",
         false},
        {"replaces the file, keeping mode and owner",
         [](const fs::path& etc) {
             // Both differ from what a new file gets, 0644 and root, so losing either the mode or
             // the owner shows.
             writeOld(etc, 0640);
             ::chown((etc / "hosts").c_str(), kNobody, kNobody);
         },
         kNew,
         {},
         {},
         0,
         "replaced",
         true},
        {"writes invalid UTF-8 byte for byte",
         [](const fs::path& etc) { writeOld(etc); },
         invalidUtf8,
         {},
         {},
         0,
         "replaced",
         true},
        {"writes an empty text",
         [](const fs::path& etc) { writeOld(etc); },
         "",
         {},
         {},
         0,
         "replaced",
         true},
        {"refuses a NUL byte",
         [](const fs::path& etc) { writeOld(etc); },
         std::string("192.0.2.1 a.test\n\0", 18),
         {},
         {},
         3,
         "NUL byte",
         false},
        {"refuses more than 64 MB",
         [](const fs::path& etc) { writeOld(etc); },
         overLimit,
         {},
         {},
         3,
         "larger than 64 MB",
         false},
        {"refuses a closed standard input",
         [](const fs::path& etc) { writeOld(etc); },
         kNew,
         {},
         {},
         3,
         "no standard input",
         false,
         true},
        {"takes no path as an argument",
         [](const fs::path& etc) { writeOld(etc); },
         kNew,
         {"/tmp/elsewhere"},
         {},
         2,
         "unknown argument",
         false},
        {"refuses a directory in the file's place",
         [](const fs::path& etc) { fs::create_directory(etc / "hosts"); },
         kNew,
         {},
         {},
         4,
         "not a regular file",
         false},
        {"refuses a directory that others may write to",
         [](const fs::path& etc) {
             writeOld(etc);
             fs::permissions(etc, fs::perms(0777));
         },
         kNew,
         {},
         {},
         4,
         "other users may write",
         false},
        {"refuses a link owned by another user",
         [](const fs::path& etc) {
             std::ofstream(etc / "real", std::ios::binary) << kOld;
             // The target is relative and so lies within etc. Only the link changes hands: lchown
             // does not follow it, and the file behind it stays root's.
             fs::create_symlink("real", etc / "hosts");
             ::lchown((etc / "hosts").c_str(), kNobody, kNobody);
         },
         kNew,
         {},
         {},
         4,
         "symbolic link owned by another user",
         false},
        {"ignores the caller's umask",
         [](const fs::path&) {},
         kNew,
         {},
         [] { ::umask(0077); },
         0,
         "replaced",
         true},
        {"survives a timer signal the caller left pending",
         [](const fs::path& etc) { writeOld(etc); },
         kNew,
         {},
         [] {
             // Blocked, the signal waits for the helper to unblock it after exec.
             sigset_t alarmOnly;
             sigemptyset(&alarmOnly);
             sigaddset(&alarmOnly, SIGALRM);
             ::sigprocmask(SIG_BLOCK, &alarmOnly, nullptr);
             ::alarm(0);
             // Fires once after 1000 microseconds; the zero interval means no repeat.
             const itimerval soon{{0, 0}, {0, 1000}};
             ::setitimer(ITIMER_REAL, &soon, nullptr);
             // Waits until the signal is truly pending, so that the exec never races the timer. A
             // helper that let it through with its default action would die and give -14.
             while (true) {
                 sigset_t pending;
                 ::sigpending(&pending);
                 if (sigismember(&pending, SIGALRM))
                     break;
             }
         },
         0,
         "replaced",
         true},
        {"survives the caller's file size limit",
         [](const fs::path& etc) { writeOld(etc); },
         kNew,
         {},
         [] {
             // Only the soft limit is 8 bytes, less than the text to be written. The hard one is
             // unlimited, so it can be raised again; left as it is, a write past 8 bytes brings
             // SIGXFSZ, which kills by default.
             const rlimit tiny{8, RLIM_INFINITY};
             ::setrlimit(RLIMIT_FSIZE, &tiny);
         },
         0,
         "replaced",
         true},
        {"writes nothing of its own into the file when standard error is closed",
         [](const fs::path& etc) { writeOld(etc); },
         kNew,
         {},
         [] { ::close(2); },
         0,
         "",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty directory, so neither files nor a mode such as 0777 carry
        // over from the one before.
        fs::remove_all(etc);
        fs::create_directory(etc);
        fs::permissions(etc, fs::perms(0755));
        c.setUp(etc);
        // Taken after setUp and before the run, as the cases that refuse are judged by nothing
        // having changed.
        const FileState before = stateOf(hosts);
        const HelperRun run = runHelper(etc, c.input, c.args, c.caller, c.closeInput);
        EXPECT_EQ(run.status, c.status) << run.said;
        if (*c.says) {
            EXPECT_NE(run.said.find(c.says), std::string::npos) << run.said;
            EXPECT_TRUE(run.said.starts_with("hostkite-apply: ")) << run.said;
            EXPECT_EQ(std::count(run.said.begin(), run.said.end(), '\n'), 1) << run.said;
        }
        const FileState after = stateOf(hosts);
        if (c.replaced) {
            // Also catches a message that landed in the file: with 2 closed, the next file opened
            // may get that number, and whatever is written to standard error goes into it.
            EXPECT_EQ(after.content, c.input);
            // A file that was there keeps its mode and owner; a new one is root's, 0644.
            const FileState expected =
                before.content == "<missing>"
                    ? FileState{c.input, 0644, 0, 0}
                    : FileState{c.input, before.mode, before.uid, before.gid};
            // Decides the umask case: under 0077 a plain create with 0644 would leave 0600.
            EXPECT_EQ(after.mode, expected.mode);
            EXPECT_EQ(after.uid, expected.uid);
            EXPECT_EQ(after.gid, expected.gid);
        } else {
            EXPECT_EQ(after.content, before.content);
            EXPECT_EQ(after.mode, before.mode);
        }
        // Only the file itself (and a backup when asked for) is there afterwards.
        for (const auto& entry : fs::directory_iterator(etc)) {
            // No case in the table passes --backup, so a hosts.hkbak counts as left behind too,
            // like a journal or a temporary file.
            const std::string name = entry.path().filename().string();
            EXPECT_TRUE(name == "hosts" || name == "real") << "left behind: " << name;
        }
    }
}

TEST_F(ApplyHelper, BackupOnlyWhenAskedAndAsTheFileWas) {
    writeOld(etc, 0600);
    HelperRun run = runHelper(etc, kNew);
    ASSERT_EQ(run.status, 0) << run.said;
    EXPECT_FALSE(fs::exists(etc / "hosts.hkbak")) << "a later write keeps the backup as it is";

    // The backup holds the text from just before this write, which is kNew from the first run and
    // not kOld.
    run = runHelper(etc, "192.0.2.7 third.test\n", {"--backup"});
    ASSERT_EQ(run.status, 0) << run.said;
    const FileState backup = stateOf(etc / "hosts.hkbak");
    EXPECT_EQ(backup.content, kNew);
    EXPECT_EQ(backup.mode, 0600u) << "no more readable than the file";

    run = runHelper(etc, "192.0.2.8 fourth.test\n");
    ASSERT_EQ(run.status, 0) << run.said;
    EXPECT_EQ(stateOf(etc / "hosts.hkbak").content, kNew);
    EXPECT_EQ(stateOf(hosts).content, "192.0.2.8 fourth.test\n");
}

TEST_F(ApplyHelper, KeepsRootsLinkAndWritesWhereItPoints) {
    fs::create_directory(dir / "real");
    std::ofstream(dir / "real" / "hosts", std::ios::binary) << kOld;
    // The test runs as root, so the link is root's own, unlike the one refused in the table.
    fs::create_symlink(dir / "real" / "hosts", hosts);
    const HelperRun run = runHelper(etc, kNew, {"--backup"});
    ASSERT_EQ(run.status, 0) << run.said;
    EXPECT_TRUE(fs::is_symlink(hosts));
    EXPECT_EQ(TempDir::readFile(dir / "real" / "hosts"), kNew);
    // The backup lies beside the link, not beside the file it points to.
    EXPECT_EQ(TempDir::readFile(etc / "hosts.hkbak"), kOld);
}

// The helper takes the lock that every Hostkite writer takes: it waits while another holds it,
// and writes once it is let go.
TEST_F(ApplyHelper, WaitsForTheLockOfAnotherWriter) {
    writeOld(etc);
    HostsLock other;
    ASSERT_TRUE(other.take(hosts).ok);
    // runHelper returns only when the helper has ended, so it needs a thread of its own while this
    // one holds the lock.
    auto run = std::async(std::launch::async, [&] {
        return runHelper(etc, kNew, {"--based-on=" + ContentHash::of(kOld).toArgument()});
    });
    EXPECT_EQ(run.wait_for(std::chrono::milliseconds(500)), std::future_status::timeout);
    EXPECT_EQ(stateOf(hosts).content, kOld);
    // Must come before get(): the helper waits for the lock, and get() waits for the helper.
    other.release();
    const HelperRun done = run.get();
    EXPECT_EQ(done.status, 0) << done.said;
    EXPECT_EQ(stateOf(hosts).content, kNew);
}

// Text the file holds already is not written again: the file keeps its inode and times.
TEST_F(ApplyHelper, LeavesAFileThatHoldsTheTextAlone) {
    std::ofstream(hosts, std::ios::binary) << kNew;
    struct stat before {};
    ASSERT_EQ(::stat(hosts.c_str(), &before), 0);
    ::usleep(10000);
    // The pause of 10 ms just before lets the clock move on, so that a second write would leave a
    // different time.
    const HelperRun run =
        runHelper(etc, kNew, {"--based-on=" + ContentHash::of(kNew).toArgument()});
    EXPECT_EQ(run.status, 0) << run.said;
    struct stat after {};
    ASSERT_EQ(::stat(hosts.c_str(), &after), 0);
    // A new inode would betray a file put in the old one's place; the times below betray a write
    // into the same file.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
}

// A write in place that a crash or a kill cut short (its journal complete, the file half old,
// half new): --finish only finishes it; a write finishes it first and is then refused as one
// based on another text. The backup keeps the file as it was before the write cut short.
TEST_F(ApplyHelper, FinishesAWriteCutShortFirst) {
    // The first 12 bytes are new and the rest old: "# changed\n19" and then "d.test\n". It equals
    // neither text, so the checks can tell all three apart.
    const std::string cut = kNew.substr(0, 12) + kOld.substr(12);
    // Sets up file, backup and journal afresh, as each run may have used them up. The journal
    // comes last because its attributes are asked for by the path of hosts, which must exist by
    // then. A failed ASSERT leaves only this lambda, not the test.
    auto leaveCutShort = [&] {
        std::ofstream(hosts, std::ios::binary | std::ios::trunc) << cut;
        std::ofstream(etc / "hosts.hkbak", std::ios::binary | std::ios::trunc) << kOld;
        ASSERT_TRUE(
            writeJournal(etc / "hosts.hkjournal", FileText::of(kNew), journalAttributes(hosts)).ok);
    };
    leaveCutShort();
    HelperRun run = runHelper(etc, "", {"--finish"});
    EXPECT_EQ(run.status, 0) << run.said;
    EXPECT_NE(run.said.find("finished the write of"), std::string::npos) << run.said;
    EXPECT_EQ(stateOf(hosts).content, kNew);
    EXPECT_FALSE(fs::exists(etc / "hosts.hkjournal"));
    EXPECT_EQ(stateOf(etc / "hosts.hkbak").content, kOld);
    // With no journal left there is nothing to finish, and that is a success as well.
    run = runHelper(etc, "", {"--finish"});
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.said.find("no write of"), std::string::npos) << run.said;

    leaveCutShort();
    // The hash fits the half-written text the caller saw. Finishing the journal first turns the
    // file into kNew, so the hash no longer fits and third.test is not written. The backup stays
    // kOld although --backup was given.
    run = runHelper(etc, "192.0.2.7 third.test\n",
                    {"--backup", "--based-on=" + ContentHash::of(cut).toArgument()});
    EXPECT_EQ(run.status, 5) << run.said;
    EXPECT_NE(run.said.find("finished a write of"), std::string::npos) << run.said;
    EXPECT_EQ(stateOf(hosts).content, kNew);
    EXPECT_EQ(stateOf(etc / "hosts.hkbak").content, kOld);

    // Only on its own; and a journal that another user could have written is refused.
    EXPECT_EQ(runHelper(etc, "", {"--finish", "--backup"}).status, 2);
    leaveCutShort();
    ASSERT_EQ(::chown((etc / "hosts.hkjournal").c_str(), kNobody, kNobody), 0);
    run = runHelper(etc, "", {"--finish"});
    EXPECT_EQ(run.status, 4) << run.said;
    // A refused journal is not applied, not even in part: the file stays cut short.
    EXPECT_EQ(stateOf(hosts).content, cut);
}

// The reading rule on its own, at the edge of its limit.
TEST(ReadHostsText, StopsAtTheLimitAndAtANul) {
    // A limit of 8 shows the edge without 64 MB of input: 8 bytes pass and 9 do not. The NUL case
    // gives its length, as a string made from the bare literal would stop before the NUL.
    struct {
        std::string input;
        std::size_t limit;
        Result::Kind kind;
    } const cases[] = {
        {"12345678", 8, Result::Kind::None},
        {"123456789", 8, Result::Kind::BadInput},
        {std::string("1\0", 2), 8, Result::Kind::BadInput},
        {"", 8, Result::Kind::None},
    };
    for (const auto& c : cases) {
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        // Nobody reads yet, but these few bytes fit in the pipe and the write does not block. The
        // write end is closed before reading, or the reader would wait for more.
        ASSERT_EQ(::write(fds[1], c.input.data(), c.input.size()),
                  static_cast<ssize_t>(c.input.size()));
        ::close(fds[1]);
        std::string text;
        const Result read = readHostsText(fds[0], text, c.limit);
        ::close(fds[0]);
        EXPECT_EQ(read.kind, c.kind) << c.input << ": " << read.message;
        // The text is compared only when it was accepted; after a refusal nothing is asked of it.
        if (c.kind == Result::Kind::None) {
            EXPECT_EQ(text, c.input);
        }
    }
}

} // namespace
