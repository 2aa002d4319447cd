// What another local user can do to a run of root's: put a link or another file in the place of
// the file at the last moment, own the directory, put a pipe or a directory where a file should
// be. Nothing is read or written where the run's own user could not, and a refusal says why.
#include "hosts/apppaths.h"
#include "hosts/childprocess.h"
#include "hosts/filewrite.h"
#include "hosts/hostsfile.h"
#include "hosts/hosttable.h"
#include "support/resultprinters.h"
#include "support/tempdir.h"

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

const std::string kOld = "192.0.2.1 old.test\n";
const std::string kNew = "192.0.2.2 new.test\n";
const std::string kSecret = "root:secret:19000:0:99999:7:::\n";

bool isRoot() {
    return ::geteuid() == 0;
}

// A symbolic link at `link` to `target`, owned by nobody.
void plantLink(const fs::path& target, const fs::path& link) {
    fs::create_symlink(target, link);
    ::lchown(link.c_str(), kNobody, kNobody);
}

mode_t modeOf(const fs::path& path) {
    struct stat st {};
    ::lstat(path.c_str(), &st);
    return st.st_mode;
}

// Another user swaps the file for something else at the last moment before the writer puts
// the new text in its place: after every check, just before the rename (or before the first
// byte of a write in place).
struct SwapCase {
    const char* name;
    bool inPlace;
    // What is put in the place of dir/"hosts".
    std::function<void(const TempDir& dir)> swap;
};

class ReplaceFileSwappedLate : public testing::TestWithParam<SwapCase> {};

TEST_P(ReplaceFileSwappedLate, IsRefusedAndWritesNothingElsewhere) {
    if (!isRoot())
        GTEST_SKIP() << "another user's link needs root to make";
    const auto& c = GetParam();
    TempDir dir;
    ::chmod(dir.path().c_str(), 0755);
    dir.write("hosts", kOld);
    dir.write("victim", kSecret);
    ::chmod((dir / "victim").c_str(), 0600);
    dir.write("other", "another file\n");
    const std::string heard = inChild([&] {
        ReplaceOptions options;
        if (c.inPlace) {
            // Writing in place, as in a directory that takes no new files.
            if (::chown(dir.path().c_str(), kNobody, kNobody) != 0 ||
                ::chown((dir / "hosts").c_str(), kNobody, kNobody) != 0 ||
                ::chown((dir / "other").c_str(), kNobody, kNobody) != 0 || !becomeOrdinaryUser())
                return std::string("cannot give up root");
            ::chmod(dir.path().c_str(), 0555);
            options.beforeInPlace = [&] {
                ::chmod(dir.path().c_str(), 0755);
                c.swap(dir);
                ::chmod(dir.path().c_str(), 0555);
                return Result::success();
            };
        } else {
            options.beforeReplace = [&](int) {
                c.swap(dir);
                return Result::success();
            };
        }
        const auto result = replaceFile(dir / "hosts", kNew, options);
        return result.ok ? std::string("written") : result.message;
    });
    ::chmod(dir.path().c_str(), 0755);
    EXPECT_TRUE(heard.starts_with("refused: " + (dir / "hosts").string() + " was replaced"))
        << heard;
    EXPECT_EQ(dir.read("victim"), kSecret);
    EXPECT_EQ(modeOf(dir / "victim") & 07777, 0600u);
    EXPECT_EQ(dir.read("other"), "another file\n");
    // What the other put there stays, and nothing is left of the write.
    for (const auto& entry : fs::directory_iterator(dir.path())) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name == "hosts" || name == "victim" || name == "other") << name;
    }
}

INSTANTIATE_TEST_SUITE_P(Writes, ReplaceFileSwappedLate,
                         testing::Values(SwapCase{"LinkBeforeTheRename", false,
                                                  [](const TempDir& d) {
                                                      fs::remove(d / "hosts");
                                                      plantLink(d / "victim", d / "hosts");
                                                  }},
                                         SwapCase{"AnotherFileBeforeTheRename", false,
                                                  [](const TempDir& d) {
                                                      fs::remove(d / "hosts");
                                                      fs::create_hard_link(d / "other",
                                                                           d / "hosts");
                                                  }},
                                         SwapCase{"LinkBeforeTheWriteInPlace", true,
                                                  [](const TempDir& d) {
                                                      fs::remove(d / "hosts");
                                                      fs::create_symlink(d / "victim", d / "hosts");
                                                  }},
                                         SwapCase{"AnotherFileBeforeTheWriteInPlace", true,
                                                  [](const TempDir& d) {
                                                      fs::remove(d / "hosts");
                                                      fs::create_hard_link(d / "other",
                                                                           d / "hosts");
                                                  }}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ReplaceFileSwappedLate, ANameThatWasFreeAndIsTakenIsNotReplaced) {
    if (!isRoot())
        GTEST_SKIP() << "another user's link needs root to make";
    TempDir dir;
    dir.write("victim", kSecret);
    ReplaceOptions options;
    options.beforeReplace = [&](int) {
        plantLink(dir / "victim", dir / "hosts");
        return Result::success();
    };
    const auto result = replaceFile(dir / "hosts", kNew, options);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.kind, Result::Kind::Refused) << result.message;
    EXPECT_TRUE(fs::is_symlink(dir / "hosts"));
    EXPECT_EQ(dir.read("victim"), kSecret);
}

// A file size limit (ulimit -f) would stop a write partway, with SIGXFSZ or EFBIG: the write is
// refused before it begins, and says why.
class FileSizeLimit : public testing::TestWithParam<bool> {};

TEST_P(FileSizeLimit, RefusesTheWriteBeforeItBegins) {
    const bool inPlace = GetParam();
    TempDir dir;
    ::chmod(dir.path().c_str(), 0755);
    dir.write("hosts", kOld);
    ::chmod((dir / "hosts").c_str(), 0666);
    const std::string heard = inChild([&] {
        if (inPlace) {
            ::chmod(dir.path().c_str(), 0555);
            if (!becomeOrdinaryUser())
                return std::string("cannot give up root");
        }
        const rlimit size{4096, RLIM_INFINITY};
        ::setrlimit(RLIMIT_FSIZE, &size);
        return replaceFile(dir / "hosts", std::string(8192, 'n')).message;
    });
    ::chmod(dir.path().c_str(), 0755);
    EXPECT_EQ(heard, "cannot write " + (dir / "hosts").string() +
                         ": it would be larger than this process may write (ulimit -f)");
    EXPECT_EQ(dir.read("hosts"), kOld);
}

INSTANTIATE_TEST_SUITE_P(Writes, FileSizeLimit, testing::Values(false, true),
                         [](const auto& info) { return info.param ? "InPlace" : "Atomic"; });

// A pipe or a directory where a file is read or written: no operation waits on the pipe, and
// each says what is wrong.
struct NotAFileCase {
    const char* name;
    // Reads or writes dir/"x"; returns the error.
    std::function<std::string(const TempDir& dir)> use;
};

class NotAFile : public testing::TestWithParam<std::tuple<NotAFileCase, bool>> {};

TEST_P(NotAFile, IsNeverWaitedOnAndSaysWhy) {
    const auto& [c, pipe] = GetParam();
    TempDir dir;
    if (pipe)
        ASSERT_EQ(::mkfifo((dir / "x").c_str(), 0666), 0);
    else
        fs::create_directory(dir / "x");
    const std::string heard = inChild([&] {
        ::alarm(5);
        return c.use(dir);
    });
    EXPECT_TRUE(heard.ends_with(": not a regular file") || heard.ends_with(": Is a directory") ||
                heard.ends_with(": it is not a regular file"))
        << heard;
    EXPECT_EQ(fs::is_fifo(dir / "x"), pipe);
}

std::string readTarget(const TempDir& d) {
    Result failure;
    readTargetFile(d / "x", &failure);
    return failure.message;
}
std::string writeTarget(const TempDir& d) {
    return replaceFile(d / "x", kNew).message;
}
std::string lockTarget(const TempDir& d) {
    WriteTarget target;
    return openWriteTarget(d / "x", O_RDWR, target).message;
}
std::string readOwn(const TempDir& d) {
    std::optional<std::string> text;
    return "x: " + readOwnFile(d / "x", text).message;
}
std::string copyFrom(const TempDir& d) {
    return copyFileTo(d / "x", d / "to").message;
}

INSTANTIATE_TEST_SUITE_P(Operations, NotAFile,
                         testing::Combine(testing::Values(NotAFileCase{"Read", readTarget},
                                                          NotAFileCase{"Write", writeTarget},
                                                          NotAFileCase{"Lock", lockTarget},
                                                          NotAFileCase{"ReadOwnFile", readOwn},
                                                          NotAFileCase{"CopyFrom", copyFrom}),
                                          testing::Bool()),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) ? "Pipe" : "Directory");
                         });

TEST(NotAFile, APipeInAMirrorDirectoryIsNeverWaitedOn) {
    TempDir dir;
    fs::create_directory(dir / "mirror");
    ASSERT_EQ(::mkfifo((dir / "mirror/hosts").c_str(), 0666), 0);
    dir.write("hosts", kOld);
    const std::string heard = inChild([&] {
        ::alarm(5);
        HostsFile hosts(dir.path());
        HostTable table;
        hosts.readHostsFile(table, nullptr);
        table.at(0)->setHostName("changed.test");
        const auto result = hosts.writeHostsFile(table, {(dir / "mirror").string()});
        return result.mirrorErrors.empty() ? std::string("mirror written")
                                           : result.mirrorErrors.front().message;
    });
    EXPECT_EQ(heard, "cannot write " + (dir / "mirror/hosts").string() + ": not a regular file");
}

// The HOSTS file where another user controls it ($ETC outside /etc), and the backup of a file
// that another user swapped for a link to root's secret after it was read.
TEST(HostsFileOfAnotherUser, IsNeitherReadNorWritten) {
    if (!isRoot())
        GTEST_SKIP() << "another user's directory needs root to make";
    TempDir dir;
    fs::create_directory(dir / "etc");
    dir.write("etc/hosts", kOld);
    ASSERT_EQ(::chown((dir / "etc").c_str(), kNobody, kNobody), 0);
    HostsFile hosts(dir / "etc");
    HostTable table;
    Result failure;
    EXPECT_TRUE(hosts.readHostsFile(table, nullptr, true, &failure).empty());
    EXPECT_EQ(failure.message,
              "refused: the directory " + (dir / "etc").string() + " belongs to another user");
    EXPECT_EQ(failure.kind, Result::Kind::Refused);
    table.append(
        std::make_unique<HostEntry>("a.test", "192.0.2.9", "", std::vector<std::string>{}));
    const auto written = hosts.writeHostsFile(table, {});
    EXPECT_FALSE(written.hosts.ok);
    EXPECT_EQ(written.hosts.message, failure.message);
    EXPECT_EQ(dir.read("etc/hosts"), kOld);
    EXPECT_FALSE(dir.exists("etc/hosts.hkbak"));
}

TEST(HostsFileOfAnotherUser, TheBackupIsNeverTakenThroughTheirLink) {
    if (!isRoot())
        GTEST_SKIP() << "another user's link needs root to make";
    TempDir dir;
    dir.write("hosts", kOld);
    dir.write("shadow", kSecret);
    ::chmod((dir / "shadow").c_str(), 0600);
    HostsFile hosts(dir.path());
    HostTable table;
    // As a command or the helper reads: the backup is taken from the file as it is at the
    // write, under the lock. The file is swapped for a link once the lock is held.
    hosts.readHostsFile(table, nullptr, false);
    const auto held = hosts.holdLock();
    ASSERT_TRUE(held.ok()) << held.result().message;
    fs::remove(dir / "hosts");
    plantLink(dir / "shadow", dir / "hosts");
    table.at(0)->setHostName("changed.test");
    const auto written = hosts.writeHostsFile(table, {});
    EXPECT_FALSE(written.hosts.ok);
    EXPECT_EQ(written.hosts.message,
              "not writing " + (dir / "hosts").string() +
                  ": its backup could not be made: refused: " + (dir / "hosts").string() +
                  " is a symbolic link owned by another user");
    EXPECT_FALSE(dir.exists("hosts.hkbak"));
    EXPECT_EQ(dir.read("shadow"), kSecret);
}

TEST(HostsFileOfAnotherUser, TheirFileInASharedDirectoryIsNotRead) {
    if (!isRoot())
        GTEST_SKIP() << "another user's file needs root to make";
    TempDir dir;
    ::chmod(dir.path().c_str(), 01777); // shared, as /tmp
    dir.write("hosts", kOld);
    ASSERT_EQ(::chown((dir / "hosts").c_str(), kNobody, kNobody), 0);
    HostsFile hosts(dir.path());
    HostTable table;
    Result failure;
    EXPECT_TRUE(hosts.readHostsFile(table, nullptr, true, &failure).empty());
    EXPECT_EQ(failure.message,
              "refused: " + (dir / "hosts").string() +
                  " belongs to another user, and others may write to its directory");
    EXPECT_EQ(failure.kind, Result::Kind::Refused);
    EXPECT_FALSE(hosts.backupTaken());
}

// Another program puts a pipe, again and again, where the HOSTS file is about to be created:
// no write ever waits on it.
TEST(HostsFileOfAnotherUser, APipeWhereTheFileIsCreatedIsNeverWaitedOn) {
    TempDir dir;
    const std::string heard = inChild([&] {
        ::alarm(30);
        HostsFile hosts(dir.path());
        HostTable table;
        hosts.readHostsFile(table, nullptr);
        table.append(
            std::make_unique<HostEntry>("a.test", "192.0.2.9", "", std::vector<std::string>{}));
        std::atomic<bool> stop{false};
        std::thread planter([&] {
            while (!stop) {
                ::mkfifo((dir / "hosts").c_str(), 0666);
                ::usleep(200);
                ::unlink((dir / "hosts").c_str());
            }
        });
        for (int round = 0; round < 3000; ++round)
            hosts.writeHostsFile(table, {});
        stop = true;
        planter.join();
        return std::string("ended");
    });
    EXPECT_EQ(heard, "ended");
}

// The place of a file of the program's own stays the directory that was checked, whatever its
// path names later: what a settings library reads and writes by name goes there.
TEST(OwnFilePlace, ThePinnedPathStaysInTheCheckedDirectory) {
    TempDir dir;
    fs::create_directory(dir / "work");
    fs::create_directory(dir / "elsewhere");
    dir.write("work/hostkite.ini", "[Hostkite]\n");
    const OwnFilePlace place(dir / "work/hostkite.ini");
    ASSERT_TRUE(place.usable().ok) << place.usable().message;
    fs::rename(dir / "work", dir / "moved");
    fs::create_directory_symlink(dir / "elsewhere", dir / "work");
    EXPECT_EQ(TempDir::readFile(place.pinnedPath()), "[Hostkite]\n");
    std::ofstream(place.pinnedPath().parent_path() / "new.ini") << "x";
    EXPECT_TRUE(dir.exists("moved/new.ini"));
    EXPECT_FALSE(dir.exists("elsewhere/new.ini"));
}

TEST(OwnFilePlace, NoPinnedPathForAFileThatMustNotBeUsed) {
    TempDir dir;
    dir.write("real.ini", "");
    fs::create_symlink(dir / "real.ini", dir / "hostkite.ini");
    const OwnFilePlace place(dir / "hostkite.ini");
    EXPECT_EQ(place.usable().kind, Result::Kind::Refused);
    EXPECT_EQ(place.usable().message, "it is a symbolic link");
    EXPECT_TRUE(place.pinnedPath().empty());
}

// The directory the program was started in, as the shell reached it: a link of another user's
// on the way is judged, not hidden by the kernel's path (sudo -E with a user's HOME).
TEST(WorkingDirectory, IsTheShellsWayWhenItNamesTheSameDirectory) {
    TempDir dir;
    fs::create_directory(dir / "real");
    fs::create_directory(dir / "other");
    fs::create_directory_symlink(dir / "real", dir / "link");
    if (isRoot())
        ::lchown((dir / "link").c_str(), kNobody, kNobody);
    const std::string heard = inChild([&] {
        if (::chdir((dir / "link").c_str()) != 0)
            return std::string("no directory");
        std::string said;
        ::unsetenv("HOSTKITE_DIR");
        for (const fs::path& pwd : {dir / "link", dir / "other", dir / "link/../link"}) {
            ::setenv("PWD", pwd.c_str(), 1);
            said += AppPaths::workingDirectory().string() + "\n";
        }
        ::unsetenv("PWD");
        said += AppPaths::workingDirectory().string() + "\n";
        // hostkite-launch's name of the directory counts, whatever it entered.
        ::setenv("HOSTKITE_DIR", (dir / "other").c_str(), 1);
        said += AppPaths::workingDirectory().string() + "\n";
        return said;
    });
    const std::string link = (dir / "link").string(), real = (dir / "real").string();
    EXPECT_EQ(heard, link + "\n" + real + "\n" + real + "\n" + real + "\n" +
                         (dir / "other").string() + "\n");
    if (isRoot()) {
        const Result use = checkOwnFile(dir / "link/hostkite.dat");
        EXPECT_EQ(use.kind, Result::Kind::Refused);
        EXPECT_EQ(use.message, link + " is a symbolic link owned by another user");
    }
}

} // namespace
