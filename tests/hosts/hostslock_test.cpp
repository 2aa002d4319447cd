// The lock that Hostkite processes take to write the HOSTS file: who waits for whom, what
// releases it, and which file it ends up on when the file is replaced meanwhile.
#include "hosts/childprocess.h"
#include "hosts/hostsfile.h"
#include "hosts/hostslock.h"
#include "hosts/hosttable.h"
#include "support/resultprinters.h"
#include "support/tempdir.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <memory>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Ends a child process at the end of a test, whatever happened.
struct Child {
    pid_t pid = -1;
    ~Child() {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
};

// One line from `fd` (up to its '\n'), or what there was when it closed.
std::string readLine(int fd) {
    std::string line;
    char c = 0;
    while (::read(fd, &c, 1) == 1 && c != '\n')
        line.push_back(c);
    return line;
}

void say(int fd, const std::string& line) {
    const std::string out = line + "\n";
    [[maybe_unused]] const ssize_t n = ::write(fd, out.data(), out.size());
}

// A process of its own that takes the lock of `path` (waiting up to `wait`), says "locked" or
// why not on its pipe, and holds the lock until it reads a line (or is killed).
class LockingProcess {
public:
    LockingProcess(const fs::path& path, std::chrono::milliseconds wait) {
        int toChild[2], fromChild[2];
        if (::pipe(toChild) != 0 || ::pipe(fromChild) != 0)
            return;
        m_child.pid = ::fork();
        if (m_child.pid == 0) {
            // Only its pipes: a descriptor of the test's own lock, inherited, would hold that
            // lock for as long as the child lives.
            const int in = ::dup2(toChild[0], 100), out = ::dup2(fromChild[1], 101);
            ::close_range(3, in - 1, 0);
            ::close_range(out + 1, ~0U, 0);
            HostsLock lock;
            const Result taken = lock.take(path, wait);
            say(out, taken.ok ? "locked" : taken.message);
            readLine(in);
            ::_exit(0);
        }
        ::close(toChild[0]);
        ::close(fromChild[1]);
        m_in = fromChild[0];
        m_out = toChild[1];
    }
    ~LockingProcess() {
        ::close(m_in);
        ::close(m_out);
    }
    // What the child said about taking the lock (blocks until it said it).
    std::string outcome() { return m_said ? *m_said : *(m_said = readLine(m_in)); }
    // Whether it has said anything yet, after waiting `wait`.
    bool saidWithin(std::chrono::milliseconds wait) {
        pollfd ready{m_in, POLLIN, 0};
        return ::poll(&ready, 1, static_cast<int>(wait.count())) > 0;
    }
    void release() { say(m_out, "release"); }
    void kill() {
        ::kill(m_child.pid, SIGKILL);
        ::waitpid(m_child.pid, nullptr, 0);
        m_child.pid = -1;
    }

private:
    Child m_child;
    int m_in = -1, m_out = -1;
    std::optional<std::string> m_said;
};

class HostsLockTest : public testing::Test {
protected:
    void SetUp() override { dir.write("hosts", "192.0.2.1 a.test\n"); }
    fs::path hosts() const { return dir / "hosts"; }
    // Whether a fresh holder (another open file description) gets the lock within `wait`.
    bool lockableWithin(const fs::path& path, std::chrono::milliseconds wait) const {
        HostsLock other;
        return other.take(path, wait).ok;
    }
    TempDir dir;
};

// A second holder, in this process or another, waits while the lock is held and gets it as
// soon as it is let go: by release(), by the end of the holding process, or by kill -9.
TEST_F(HostsLockTest, ASecondHolderWaitsUntilTheFirstLetsGo) {
    struct Case {
        const char* name;
        bool otherProcessWaits; // the waiter is another process; else another lock object here
        bool killHolder;        // the holder is another process, ended by SIGKILL
    };
    for (const Case& c : {Case{"another open file description waits", false, false},
                          Case{"another process waits", true, false},
                          Case{"the holder process is killed", false, true}}) {
        SCOPED_TRACE(c.name);
        HostsLock mine;
        std::unique_ptr<LockingProcess> holder;
        if (c.killHolder) {
            holder = std::make_unique<LockingProcess>(hosts(), 5000ms);
            ASSERT_EQ(holder->outcome(), "locked");
        } else {
            ASSERT_TRUE(mine.take(hosts()).ok);
            EXPECT_TRUE(mine.holdsFile());
        }
        std::unique_ptr<LockingProcess> waiter;
        std::future<Result> waiting;
        HostsLock second;
        if (c.otherProcessWaits) {
            waiter = std::make_unique<LockingProcess>(hosts(), 10000ms);
            EXPECT_FALSE(waiter->saidWithin(300ms)) << "took a lock that is held";
        } else {
            waiting = std::async(std::launch::async, [&] { return second.take(hosts(), 10000ms); });
            EXPECT_EQ(waiting.wait_for(300ms), std::future_status::timeout)
                << "took a lock that is held";
        }
        if (c.killHolder)
            holder->kill();
        else
            mine.release();
        if (waiter) {
            EXPECT_EQ(waiter->outcome(), "locked");
        } else {
            const Result got = waiting.get();
            EXPECT_TRUE(got.ok) << got.message;
            EXPECT_FALSE(lockableWithin(hosts(), 0ms)) << "the second holder holds it now";
        }
    }
}

TEST_F(HostsLockTest, AWaitBeyondItsBoundEndsWithAClearError) {
    LockingProcess holder(hosts(), 5000ms);
    ASSERT_EQ(holder.outcome(), "locked");
    HostsLock mine;
    const auto start = std::chrono::steady_clock::now();
    const Result taken = mine.take(hosts(), 200ms);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 200ms) << "it did wait";
    EXPECT_FALSE(taken.ok);
    EXPECT_EQ(taken.kind, Result::Kind::Locked);
    EXPECT_EQ(taken.message, hosts().string() + " is locked by another program; try again");
    EXPECT_FALSE(mine.holdsFile());
}

// Another writer renames a new file over the name while this one waits for the old file's
// lock, which its holder keeps: the waiter locks the new file instead.
TEST_F(HostsLockTest, AWaiterLocksTheFileThatARenamePutInPlace) {
    LockingProcess holder(hosts(), 5000ms);
    ASSERT_EQ(holder.outcome(), "locked");
    HostsLock mine;
    auto waiting = std::async(std::launch::async, [&] { return mine.take(hosts(), 10000ms); });
    ASSERT_EQ(waiting.wait_for(200ms), std::future_status::timeout);
    dir.write("replacement", "192.0.2.2 b.test\n");
    fs::rename(dir / "replacement", hosts());
    const Result got = waiting.get();
    ASSERT_TRUE(got.ok) << got.message;
    EXPECT_FALSE(lockableWithin(hosts(), 0ms)) << "the new file is the one locked";
    EXPECT_EQ(holder.outcome(), "locked") << "the old file's holder still holds it";
}

TEST_F(HostsLockTest, AMissingFileHasNothingToLockAndIsNotCreated) {
    fs::remove(hosts());
    HostsLock mine;
    EXPECT_TRUE(mine.take(hosts()).ok);
    EXPECT_FALSE(mine.holdsFile());
    EXPECT_FALSE(fs::exists(hosts()));
}

// What the lock is taken on: a link the writer follows is locked at its target; a link that
// the writer refuses, a directory or a FIFO are not locked at all.
TEST_F(HostsLockTest, LocksWhatTheWriterWouldWrite) {
    fs::create_directory(dir / "real");
    dir.write("real/hosts", "192.0.2.1 a.test\n");
    fs::create_symlink(dir / "real/hosts", dir / "link");
    HostsLock viaLink;
    ASSERT_TRUE(viaLink.take(dir / "link").ok);
    EXPECT_FALSE(lockableWithin(dir / "real/hosts", 0ms)) << "the target is locked";
    viaLink.release();

    fs::create_directory(dir / "directory");
    ::mkfifo((dir / "fifo").c_str(), 0600);
    for (const char* name : {"directory", "fifo"}) {
        HostsLock lock;
        const Result taken = lock.take(dir / name, 0ms);
        EXPECT_FALSE(taken.ok) << name;
        EXPECT_NE(taken.kind, Result::Kind::Locked) << name;
    }
    if (::geteuid() == 0) {
        // Another user's link could point root's write anywhere.
        ASSERT_EQ(::lchown((dir / "link").c_str(), 65534, 65534), 0);
        HostsLock lock;
        const Result taken = lock.take(dir / "link", 0ms);
        EXPECT_FALSE(taken.ok);
        EXPECT_NE(taken.message.find("symbolic link owned by another user"), std::string::npos)
            << taken.message;
    }
}

// Only who may write the file can hold its lock: another user cannot keep root from writing.
TEST_F(HostsLockTest, AUserWhoMayNotWriteTheFileCannotHoldItsLock) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to be the other user";
    ::chmod(dir.path().c_str(), 0755);
    ::chmod(hosts().c_str(), 0644);
    const std::string heard = inChild([&] {
        if (!becomeOrdinaryUser())
            return std::string("cannot give up root");
        HostsLock lock;
        const Result taken = lock.take(hosts(), 0ms);
        if (taken.ok)
            return std::string("locked");
        // Whatever else it tries, root still gets the lock.
        return lockableWithin(hosts(), 0ms) ? "took it" : taken.message;
    });
    EXPECT_EQ(heard, "no permission to write " + hosts().string());
    EXPECT_TRUE(lockableWithin(hosts(), 0ms));
}

// The lock held across a read, change and write: no other Hostkite process gets it in
// between, also not on the file that the write put in the old one's place.
TEST_F(HostsLockTest, AHolderKeepsTheLockAcrossItsOwnWrites) {
    HostsFile file(dir.path());
    HostTable table;
    auto held = file.holdLock();
    ASSERT_TRUE(held.ok()) << held.result().message;
    file.readHostsFile(table, nullptr);
    // Kept open, so that no new file gets the old one's inode number.
    const int original = ::open(hosts().c_str(), O_RDONLY | O_CLOEXEC);
    struct stat before {};
    ::fstat(original, &before);
    for (const char* name : {"b.test", "c.test"}) {
        table.at(0)->setHostName(name);
        ASSERT_TRUE(file.writeHostsFile(table, {}).hosts.ok);
        EXPECT_FALSE(lockableWithin(hosts(), 0ms)) << "after writing " << name;
    }
    struct stat after {};
    ::stat(hosts().c_str(), &after);
    EXPECT_NE(before.st_ino, after.st_ino) << "the file was replaced, not written in place";
    ::close(original);
    held.release();
    EXPECT_TRUE(lockableWithin(hosts(), 0ms));

    // Not held by its caller, a write takes the lock for itself and lets go of it after.
    table.at(0)->setHostName("d.test");
    ASSERT_TRUE(file.writeHostsFile(table, {}).hosts.ok);
    EXPECT_TRUE(lockableWithin(hosts(), 0ms));
}

// A write waits for another holder, and within its bound it says so instead of writing.
TEST_F(HostsLockTest, AWriteWaitsForTheLockOfAnotherProcess) {
    HostsFile file(dir.path());
    HostTable table;
    file.readHostsFile(table, nullptr);
    file.backupTaken(); // no thread of this process runs while the holder is forked
    table.at(0)->setHostName("mine.test");
    {
        LockingProcess holder(hosts(), 5000ms);
        ASSERT_EQ(holder.outcome(), "locked");
        file.setLockWait(100ms);
        const auto refused = file.writeHostsFile(table, {});
        EXPECT_FALSE(refused.hosts.ok);
        EXPECT_EQ(refused.hosts.kind, Result::Kind::Locked);
        EXPECT_NE(refused.hosts.kind, Result::Kind::ChangedOnDisk);
        EXPECT_EQ(dir.read("hosts"), "192.0.2.1 a.test\n");

        file.setLockWait(10000ms);
        auto writing =
            std::async(std::launch::async, [&] { return file.writeHostsFile(table, {}); });
        EXPECT_EQ(writing.wait_for(300ms), std::future_status::timeout);
        EXPECT_EQ(dir.read("hosts"), "192.0.2.1 a.test\n");
        holder.release();
        const auto written = writing.get();
        EXPECT_TRUE(written.hosts.ok) << written.hosts.message;
    }
    EXPECT_NE(dir.read("hosts").find("mine.test"), std::string::npos);
}

} // namespace
