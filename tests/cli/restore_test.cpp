// The way back: "hostkite restore" puts hosts.hkbak back as the HOSTS file, and every command
// first finishes a write in place that a crash or a kill cut short.
#include "cli/batchrun.h"
#include "clifixture.h"
#include "hosts/hostsjournal.h"
#include "session/hostssession.h"

#include <gtest/gtest.h>

namespace {

const std::string kNow = "# fleet\n127.0.0.1 localhost\n192.0.2.1 alpha.test\n192.0.2.9 new.test\n";
const std::string kBackup = "# fleet\n127.0.0.1 localhost\n192.0.2.1 alpha.test a1\n";

struct RestoreCase {
    const char* name;
    std::optional<std::string> backup; // nothing: there is none
    std::vector<std::string> args;
    int status;
    std::string out;
    std::string err;
    bool restored; // the file (and its mirror) hold the backup, the backup the file as it was
};

void PrintTo(const RestoreCase& c, std::ostream* os) {
    *os << c.name;
}

class CliRestore : public testing::TestWithParam<RestoreCase> {};

TEST_P(CliRestore, PutsTheBackupBack) {
    const RestoreCase& c = GetParam();
    CliFixture f(kNow);
    if (c.backup)
        f.dir.write("etc/hosts.hkbak", *c.backup);
    const std::string before = f.files();
    const auto run = f.run(c.args);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, c.err);
    if (c.restored)
        f.expectFiles(*c.backup, before, kNow);
    else
        EXPECT_EQ(f.files(), before);
}

const std::string kLines = "- 192.0.2.1 alpha.test\n- 192.0.2.9 new.test\n"
                           "+ 192.0.2.1 alpha.test a1\n";
const std::string kLinesJson =
    "\"lines\":[{\"action\":\"remove\",\"line\":\"192.0.2.1 alpha.test\"},"
    "{\"action\":\"remove\",\"line\":\"192.0.2.9 new.test\"},"
    "{\"action\":\"add\",\"line\":\"192.0.2.1 alpha.test a1\"}],\"rearranged\":false}\n";
const std::string kJsonHead = "{\"backup\":\"@/etc/hosts.hkbak\",\"changed\":true,\"dryRun\":";

INSTANTIATE_TEST_SUITE_P(
    Cases, CliRestore,
    testing::Values(
        RestoreCase{"Restores", kBackup, {"restore"}, 0, "", "", true},
        RestoreCase{"DryRun", kBackup, {"restore", "--dry-run"}, 0, kLines, "", false},
        RestoreCase{"DryRunJson",
                    kBackup,
                    {"restore", "--dry-run", "--json"},
                    0,
                    kJsonHead + "true,\"hostsFile\":\"@/etc/hosts\"," + kLinesJson,
                    "",
                    false},
        RestoreCase{"Json",
                    kBackup,
                    {"restore", "--json"},
                    0,
                    kJsonHead + "false,\"hostsFile\":\"@/etc/hosts\"," + kLinesJson,
                    "",
                    true},
        // Nothing to put back: no file is touched, not even the backup.
        RestoreCase{"SameText", kNow, {"restore"}, 0, "", "", false},
        RestoreCase{"Reordered",
                    "# fleet\n192.0.2.1 alpha.test\n127.0.0.1 localhost\n192.0.2.9 new.test\n",
                    {"restore", "--dry-run"},
                    0,
                    "# the same lines in another order\n",
                    "",
                    false},
        RestoreCase{"NoBackup",
                    std::nullopt,
                    {"restore"},
                    1,
                    "",
                    "hostkite: restore: there is no backup @/etc/hosts.hkbak to put back\n",
                    false},
        RestoreCase{"TakesNoNames",
                    kBackup,
                    {"restore", "alpha.test"},
                    2,
                    "",
                    "hostkite: restore: wrong number of arguments; usage: hostkite [--etc DIR] "
                    "restore [--dry-run] [--json]\n",
                    false}),
    [](const auto& info) { return std::string(info.param.name); });

// A restore is a write like any other: the file as it was becomes the backup, so a second
// restore takes the first back.
TEST(CliRestoreTwice, TheSecondTakesTheFirstBack) {
    CliFixture f(kNow);
    f.dir.write("etc/hosts.hkbak", kBackup);
    ASSERT_EQ(f.run({"restore"}).status, 0);
    EXPECT_EQ(f.dir.read("etc/hosts"), kBackup);
    const auto second = f.run({"restore"});
    EXPECT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(f.dir.read("etc/hosts"), kNow);
    EXPECT_EQ(f.dir.read("etc/hosts.hkbak"), kBackup);
    EXPECT_EQ(f.dir.read("mirror/hosts"), kNow);
}

// A write in place was killed midway: the file is cut short, its journal complete. Every
// command finishes it first and says so, also one that only looks; the backup keeps the file
// as it was before that write.
TEST(CliInterruptedWrite, EveryCommandFinishesItFirst) {
    const std::string newText = kNow + "198.51.100.3 third.test\n";
    for (const std::vector<std::string>& args : {std::vector<std::string>{"list"},
                                                 {"remove", "--dry-run", "new.test"},
                                                 {"add", "192.0.2.50", "fresh.test"},
                                                 {"restore", "--dry-run"}}) {
        CliFixture f(newText.substr(0, 40) + kBackup.substr(40));
        f.dir.write("etc/hosts.hkbak", kBackup);
        ASSERT_TRUE(writeJournal(f.dir / "etc/hosts.hkjournal", FileText::of(newText),
                                 journalAttributes(f.dir / "etc/hosts"))
                        .ok);
        const auto run = f.run(args);
        EXPECT_EQ(run.status, 0) << args[0] << ": " << run.err;
        EXPECT_TRUE(run.err.starts_with("hostkite: a write of @/etc/hosts was cut short; it is "
                                        "finished now, from its journal"))
            << run.err;
        EXPECT_FALSE(f.dir.exists("etc/hosts.hkjournal"));
        EXPECT_EQ(f.dir.read("etc/hosts.hkbak"), kBackup) << args[0];
        const std::string now = f.dir.read("etc/hosts");
        const std::string added = args[0] == "add" ? "192.0.2.50\tfresh.test\n" : "";
        EXPECT_EQ(now, newText + added) << args[0];
        if (args[0] == "list") {
            EXPECT_NE(run.out.find("third.test"), std::string::npos) << run.out;
        }
    }
}

// So does a batch run, the nightly one that used to back up the cut file over the only copy
// of the old text: it tells what its start did, and its own write keeps that backup.
TEST(BatchInterruptedWrite, FinishesItAndKeepsTheBackup) {
    struct Notices final : BatchNotices {
        std::vector<std::string> told;
        void startupFindings(const std::string& text) override { told.push_back(text); }
        void resolverNotSet() override {}
        void mirrorNotUpdated(const std::string& error) override { told.push_back(error); }
        void finished(const std::string& error, std::size_t) override {
            told.push_back("finished " + error);
        }
        void playSound() override {}
    };
    TempDir dir;
    std::filesystem::create_directory(dir / "etc");
    const std::string oldText = "192.0.2.1 alpha.test\n192.0.2.2 moved.test\n";
    const std::string newText = "192.0.2.1 alpha.test # checked\n192.0.2.2 moved.test # checked\n";
    dir.write("etc/hosts", newText.substr(0, 30) + oldText.substr(30));
    dir.write("etc/hosts.hkbak", oldText);
    ASSERT_TRUE(writeJournal(dir / "etc/hosts.hkjournal", FileText::of(newText),
                             journalAttributes(dir / "etc/hosts"))
                    .ok);
    FakeResolver dns;
    dns.add("alpha.test", "192.0.2.1");
    dns.add("moved.test", "198.51.100.7");
    AppPaths paths;
    paths.etcDir = dir / "etc";
    paths.workDir = dir.path();
    paths.useHostsFirst = "1";
    HostsSession session(paths, dns);
    session.open(std::time(nullptr));
    Notices notices;
    EXPECT_EQ(runBatch(session, {}, notices), 0);
    ASSERT_EQ(notices.told.size(), 2u);
    EXPECT_TRUE(notices.told[0].starts_with("a write of " + (dir / "etc/hosts").string() +
                                            " was cut short; it is finished now"))
        << notices.told[0];
    EXPECT_EQ(notices.told[1], "finished ");
    EXPECT_EQ(dir.read("etc/hosts"),
              "192.0.2.1 alpha.test # checked\n198.51.100.7\tmoved.test # checked\n");
    EXPECT_EQ(dir.read("etc/hosts.hkbak"), oldText);
}

} // namespace
