/*
 * Saves the hosts file from a window and checks which resolver cache tools run afterwards and what
 * the status line says about it. The tools are fakes whose calls are logged, and a setup passed to
 * the application names the file that counts as the system's. Each save leads to a flush off the
 * window's thread, whose end the flushed signal reports, so the tests wait for that signal before
 * they read the status or the calls.
 */
#include "support/fakecachetools.h"
#include "support/windowfixture.h"
#include "verify/cacheflusher.h"

#include <QLabel>
#include <QSignalSpy>
#include <fstream>
#include <gtest/gtest.h>

namespace {

// A window over a HOSTS file that counts as the system's only through the flush setup, with
// fake cache tools in a directory of the test's.
class CacheFlushWindow : public testing::Test {
protected:
    CacheFlushWindow()
        : tools(f.dir / "tools", f.dir / "hosts") {
        // The setup is in place before start() and before the first save, so no flush goes to the
        // machine's own tools.
        f.app->resolverCaches = tools.setup;
        f.start();
    }
    CacheFlusher* flusher() const { return f.window->findChild<CacheFlusher*>(); }
    QString status() const { return f.window->statusLine()->text(); }
    // Saves and waits until the flush that follows has reported.
    bool saveAndFlush() {
        // Made before the save so that the signal can't be missed, and new for each call so that
        // the count starts at 0. The result is false when the wait runs out.
        QSignalSpy flushed(flusher(), &CacheFlusher::flushed);
        f.window->saveHosts();
        return WindowFixture::waitFor([&] { return flushed.count() == 1; });
    }

    // Must stay declared before tools, whose constructor uses f.dir.
    WindowFixture f{"192.0.2.1 alpha.test\n"};
    FakeCacheTools tools;
};

TEST_F(CacheFlushWindow, TheStatusLineSaysWhichCachesWereFlushed) {
    struct Case {
        const char* name;
        bool resolved;
        std::string nscdBody;
        QString status;
    };
    // The second case pins the form of a failure: the caches that worked come first, then the
    // refusing tool with the text it wrote to stderr.
    const Case cases[] = {
        {"both", true, "exit 0", "Resolver caches flushed: systemd-resolved, nscd"},
        {"nscd refuses", true, "echo 'Only root is allowed to use this option!' >&2; exit 4",
         "Resolver caches flushed: systemd-resolved; not flushed: nscd: Only root is allowed "
         "to use this option!"},
        {"nscd only", false, "exit 0", "Resolver caches flushed: nscd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one window and directory. Without a fresh "run", systemd-resolved would
        // still count as running in the third case, which expects nscd alone.
        std::filesystem::remove_all(f.dir / "tools" / "run");
        std::filesystem::create_directories(f.dir / "tools" / "run");
        if (c.resolved)
            tools.daemonRuns("systemd-resolved");
        tools.daemonRuns("nscd");
        tools.install("resolvectl");
        tools.install("nscd", c.nscdBody);
        ASSERT_TRUE(saveAndFlush());
        EXPECT_EQ(status(), c.status);
    }
}

TEST_F(CacheFlushWindow, TheNoteFollowsWhatTheStatusLineSaysAndIsReplacedNotRepeated) {
    tools.daemonRuns("nscd");
    tools.install("nscd");
    f.window->statusLine()->setText(QStringLiteral("Done verifying: 1 checked"));
    ASSERT_TRUE(saveAndFlush());
    // The note joins the existing text after a dash and then starts with a small letter.
    EXPECT_EQ(status(), "Done verifying: 1 checked \u2014 resolver caches flushed: nscd");
    ASSERT_TRUE(saveAndFlush());
    EXPECT_EQ(status(), "Done verifying: 1 checked \u2014 resolver caches flushed: nscd");
    // Two calls show that the second flush did run, though the text stayed the same.
    EXPECT_EQ(tools.calls(), "nscd -i hosts\nnscd -i hosts\n");
}

TEST_F(CacheFlushWindow, NoCacheHereSaysNothing) {
    tools.install("resolvectl");
    tools.install("nscd"); // installed, but neither daemon runs
    // The flushed signal comes even when there was nothing to flush.
    ASSERT_TRUE(saveAndFlush());
    EXPECT_EQ(status(), "");
    EXPECT_EQ(tools.calls(), "");
}

TEST_F(CacheFlushWindow, TheFlushRunsOffTheWindowsThread) {
    tools.daemonRuns("nscd");
    // The tool waits for the test's word: the window must go on meanwhile.
    const auto gate = f.dir / "gate";
    // The tool can't end until the gate file exists, so the flush stays under way however fast the
    // machine is.
    tools.install("nscd", "while [ ! -e '" + gate.string() + "' ]; do sleep 0.02; done");
    QSignalSpy flushed(flusher(), &CacheFlusher::flushed);
    f.window->saveHosts();
    ASSERT_TRUE(WindowFixture::waitFor([&] { return flusher()->isFlushing(); }));
    WindowFixture::process();
    EXPECT_EQ(flushed.count(), 0);
    // Writes while it runs are served by one more flush, not one each.
    f.window->saveHosts();
    f.window->saveHosts();
    // The call is logged before the tool's body waits at the gate, so one line is there already.
    ASSERT_TRUE(WindowFixture::waitFor([&] { return tools.calls() == "nscd -i hosts\n"; }));
    WindowFixture::process();
    // Opening the stream creates the file, which lets the tool go on.
    std::ofstream(gate) << "";
    ASSERT_TRUE(WindowFixture::waitFor([&] { return flushed.count() == 2; }));
    // Three saves, two calls: the first save's, and one for the two made while it ran.
    EXPECT_EQ(tools.calls(), "nscd -i hosts\nnscd -i hosts\n");
    EXPECT_EQ(status(), "Resolver caches flushed: nscd");
}

TEST(CacheFlush, AHostsFileOtherThanTheSystemsFlushesNothing) {
    WindowFixture f("192.0.2.1 alpha.test\n");
    FakeCacheTools tools(f.dir / "tools", f.dir / "elsewhere" / "hosts");
    std::filesystem::create_directories(f.dir / "elsewhere");
    // The other file really exists, so it is a different file and not a missing one that keeps the
    // flush away.
    std::ofstream(f.dir / "elsewhere" / "hosts") << "127.0.0.1 localhost\n";
    f.app->resolverCaches = tools.setup;
    tools.daemonRuns("nscd");
    tools.install("nscd");
    f.start();
    f.window->saveHosts();
    ASSERT_TRUE(WindowFixture::waitFor([&] {
        return TempDir::readFile(f.dir / "hosts").find("alpha.test") != std::string::npos;
    }));
    WindowFixture::process();
    EXPECT_FALSE(f.window->findChild<CacheFlusher*>()->isFlushing());
    EXPECT_EQ(tools.calls(), "");
    EXPECT_EQ(f.window->statusLine()->text(), "");
}

} // namespace
