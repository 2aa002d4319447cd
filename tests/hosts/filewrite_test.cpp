#include "hosts/childprocess.h"
#include "hosts/filewrite.h"
#include "support/resultprinters.h"
#include "support/tempdir.h"

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

void writeFile(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

const std::string kOld(8192, 'o');
const std::string kNew(16384, 'n');

// Where replaceFile may fall back to writing the file in place: only where its way of
// replacing the file cannot work at all.
struct FallbackCase {
    const char* name;
    // Runs in the child before the write, on the directory that holds "hosts" (kOld): empty,
    // or "skip: " and why the case cannot be made here.
    std::function<std::string(const fs::path& dir)> setUp;
    bool inPlace; // the writer fell back to writing in place
    bool written; // the file holds the new text
    // What the result says it was: a full disk is told apart from other failures.
    Result::Kind kind;
};

class ReplaceFileFallback : public testing::TestWithParam<FallbackCase> {};

TEST_P(ReplaceFileFallback, OnlyWhereTheReplacementCannotWork) {
    const auto& c = GetParam();
    TempDir dir;
    ::chmod(dir.path().c_str(), 0755); // for the ordinary user of a case
    dir.write("hosts", kOld);
    ::chmod((dir / "hosts").c_str(), 0666);
    const std::string heard = inChild([&] {
        rlimit files{};
        ::getrlimit(RLIMIT_NOFILE, &files);
        if (auto skip = c.setUp(dir.path()); !skip.empty())
            return skip;
        bool hook = false;
        ReplaceOptions options;
        options.beforeInPlace = [&] {
            hook = true;
            return Result::success();
        };
        // From the directory itself, so that a write needs no descriptor but the one of the
        // directory and the new file's.
        if (::chdir(dir.path().c_str()) != 0)
            return std::string("no directory");
        const Result result = replaceFile("hosts", kNew, options);
        ::setrlimit(RLIMIT_NOFILE, &files);
        const auto now = readWholeFile("hosts").value_or("unreadable");
        return std::string(result.ok ? "ok" : "failed: " + result.message) + " (" +
               kindName(result.kind) + ")" + (hook ? " in place" : "") +
               (now == kNew   ? " new"
                : now == kOld ? " old"
                              : " cut to " + std::to_string(now.size()));
    });
    if (heard.starts_with("skip: "))
        GTEST_SKIP() << heard.substr(6);
    EXPECT_EQ(heard.find(" in place") != std::string::npos, c.inPlace) << heard;
    EXPECT_EQ(heard.starts_with("ok"), c.written) << heard;
    EXPECT_TRUE(heard.ends_with(c.written ? " new" : " old")) << heard;
    EXPECT_NE(heard.find(std::string(" (") + kindName(c.kind) + ")"), std::string::npos) << heard;
}

INSTANTIATE_TEST_SUITE_P(
    Errors, ReplaceFileFallback,
    testing::Values(
        // A directory that takes no new files (EACCES): the file can only be written in place.
        FallbackCase{"DirectoryTakesNoNewFiles",
                     [](const fs::path& dir) {
                         ::chmod(dir.c_str(), 0555);
                         return becomeOrdinaryUser() ? "" : "skip: cannot give up root";
                     },
                     true, true, Result::Kind::None},
        // No descriptor left for the new file (EMFILE): a passing trouble, not a reason to
        // write in place.
        FallbackCase{"TooManyOpenFiles",
                     [](const fs::path&) {
                         const int lowestFree = ::open("/dev/null", O_RDONLY);
                         ::close(lowestFree);
                         rlimit files{};
                         ::getrlimit(RLIMIT_NOFILE, &files);
                         files.rlim_cur = static_cast<rlim_t>(lowestFree) + 1; // the directory's
                         ::setrlimit(RLIMIT_NOFILE, &files);
                         return std::string();
                     },
                     false, false, Result::Kind::Failed},
        // No room for a new file (ENOSPC on creating it): writing in place would cut the file.
        FallbackCase{"NoRoomForANewFile",
                     [](const fs::path& dir) {
                         if (auto skip = privateMounts(); !skip.empty())
                             return skip;
                         if (::mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=64k,nr_inodes=8"))
                             return std::string("skip: cannot mount a tmpfs");
                         writeFile(dir / "hosts", kOld);
                         fillUp(dir, true);
                         return std::string();
                     },
                     false, false, Result::Kind::NoSpace},
        // No room for the new text (ENOSPC on writing it): the old file stays.
        FallbackCase{"DiskFull",
                     [](const fs::path& dir) {
                         if (auto skip = privateMounts(); !skip.empty())
                             return skip;
                         if (::mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=64k,nr_inodes=64"))
                             return std::string("skip: cannot mount a tmpfs");
                         writeFile(dir / "hosts", kOld);
                         fillUp(dir, false);
                         return std::string();
                     },
                     false, false, Result::Kind::NoSpace},
        // A file mounted over (a container's /etc/hosts, EBUSY on renaming over it).
        FallbackCase{"FileMountedOver",
                     [](const fs::path& dir) {
                         if (auto skip = privateMounts(); !skip.empty())
                             return skip;
                         writeFile(dir / "source", kOld);
                         if (::mount((dir / "source").c_str(), (dir / "hosts").c_str(), nullptr,
                                     MS_BIND, nullptr))
                             return std::string("skip: cannot bind-mount a file");
                         return std::string();
                     },
                     true, true, Result::Kind::None},
        // The same with the file on a full disk: the room for the new text is asked for
        // before the old text is touched.
        FallbackCase{"FileMountedOverFromAFullDisk",
                     [](const fs::path& dir) {
                         if (auto skip = privateMounts(); !skip.empty())
                             return skip;
                         fs::create_directory(dir / "small");
                         if (::mount("tmpfs", (dir / "small").c_str(), "tmpfs", 0,
                                     "size=64k,nr_inodes=64"))
                             return std::string("skip: cannot mount a tmpfs");
                         writeFile(dir / "small/source", kOld);
                         fillUp(dir / "small", true);
                         if (::mount((dir / "small/source").c_str(), (dir / "hosts").c_str(),
                                     nullptr, MS_BIND, nullptr))
                             return std::string("skip: cannot bind-mount a file");
                         return std::string();
                     },
                     true, false, Result::Kind::NoSpace}),
    [](const auto& info) { return std::string(info.param.name); });

// Text whose production gives up after `first` bytes of 'n' out of `size`: a write stopped
// there, as a kill would stop it at any point.
FileText textGivingUpAfter(std::size_t first, std::size_t size) {
    return {[first](const auto& piece) {
                piece(std::string(first, 'n'));
                return false;
            },
            [size] { return size; }};
}

TEST(ReplaceFileInPlace, AWriteStoppedMidwayLeavesTheRestOfTheOldText) {
    constexpr std::size_t kWritten = std::size_t(64) << 10;
    TempDir dir;
    ::chmod(dir.path().c_str(), 0755);
    const std::string old(4 * kWritten, 'o');
    dir.write("hosts", old);
    ::chmod((dir / "hosts").c_str(), 0666);
    const std::string heard = inChild([&] {
        ::chmod(dir.path().c_str(), 0555); // forces the write in place
        if (!becomeOrdinaryUser())
            return std::string("cannot give up root");
        return replaceFile(dir / "hosts", textGivingUpAfter(kWritten, 2 * kWritten)).message;
    });
    EXPECT_TRUE(heard.starts_with("cannot write")) << heard;
    const std::string now = dir.read("hosts");
    ASSERT_EQ(now.size(), old.size()) << "cut before the new text was written";
    EXPECT_EQ(now.substr(0, kWritten), std::string(kWritten, 'n'));
    EXPECT_EQ(now.substr(kWritten), old.substr(kWritten));
}

TEST(ReplaceFileTemporary, AWriterKilledWhileWritingLeavesNothingBehind) {
    // The writer is killed in the middle of writing the new file, part of it on disk.
    TempDir dir;
    dir.write("hosts", "old\n");
    const std::string heard = inChild([&] {
        const FileText text{[](const auto& piece) {
                                piece(std::string(std::size_t(1) << 20, 'n'));
                                ::raise(SIGKILL);
                                return true;
                            },
                            [] { return std::size_t(2) << 20; }};
        replaceFile(dir / "hosts", text);
        return std::string("not killed");
    });
    EXPECT_EQ(heard, "child killed by signal " + std::to_string(SIGKILL));
    EXPECT_EQ(dir.read("hosts"), "old\n");
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.path()))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"hosts"});
}

// The last word before the replacement: by then the new text is complete and on disk, the file
// is still the old one, and a refusal leaves the file as it is then, with nothing left behind.
struct BeforeReplaceCase {
    const char* name;
    // As FallbackCase::setUp: runs in the child on the directory that holds "hosts" (kOld).
    std::function<std::string(const fs::path& dir)> setUp;
    bool inPlace;
    bool refuse; // the hook refuses, after another program appended a line
};

class ReplaceFileBeforeReplace : public testing::TestWithParam<BeforeReplaceCase> {};

TEST_P(ReplaceFileBeforeReplace, SeesTheNewTextOnDiskAndTheOldFileInPlace) {
    const auto& c = GetParam();
    TempDir dir;
    ::chmod(dir.path().c_str(), 0755);
    dir.write("hosts", kOld);
    ::chmod((dir / "hosts").c_str(), 0666);
    const std::string theirs = "192.0.2.99 theirs.test\n";
    const std::string heard = inChild([&]() -> std::string {
        if (auto skip = c.setUp(dir.path()); !skip.empty())
            return skip;
        int calls = 0;
        std::string newFile, atPath;
        ReplaceOptions options;
        options.beforeReplace = [&](int fd) {
            ++calls;
            newFile = readWholeFile("/proc/self/fd/" + std::to_string(fd)).value_or("unreadable");
            atPath = readWholeFile(dir / "hosts").value_or("unreadable");
            if (!c.refuse)
                return Result::success();
            std::ofstream(dir / "hosts", std::ios::app | std::ios::binary) << theirs;
            return Result::failure("theirs", Result::Kind::ChangedOnDisk);
        };
        const Result result = replaceFile(dir / "hosts", kNew, options);
        if (calls != 1)
            return "called " + std::to_string(calls) + " times";
        if (newFile != (c.inPlace ? kOld : kNew))
            return "the new file held " + std::to_string(newFile.size()) + " bytes";
        if (atPath != kOld)
            return "the file was replaced before the hook";
        if (c.refuse &&
            (result.ok || result.message != "theirs" || result.kind != Result::Kind::ChangedOnDisk))
            return "the refusal came back as: " + result.message;
        // Read here: a file mounted over is seen only in this child's mounts.
        const std::string now = readWholeFile(dir / "hosts").value_or("unreadable");
        if (now != (c.refuse ? kOld + theirs : kNew))
            return "the file holds " + std::to_string(now.size()) + " bytes";
        return result.ok ? "written" : "refused";
    });
    if (heard.starts_with("skip: "))
        GTEST_SKIP() << heard.substr(6);
    EXPECT_EQ(heard, c.refuse ? "refused" : "written");
    for (const auto& entry : fs::directory_iterator(dir.path())) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name == "hosts" || name == "source") << "left behind: " << name;
    }
}

const auto kRenamed = [](const fs::path&) { return std::string(); };
const auto kNoNewFiles = [](const fs::path& dir) {
    ::chmod(dir.c_str(), 0555);
    return becomeOrdinaryUser() ? "" : "skip: cannot give up root";
};
const auto kMountedOver = [](const fs::path& dir) {
    if (auto skip = privateMounts(); !skip.empty())
        return skip;
    writeFile(dir / "source", kOld);
    if (::mount((dir / "source").c_str(), (dir / "hosts").c_str(), nullptr, MS_BIND, nullptr))
        return std::string("skip: cannot bind-mount a file");
    return std::string();
};

INSTANTIATE_TEST_SUITE_P(
    Writes, ReplaceFileBeforeReplace,
    testing::Values(BeforeReplaceCase{"RenamedAndAccepted", kRenamed, false, false},
                    BeforeReplaceCase{"RenamedAndRefused", kRenamed, false, true},
                    BeforeReplaceCase{"InPlaceAndAccepted", kNoNewFiles, true, false},
                    BeforeReplaceCase{"InPlaceAndRefused", kNoNewFiles, true, true},
                    BeforeReplaceCase{"MountedOverAndRefused", kMountedOver, true, true}),
    [](const auto& info) { return std::string(info.param.name); });

// A file that holds the text already is left alone: same inode, same times, no temporary
// file, no last word asked for. The comparison must catch a difference anywhere, also where
// one text is the other's beginning, and across the reader's buffer.
TEST(ReplaceFileKeepSameText, WritesOnlyWhereTheTextDiffers) {
    std::string big(600000, 'x');
    for (std::size_t i = 0; i < big.size(); i += 37)
        big[i] = '\n';
    struct Case {
        const char* name;
        std::string onDisk;
        std::string text;
    } const cases[] = {
        {"the same", kOld, kOld},
        {"both empty", "", ""},
        {"the same, large", big, big},
        {"the last byte differs", big, big.substr(0, big.size() - 1) + "y"},
        {"the first byte differs", big, "y" + big.substr(1)},
        {"the text is shorter", big, big.substr(0, big.size() - 1)},
        {"the text is longer", big, big + "\n"},
        {"the text is empty", kOld, ""},
        {"the file is empty", "", kOld},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        dir.write("hosts", c.onDisk);
        struct stat before {};
        ASSERT_EQ(::stat((dir / "hosts").c_str(), &before), 0);
        ::usleep(10000); // a rewrite would show in the times
        int calls = 0;
        ReplaceOptions options;
        options.keepSameText = true;
        options.beforeReplace = [&](int) {
            ++calls;
            return Result::success();
        };
        // Pieces of an odd size, so that they straddle the comparison's reads.
        const FileText text{[&](const auto& piece) {
                                for (std::size_t at = 0; at < c.text.size(); at += 4099) {
                                    if (!piece(std::string_view(c.text).substr(at, 4099)))
                                        return false;
                                }
                                return true;
                            },
                            [&] { return c.text.size(); }};
        ASSERT_TRUE(replaceFile(dir / "hosts", text, options).ok);
        EXPECT_EQ(dir.read("hosts"), c.text);
        struct stat after {};
        ASSERT_EQ(::stat((dir / "hosts").c_str(), &after), 0);
        const bool kept = c.onDisk == c.text;
        EXPECT_EQ(calls, kept ? 0 : 1);
        EXPECT_EQ(after.st_ino == before.st_ino, kept);
        EXPECT_EQ(after.st_mtim.tv_nsec == before.st_mtim.tv_nsec &&
                      after.st_mtim.tv_sec == before.st_mtim.tv_sec,
                  kept);
    }
}

// The attributes of a file that the writer creates, and of one it replaces.
TEST(ReplaceFileAttributes, ANewFileGetsTheGivenModeAndAReplacedOneKeepsItsOwn) {
    TempDir dir;
    const mode_t umaskBefore = ::umask(022);
    ReplaceOptions options;
    options.newFile = FileAttributes{0640, ::geteuid(), ::getegid()};
    ASSERT_TRUE(replaceFile(dir / "given", "x", options).ok);
    ASSERT_TRUE(replaceFile(dir / "plain", "x").ok);
    dir.write("existing", "old");
    ::chmod((dir / "existing").c_str(), 0604);
    ASSERT_TRUE(replaceFile(dir / "existing", "x", options).ok);
    dir.write("replaced", "old");
    options.replaceAttributes = true;
    ASSERT_TRUE(replaceFile(dir / "replaced", "x", options).ok);
    ::umask(umaskBefore);
    const auto mode = [&](const char* name) {
        struct stat st {};
        ::stat((dir / name).c_str(), &st);
        return st.st_mode & 07777;
    };
    EXPECT_EQ(mode("given"), 0640u);
    EXPECT_EQ(mode("plain"), 0644u);
    EXPECT_EQ(mode("existing"), 0604u);
    EXPECT_EQ(mode("replaced"), 0640u);
}

TEST(ReplaceFileAttributes, ANewFileGetsTheGivenOwnerAsRoot) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving a file to another owner needs root";
    TempDir dir;
    ReplaceOptions options;
    options.newFile = FileAttributes{0600, 1234, 5678};
    ASSERT_TRUE(replaceFile(dir / "copy", "x", options).ok);
    struct stat st {};
    ASSERT_EQ(::stat((dir / "copy").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 1234u);
    EXPECT_EQ(st.st_gid, 5678u);
}

// Links and directories that another user controls.
struct TrustCase {
    const char* name;
    // Makes dir/"target" (or a way to it) and returns the path to write; empty to skip.
    std::function<fs::path(const TempDir& dir)> setUp;
    bool refused;
};

class ReplaceFileTrust : public testing::TestWithParam<TrustCase> {};

TEST_P(ReplaceFileTrust, FollowsOnlyWhatNoOtherUserControls) {
    TempDir dir;
    dir.write("victim", "precious\n");
    const fs::path path = GetParam().setUp(dir);
    if (path.empty())
        GTEST_SKIP() << "a link owned by another user needs root to make";
    ReplaceOptions options;
    const auto result = replaceFile(path, "written\n", options);
    EXPECT_EQ(dir.read("victim"), "precious\n");
    if (GetParam().refused) {
        EXPECT_FALSE(result.ok);
        EXPECT_TRUE(result.message.starts_with("refused: ")) << result.message;
    } else {
        EXPECT_TRUE(result.ok) << result.message;
        EXPECT_EQ(TempDir::readFile(path), "written\n");
    }
}

fs::path linkOwnedBy(const TempDir& dir, const fs::path& link, const fs::path& target,
                     uid_t owner) {
    if (owner != ::geteuid() && ::geteuid() != 0)
        return {};
    fs::create_symlink(target, dir / link);
    ::lchown((dir / link).c_str(), owner, owner);
    return dir / link;
}

fs::path inDirectory(const TempDir& dir, mode_t mode) {
    fs::create_directory(dir / "shared");
    ::chmod((dir / "shared").c_str(), mode);
    return dir / "shared/mirror";
}

INSTANTIATE_TEST_SUITE_P(
    Paths, ReplaceFileTrust,
    testing::Values(
        TrustCase{"OwnLink",
                  [](const TempDir& d) { return linkOwnedBy(d, "link", "other", ::geteuid()); },
                  false},
        TrustCase{"RootsLink", [](const TempDir& d) { return linkOwnedBy(d, "link", "other", 0); },
                  false},
        TrustCase{"AnotherUsersLink",
                  [](const TempDir& d) { return linkOwnedBy(d, "link", "victim", kNobody); }, true},
        TrustCase{"AnotherUsersLinkToADirectory",
                  [](const TempDir& d) {
                      fs::create_directory(d / "real");
                      const auto link = linkOwnedBy(d, "linkdir", "real", kNobody);
                      return link.empty() ? link : link / "victim";
                  },
                  true},
        TrustCase{"DirectoryWritableByOthers",
                  [](const TempDir& d) { return inDirectory(d, 0777); }, true},
        TrustCase{"DirectoryWritableByItsGroup",
                  [](const TempDir& d) { return inDirectory(d, 0775); }, true},
        TrustCase{"StickyDirectory", [](const TempDir& d) { return inDirectory(d, 01777); }, false},
        TrustCase{"OwnDirectory", [](const TempDir& d) { return inDirectory(d, 0755); }, false},
        // Its owner could rename the file away and put a link in its place at any moment.
        TrustCase{"AnotherUsersDirectory",
                  [](const TempDir& d) {
                      const auto path = inDirectory(d, 0755);
                      return ::geteuid() == 0 &&
                                     ::chown(path.parent_path().c_str(), kNobody, kNobody) == 0
                                 ? path
                                 : fs::path();
                  },
                  true},
        // In a sticky directory another user's file stays theirs to swap for a link; the
        // kernel's protected_regular rule refuses it too.
        TrustCase{"AnotherUsersFileInAStickyDirectory",
                  [](const TempDir& d) {
                      const auto path = inDirectory(d, 01777);
                      writeFile(path, "theirs\n");
                      return ::geteuid() == 0 && ::chown(path.c_str(), kNobody, kNobody) == 0
                                 ? path
                                 : fs::path();
                  },
                  true}),
    [](const auto& info) { return std::string(info.param.name); });

// Whether a data or settings file may be used at all.
struct UseCase {
    const char* name;
    std::function<fs::path(const TempDir& dir)> setUp; // empty: cannot be made here
    const char* problem;                               // nullptr: fine to use
};

class CheckOwnFile : public testing::TestWithParam<UseCase> {};

TEST_P(CheckOwnFile, NamesWhyAFileIsNotUsed) {
    ::alarm(10); // a pipe must not hold the check up
    TempDir dir;
    const fs::path file = GetParam().setUp(dir);
    if (file.empty())
        GTEST_SKIP() << "giving a file to another user needs root";
    const Result use = checkOwnFile(file);
    std::string expected = GetParam().problem ? GetParam().problem : "";
    if (expected.starts_with('@'))
        expected.replace(0, 1, dir.path().string());
    const Result::Kind kind = GetParam().problem ? Result::Kind::Refused : Result::Kind::None;
    EXPECT_EQ(use.kind, kind);
    EXPECT_EQ(use.message, expected);
    // The reader refuses for the same reason, and reads nothing.
    std::optional<std::string> text;
    const Result read = readOwnFile(file, text);
    EXPECT_EQ(read.kind, kind);
    EXPECT_EQ(read.message, expected);
    EXPECT_EQ(text.has_value(), !GetParam().problem && fs::exists(file));
    ::alarm(0);
}

fs::path datFile(const TempDir& dir, mode_t dirMode) {
    fs::create_directory(dir / "work");
    ::chmod((dir / "work").c_str(), dirMode);
    dir.write("work/hostkite.dat", "/srv/mirror\n");
    return dir / "work/hostkite.dat";
}

INSTANTIATE_TEST_SUITE_P(
    Files, CheckOwnFile,
    testing::Values(
        UseCase{"Fine", [](const TempDir& d) { return datFile(d, 0755); }, nullptr},
        UseCase{"NotThereYet", [](const TempDir& d) { return d / "hostkite.dat"; }, nullptr},
        UseCase{"SymbolicLink",
                [](const TempDir& d) {
                    d.write("real.dat", "");
                    fs::create_symlink("real.dat", d / "hostkite.dat");
                    return d / "hostkite.dat";
                },
                "it is a symbolic link"},
        UseCase{"AnotherUsersFile",
                [](const TempDir& d) {
                    const auto file = datFile(d, 0755);
                    return ::geteuid() == 0 && ::chown(file.c_str(), kNobody, kNobody) == 0
                               ? file
                               : fs::path();
                },
                "it belongs to another user"},
        UseCase{"GroupWritableDirectory", [](const TempDir& d) { return datFile(d, 0775); },
                "other users may write to its directory"},
        UseCase{"WorldWritableDirectory", [](const TempDir& d) { return datFile(d, 0777); },
                "other users may write to its directory"},
        UseCase{"StickyDirectory", [](const TempDir& d) { return datFile(d, 01777); },
                "other users may write to its directory"},
        UseCase{"NotThereInASharedDirectory",
                [](const TempDir& d) {
                    const auto file = datFile(d, 01777);
                    fs::remove(file);
                    return file;
                },
                "other users may write to its directory"},
        UseCase{"AnotherUsersDirectory",
                [](const TempDir& d) {
                    const auto file = datFile(d, 0755);
                    return ::geteuid() == 0 &&
                                   ::chown(file.parent_path().c_str(), kNobody, kNobody) == 0
                               ? file
                               : fs::path();
                },
                "its directory belongs to another user"},
        // A ~/.config/hostkite that its owner made a link, for a run of root's with their HOME.
        UseCase{"ReachedThroughAnotherUsersLink",
                [](const TempDir& d) {
                    datFile(d, 0755);
                    const auto link = linkOwnedBy(d, "config", "work", kNobody);
                    return link.empty() ? link : link / "hostkite.dat";
                },
                "@/config is a symbolic link owned by another user"},
        UseCase{"WritableByOthers",
                [](const TempDir& d) {
                    const auto file = datFile(d, 0755);
                    ::chmod(file.c_str(), 0646);
                    return file;
                },
                "other users may write to it"},
        UseCase{"WritableByAnotherGroup",
                [](const TempDir& d) {
                    const auto file = datFile(d, 0755);
                    ::chmod(file.c_str(), 0664);
                    return ::chown(file.c_str(), ::geteuid(), ::getegid() + 1) == 0 ? file
                                                                                    : fs::path();
                },
                "other users may write to it"},
        UseCase{"WritableByItsOwnersGroup",
                [](const TempDir& d) {
                    const auto file = datFile(d, 0755);
                    ::chmod(file.c_str(), 0664);
                    return file;
                },
                nullptr},
        UseCase{"Pipe",
                [](const TempDir& d) {
                    fs::create_directory(d / "work");
                    ::mkfifo((d / "work/hostkite.dat").c_str(), 0600);
                    return d / "work/hostkite.dat";
                },
                "it is not a regular file"},
        UseCase{"Directory",
                [](const TempDir& d) {
                    fs::create_directories(d / "work/hostkite.dat");
                    return d / "work/hostkite.dat";
                },
                "it is not a regular file"}),
    [](const auto& info) { return std::string(info.param.name); });

// What start-up tidies away of the temporary files that writes cut short left.
struct LeftoverCase {
    const char* name;
    std::string file; // made beside "hosts"; "{dead}" stands for a process that is gone
    bool old = true;  // modified before the start
    bool removed;
};

class LeftoverTemporaries : public testing::TestWithParam<LeftoverCase> {};

pid_t deadProcess() {
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

TEST_P(LeftoverTemporaries, RemovesOnlyTheWritersOwnOldFiles) {
    const auto& c = GetParam();
    const std::time_t start = std::time(nullptr);
    TempDir dir;
    std::string name = c.file;
    if (const auto at = name.find("{dead}"); at != std::string::npos)
        name.replace(at, 6, std::to_string(deadProcess()));
    if (const auto at = name.find("{self}"); at != std::string::npos)
        name.replace(at, 6, std::to_string(::getpid()));
    if (name.starts_with("link:")) {
        name.erase(0, 5);
        dir.write("elsewhere", "x");
        fs::create_symlink("elsewhere", dir / name);
    } else {
        dir.write(name, "x");
    }
    if (c.old) {
        const timespec times[2] = {{start - 60, 0}, {start - 60, 0}};
        ::utimensat(AT_FDCWD, (dir / name).c_str(), times, AT_SYMLINK_NOFOLLOW);
    }
    EXPECT_EQ(removeLeftoverTemporaries({dir / "hosts", dir / "hostkite.dat"}, start),
              c.removed ? 1u : 0u);
    EXPECT_EQ(dir.exists(name), !c.removed);
    EXPECT_TRUE(dir.exists("elsewhere") || !c.file.starts_with("link:"));
}

INSTANTIATE_TEST_SUITE_P(
    Names, LeftoverTemporaries,
    testing::Values(LeftoverCase{"OfTheHostsFile", ".hosts.hk{dead}-3", true, true},
                    LeftoverCase{"OfTheDataFile", ".hostkite.dat.hk{dead}-12", true, true},
                    LeftoverCase{"WrittenSinceTheStart", ".hosts.hk{dead}-3", false, false},
                    LeftoverCase{"OfARunningWriter", ".hosts.hk{self}-3", true, false},
                    LeftoverCase{"OfAnotherFile", ".passwd.hk{dead}-3", true, false},
                    LeftoverCase{"NoCount", ".hosts.hk{dead}-", true, false},
                    LeftoverCase{"NotDigits", ".hosts.hk{dead}-3x", true, false},
                    LeftoverCase{"NotHidden", "hosts.hk{dead}-3", true, false},
                    LeftoverCase{"ALink", "link:.hosts.hk{dead}-3", true, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LeftoverTemporaries, KeepsAnotherUsersFile) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving a file to another user needs root";
    TempDir dir;
    const std::string name = ".hosts.hk" + std::to_string(deadProcess()) + "-1";
    dir.write(name, "x");
    ASSERT_EQ(::chown((dir / name).c_str(), kNobody, kNobody), 0);
    EXPECT_EQ(removeLeftoverTemporaries({dir / "hosts"}, std::time(nullptr) + 60), 0u);
    EXPECT_TRUE(dir.exists(name));
}

} // namespace
