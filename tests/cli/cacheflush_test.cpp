// Writes without a window flush the resolver caches themselves: batch runs and the command
// line go through the session's write.
#include "cli/batchrun.h"
#include "session/hostssession.h"
#include "support/fakecachetools.h"
#include "support/fakeresolver.h"
#include "support/tempdir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <memory>

using testing::ElementsAre;
using testing::IsEmpty;

namespace {

class SessionCacheFlush : public testing::Test {
protected:
    SessionCacheFlush() {
        std::filesystem::create_directory(dir / "etc");
        dir.write("etc/hosts", "192.0.2.1 alpha.test\n");
        AppPaths paths;
        paths.etcDir = dir / "etc";
        paths.workDir = dir.path();
        paths.useHostsFirst = "1";
        // Every run of these tests has ended when the test does (runBatch waits for its run),
        // so the session goes with the test, before the resolver it holds.
        session = std::make_unique<HostsSession>(paths, dns);
        session->open(std::time(nullptr));
        tools.daemonRuns("nscd");
        tools.install("nscd");
    }

    TempDir dir;
    FakeResolver dns;
    FakeCacheTools tools{dir / "tools", dir / "etc" / "hosts"};
    std::unique_ptr<HostsSession> session;
};

TEST_F(SessionCacheFlush, AWriteOfTheSystemsFileFlushesBeforeItReturns) {
    session->readHosts();
    session->resolverCaches = tools.setup;
    ASSERT_TRUE(session->writeHosts().hosts.ok);
    EXPECT_THAT(session->lastCacheFlush.flushed, ElementsAre("nscd"));
    EXPECT_EQ(tools.calls(), "nscd -i hosts\n");
}

TEST_F(SessionCacheFlush, AnotherFileOrAFailedWriteFlushesNothing) {
    CacheFlushSetup elsewhere = tools.setup;
    elsewhere.systemHostsFile = dir / "elsewhere";
    dir.write("elsewhere", "127.0.0.1 localhost\n");
    session->resolverCaches = elsewhere;
    session->readHosts();
    ASSERT_TRUE(session->writeHosts().hosts.ok);
    EXPECT_TRUE(session->lastCacheFlush.empty());

    session->resolverCaches = tools.setup;
    std::filesystem::remove(dir / "etc" / "hosts");
    std::filesystem::create_directory(dir / "etc" / "hosts"); // cannot be written as a file
    EXPECT_FALSE(session->writeHosts().hosts.ok);
    EXPECT_TRUE(session->lastCacheFlush.empty());
    EXPECT_EQ(tools.calls(), "");
}

TEST_F(SessionCacheFlush, ABatchRunFlushesAfterItsWrite) {
    class Quiet final : public BatchNotices {
        void startupFindings(const std::string&) override {}
        void resolverNotSet() override {}
        void mirrorNotUpdated(const std::string&) override {}
        void finished(const std::string&, std::size_t) override {}
        void playSound() override {}
    } notices;
    dns.add("alpha.test", "192.0.2.1");
    session->resolverCaches = tools.setup;
    EXPECT_EQ(runBatch(*session, BatchOptions{}, notices), 0);
    EXPECT_EQ(tools.calls(), "nscd -i hosts\n");
}

} // namespace
