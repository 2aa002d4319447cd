// A batch run on the session alone: no window and no Qt application object exist in this
// test program, as in the program's batch mode without a display.
#include "cli/batchrun.h"
#include "session/hostssession.h"
#include "support/fakeresolver.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

// Records what the run tells its user, in order.
class RecordingNotices final : public BatchNotices {
public:
    std::vector<std::string> told;
    void startupFindings(const std::string& text) override { told.push_back("start: " + text); }
    void resolverNotSet() override { told.push_back("resolver not set"); }
    void mirrorNotUpdated(const std::string& error) override { told.push_back("mirror: " + error); }
    void finished(const std::string& writeError, std::size_t mirrorsNotUpdated) override {
        told.push_back(!writeError.empty() ? "not updated"
                       : mirrorsNotUpdated
                           ? "updated, " + std::to_string(mirrorsNotUpdated) + " mirror(s) not"
                           : "updated");
    }
    void playSound() override { told.push_back("sound"); }
};

// A session over the HOSTS file in `dir`/etc, opened as the program's start opens it.
std::unique_ptr<HostsSession> openSession(const TempDir& dir, const FakeResolver& dns,
                                          const std::string& useHostsFirst = "1") {
    AppPaths paths;
    paths.etcDir = dir / "etc";
    paths.workDir = dir.path();
    paths.useHostsFirst = useHostsFirst;
    auto session = std::make_unique<HostsSession>(paths, dns);
    session->open(std::time(nullptr));
    return session;
}

struct BatchCase {
    const char* name;
    std::string useHostsFirst = "1";
    bool sound = false;
    bool unwritable = false; // the HOSTS file's place is taken by a directory
    int status = 0;
    std::vector<std::string> told;
    bool rewritten = true;
};

class BatchRunTest : public testing::TestWithParam<BatchCase> {};

TEST_P(BatchRunTest, ReadsVerifiesWritesAndTells) {
    const BatchCase& c = GetParam();
    TempDir dir;
    const std::string original = "# mine\n192.0.2.1 moved.test alias1 # office\n"
                                 "10.0.0.5 private.test\ngateway named.test\n";
    std::filesystem::create_directory(dir / "etc");
    std::filesystem::create_directory(dir / "mirror");
    if (c.unwritable)
        std::filesystem::create_directory(dir / "etc/hosts");
    else
        dir.write("etc/hosts", original);
    dir.write("hostkite.dat", (dir / "mirror").string() + "\n");
    FakeResolver dns;
    dns.add("moved.test", "198.51.100.7");
    dns.add("named.test", "198.51.100.5");

    auto session = openSession(dir, dns, c.useHostsFirst);
    RecordingNotices notices;
    EXPECT_EQ(runBatch(*session, BatchOptions{c.sound}, notices), c.status);

    EXPECT_EQ(notices.told, c.told);
    if (!c.unwritable) {
        const std::string hosts = dir.read("etc/hosts");
        if (c.rewritten) {
            // Only the lines of entries whose address changed are rewritten.
            EXPECT_EQ(hosts, "# mine\n198.51.100.7\tmoved.test alias1 # office\n"
                             "10.0.0.5 private.test\n"
                             "198.51.100.5\tnamed.test\n");
            EXPECT_EQ(dir.read("mirror/hosts"), hosts);
            // The named address was looked up once at the start, then verified by the run.
            EXPECT_EQ(dns.forwardCalls, 3);
        } else {
            EXPECT_EQ(hosts, original);
            EXPECT_EQ(dns.forwardCalls, 0);
        }
    }
    // hostkite.dat is written at every end.
    EXPECT_EQ(dir.read("hostkite.dat"), (dir / "mirror").string() + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    BatchRun, BatchRunTest,
    testing::Values(
        BatchCase{"Notice", "1", false, false, 0, {"updated"}},
        BatchCase{"Sound", "1", true, false, 0, {"sound"}},
        // The check comes first; the file is only read.
        BatchCase{"ResolverNotSet", "", false, false, 0, {"resolver not set"}, false},
        BatchCase{"ResolverNotSetWithSound", "0", true, false, 0, {"resolver not set"}, false},
        BatchCase{"Unwritable", "1", false, true, 1, {"not updated"}},
        // The sound stands for the notice, a failed write included; the status
        // tells the failure.
        BatchCase{"UnwritableWithSound", "1", true, true, 1, {"sound"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BatchRun, TellsWhatTheStartFoundBeforeTheRun) {
    TempDir dir;
    std::filesystem::create_directory(dir / "etc");
    // An interrupted verification of an older version left the file set aside.
    dir.write("etc/hosts.HKB", "192.0.2.1 a.test\n");
    FakeResolver dns;
    dns.add("a.test", "192.0.2.1");
    auto session = openSession(dir, dns);
    session->noteUnusedFile(dir / "hostkite.ini", "owned by another user");
    RecordingNotices notices;
    EXPECT_EQ(runBatch(*session, {}, notices), 0);
    ASSERT_EQ(notices.told.size(), 2u);
    EXPECT_TRUE(notices.told[0].starts_with("start: Restored ")) << notices.told[0];
    EXPECT_TRUE(notices.told[0].ends_with("; " + (dir / "hostkite.ini").string() +
                                          " is not used: owned by another user"))
        << notices.told[0];
    EXPECT_EQ(notices.told[1], "updated");
    EXPECT_EQ(dir.read("etc/hosts"), "192.0.2.1 a.test\n");
}

// A mirror that cannot be written is a failed run: told on its own, at once, also when the run
// ends with the sound, and the exit status says so. The HOSTS file and the other mirrors are
// written.
class BatchRunMirrorFails : public testing::TestWithParam<bool> {};

TEST_P(BatchRunMirrorFails, IsToldAndEndsWithStatusOne) {
    const bool sound = GetParam();
    TempDir dir;
    std::filesystem::create_directory(dir / "etc");
    std::filesystem::create_directories(dir / "bad/hosts"); // a directory where the copy goes
    std::filesystem::create_directory(dir / "good");
    dir.write("etc/hosts", "192.0.2.1 moved.test\n");
    dir.write("hostkite.dat", (dir / "bad").string() + "\n" + (dir / "good").string() + "\n");
    FakeResolver dns;
    dns.add("moved.test", "198.51.100.7");
    auto session = openSession(dir, dns);
    RecordingNotices notices;
    EXPECT_EQ(runBatch(*session, BatchOptions{sound}, notices), 1);
    const std::vector<std::string> told{"mirror: cannot write " + (dir / "bad/hosts").string() +
                                            ": Is a directory",
                                        sound ? "sound" : "updated, 1 mirror(s) not"};
    EXPECT_EQ(notices.told, told);
    EXPECT_EQ(dir.read("etc/hosts"), "198.51.100.7\tmoved.test\n");
    EXPECT_EQ(dir.read("good/hosts"), "198.51.100.7\tmoved.test\n");
}

INSTANTIATE_TEST_SUITE_P(Ends, BatchRunMirrorFails, testing::Values(false, true),
                         [](const auto& info) { return info.param ? "WithSound" : "WithNotice"; });

// A data file of garbage makes no mirrors: its lines are passed over and said once.
TEST(BatchRun, PassesOverDataFileLinesThatAreNoMirrors) {
    TempDir dir;
    std::filesystem::create_directory(dir / "etc");
    dir.write("etc/hosts", "192.0.2.1 a.test\n");
    dir.write("hostkite.dat", "hosts-copy\n../x\n/\x01\x02\n");
    FakeResolver dns;
    dns.add("a.test", "192.0.2.1");
    auto session = openSession(dir, dns);
    EXPECT_TRUE(session->mirrors.empty());
    RecordingNotices notices;
    EXPECT_EQ(runBatch(*session, {}, notices), 0);
    const std::vector<std::string> told{
        "start: lines 1-3 of " + (dir / "hostkite.dat").string() +
            " are no absolute mirror path or ignore pattern and were passed over",
        "updated"};
    EXPECT_EQ(notices.told, told);
    EXPECT_EQ(dir.read("hostkite.dat"), "") << "what is no mirror is not written back";
}

// Another program writes the file while the run waits for the name service: the run's results
// are made on that program's text, and an entry it changed keeps its change.
struct DuringRunCase {
    const char* name;
    std::string theirs;
    std::string want;
    std::vector<std::string> told;
};

void PrintTo(const DuringRunCase& c, std::ostream* os) {
    *os << c.name;
}

class BatchRunWhileAnotherWrites : public testing::TestWithParam<DuringRunCase> {};

TEST_P(BatchRunWhileAnotherWrites, KeepsTheirChangeAndMakesTheRunsOnIt) {
    const DuringRunCase& c = GetParam();
    TempDir dir;
    std::filesystem::create_directory(dir / "etc");
    dir.write("etc/hosts", "192.0.2.1 moved.test\n192.0.2.2 stays.test\n");
    FakeResolver dns;
    dns.add("moved.test", "198.51.100.7");
    dns.add("stays.test", "192.0.2.2");
    dns.during = [&](const std::string& query) {
        if (query == "A moved.test")
            dir.write("etc/hosts", c.theirs);
    };
    auto session = openSession(dir, dns);
    RecordingNotices notices;
    EXPECT_EQ(runBatch(*session, {}, notices), 0);
    EXPECT_EQ(notices.told, c.told);
    EXPECT_EQ(dir.read("etc/hosts"), c.want);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BatchRunWhileAnotherWrites,
    testing::Values(
        DuringRunCase{"TheyAppendALine",
                      "192.0.2.1 moved.test\n192.0.2.2 stays.test\n10.8.0.1\tvpn-gateway # VPN\n",
                      "198.51.100.7\tmoved.test\n192.0.2.2 stays.test\n"
                      "10.8.0.1\tvpn-gateway # VPN\n",
                      {"updated"}},
        DuringRunCase{"TheyChangeTheEntryTheRunChanges",
                      "203.0.113.5 moved.test # by hand\n192.0.2.2 stays.test\n",
                      "203.0.113.5 moved.test # by hand\n192.0.2.2 stays.test\n",
                      {"updated", "start: 1 entries that another program changed during the run "
                                  "kept that program's change"}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
