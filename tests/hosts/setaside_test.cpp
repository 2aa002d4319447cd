#include "hosts/setaside.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>
#include <thread>

namespace fs = std::filesystem;

namespace {

class SetAside : public testing::Test {
protected:
    TempDir dir;
    HostsSetAside setAside{dir.path()};
    bool inPlace() const { return fs::exists(dir / "hosts") && !fs::exists(dir / "hosts.HKB"); }
    bool aside() const { return !fs::exists(dir / "hosts") && fs::exists(dir / "hosts.HKB"); }
};

TEST_F(SetAside, OnlyTheOutermostCallMovesTheFile) {
    dir.write("hosts", "x");
    setAside.setAsideHosts();
    EXPECT_TRUE(aside());
    EXPECT_TRUE(setAside.hostsHidden());
    setAside.setAsideHosts(); // a lookup from the entry dialog during a run
    setAside.restoreHosts();
    EXPECT_TRUE(aside()) << "the inner restore must not put the file back early";
    EXPECT_EQ(setAside.depth(), 1);
    setAside.restoreHosts();
    EXPECT_TRUE(inPlace());
    EXPECT_EQ(dir.read("hosts"), "x");
    setAside.restoreHosts(); // unbalanced: nothing happens
    EXPECT_EQ(setAside.depth(), 0);
    EXPECT_TRUE(inPlace());
}

TEST_F(SetAside, ReplacesAStaleCopyLeftByAnEarlierRun) {
    dir.write("hosts", "new");
    dir.write("hosts.HKB", "old");
    setAside.setAsideHosts();
    setAside.restoreHosts();
    EXPECT_EQ(dir.read("hosts"), "new");
    EXPECT_FALSE(fs::exists(dir / "hosts.HKB"));
}

TEST_F(SetAside, WithoutAHostsFileNothingIsMovedOrDeleted) {
    setAside.setAsideHosts();
    EXPECT_FALSE(setAside.hostsHidden());
    setAside.restoreHosts();
    EXPECT_FALSE(fs::exists(dir / "hosts"));
    EXPECT_FALSE(fs::exists(dir / "hosts.HKB"));
}

TEST_F(SetAside, RecoversTheFileOfARunThatDiedWhileItWasSetAside) {
    dir.write("hosts.HKB", "the user's file");
    setAside.recoverInterrupted();
    EXPECT_TRUE(inPlace());
    EXPECT_EQ(dir.read("hosts"), "the user's file");

    // The same recovery happens before a set-aside, instead of deleting the only copy.
    fs::rename(dir / "hosts", dir / "hosts.HKB");
    setAside.setAsideHosts();
    setAside.restoreHosts();
    EXPECT_EQ(dir.read("hosts"), "the user's file");
}

TEST_F(SetAside, ShutdownPutsTheFileBackAndStopsLaterSetAsides) {
    dir.write("hosts", "x");
    setAside.setAsideHosts();
    setAside.shutdown();
    EXPECT_TRUE(inPlace());
    std::thread([&] { setAside.setAsideHosts(); }).join(); // a run still going after exit
    EXPECT_TRUE(inPlace());
    EXPECT_FALSE(setAside.hostsHidden());
}

TEST_F(SetAside, ConcurrentCallersKeepOneSetAsideInForce) {
    dir.write("hosts", "x");
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 500; ++i) {
                setAside.setAsideHosts();
                EXPECT_FALSE(fs::exists(dir / "hosts"));
                setAside.restoreHosts();
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_TRUE(inPlace());
    EXPECT_EQ(dir.read("hosts"), "x");
}

} // namespace
