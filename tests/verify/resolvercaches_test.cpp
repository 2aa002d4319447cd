/*
 * Flushes the resolver caches with fake tools in a temporary directory, and compares the report
 * and the commands that were run. A cache is flushed only when its daemon runs and its tool can be
 * executed; if either is lacking it is passed over and appears neither as flushed nor as failed.
 * The remaining tests cover a tool that hangs, the recognition of the system's hosts file and the
 * default setup.
 */
#include "support/fakecachetools.h"
#include "support/tempdir.h"
#include "verify/resolvercaches.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::IsEmpty;

namespace fs = std::filesystem;

namespace {

TEST(ResolverCaches, EachCacheThatIsThereIsFlushedAndAMissingOneIsNoError) {
    struct Case {
        const char* name;
        // The flags form two pairs, daemon and tool, because each can be there without the other.
        bool resolvedRuns, resolvectl, nscdRuns, nscd;
        std::string nscdBody;
        std::vector<std::string> flushed;
        std::vector<std::string> failed;
        const char* calls;
    };
    // A failure is reported as the cache's name followed by what the tool wrote to its error
    // output, which is why nscd appears twice in the refusal. A tool that fails without a word is
    // reported with its exit status instead. One failure does not undo the other cache:
    // systemd-resolved still counts as flushed when nscd exits with 3.
    const Case cases[] = {
        {"both",
         true,
         true,
         true,
         true,
         "exit 0",
         {"systemd-resolved", "nscd"},
         {},
         "resolvectl --no-ask-password flush-caches\nnscd -i hosts\n"},
        {"no nscd installed",
         true,
         true,
         true,
         false,
         "",
         {"systemd-resolved"},
         {},
         "resolvectl --no-ask-password flush-caches\n"},
        {"no daemon runs", false, true, false, true, "exit 0", {}, {}, ""},
        {"nothing at all", false, false, false, false, "", {}, {}, ""},
        {"nscd refuses",
         false,
         false,
         true,
         true,
         "echo 'nscd: Only root is allowed to use this option!' >&2; exit 4",
         {},
         {"nscd: nscd: Only root is allowed to use this option!"},
         "nscd -i hosts\n"},
        {"nscd fails silently",
         true,
         true,
         true,
         true,
         "exit 3",
         {"systemd-resolved"},
         {"nscd: nscd failed (exit status 3)"},
         "resolvectl --no-ask-password flush-caches\nnscd -i hosts\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        FakeCacheTools tools(dir.path(), dir / "hosts");
        if (c.resolvedRuns)
            tools.daemonRuns("systemd-resolved");
        if (c.resolvectl)
            tools.install("resolvectl");
        if (c.nscdRuns)
            tools.daemonRuns("nscd");
        if (c.nscd)
            tools.install("nscd", c.nscdBody);
        const CacheFlushReport report = flushResolverCaches(tools.setup);
        EXPECT_THAT(report.flushed, ElementsAreArray(c.flushed));
        EXPECT_THAT(report.failed, ElementsAreArray(c.failed));
        // The calls are compared as one text, so their order and exact arguments count, and an
        // empty text means that no tool was started.
        EXPECT_EQ(tools.calls(), c.calls);
    }
}

TEST(ResolverCaches, AToolThatHangsIsStoppedAndReported) {
    TempDir dir;
    FakeCacheTools tools(dir.path(), dir / "hosts");
    tools.setup.timeout = std::chrono::milliseconds(300);
    tools.daemonRuns("nscd");
    // With exec the sleep takes the place of the shell, so stopping the tool ends the sleep itself
    // and leaves no child behind.
    tools.install("nscd", "exec sleep 30");
    tools.daemonRuns("systemd-resolved");
    tools.install("resolvectl");
    const auto start = std::chrono::steady_clock::now();
    const CacheFlushReport report = flushResolverCaches(tools.setup);
    EXPECT_THAT(report.flushed, ElementsAre("systemd-resolved"));
    EXPECT_THAT(report.failed, ElementsAre("nscd: nscd did not finish"));
    // The limit lies between the timeout of 300 milliseconds and the sleep of 30 seconds: wide
    // enough for a slow machine, yet out of reach if the tool were waited for.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20))
        << "the hanging tool was not waited for";
}

TEST(ResolverCaches, AFileThatIsNotExecutableIsNoTool) {
    TempDir dir;
    FakeCacheTools tools(dir.path(), dir / "hosts");
    tools.daemonRuns("nscd");
    tools.install("nscd");
    // Read and write for the owner are all that remains, so the file is there but nobody may
    // execute it. The empty report then shows that this is not counted as a failure.
    fs::permissions(tools.bin() / "nscd", fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_TRUE(flushResolverCaches(tools.setup).empty());
    EXPECT_EQ(tools.calls(), "");
}

// The file's identity decides, not its path or its text. A link and a path with ".." lead to the
// same file and count, while a copy with equal content does not.
TEST(ResolverCaches, OnlyTheSystemsHostsFileCounts) {
    TempDir dir;
    dir.write("hosts", "127.0.0.1 localhost\n");
    dir.write("copy", "127.0.0.1 localhost\n");
    fs::create_directories(dir / "etc");
    fs::create_symlink(dir / "hosts", dir / "etc" / "hosts");
    CacheFlushSetup setup;
    setup.systemHostsFile = dir / "hosts";
    EXPECT_TRUE(isSystemHostsFile(dir / "hosts", setup));
    EXPECT_TRUE(isSystemHostsFile(dir / "etc" / "hosts", setup)) << "the same file by a link";
    EXPECT_TRUE(isSystemHostsFile(dir / "etc" / ".." / "hosts", setup));
    EXPECT_FALSE(isSystemHostsFile(dir / "copy", setup)) << "same text, another file";
    EXPECT_FALSE(isSystemHostsFile(dir / "missing", setup));
    // A missing file on either side gives false, so no path can match a system file that does not
    // exist.
    setup.systemHostsFile = dir / "missing";
    EXPECT_FALSE(isSystemHostsFile(dir / "hosts", setup));
}

TEST(ResolverCaches, TheProgramsSetupIsTheSystemsFileAndTools) {
    // What the program itself uses, not run here.
    const CacheFlushSetup setup;
    EXPECT_EQ(setup.systemHostsFile, "/etc/hosts");
    EXPECT_TRUE(setup.searchPath.isEmpty());
    std::vector<std::string> names;
    for (const auto& cache : setup.caches)
        names.push_back(cache.name);
    // The order is checked too; it is the order in which the calls appear when both caches are
    // flushed.
    EXPECT_THAT(names, ElementsAre("systemd-resolved", "nscd"));
}

} // namespace
