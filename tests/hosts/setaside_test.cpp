#include "hosts/setaside.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>
#include <regex>

namespace fs = std::filesystem;

namespace {

using Outcome = SetAsideRecovery::Outcome;

// What an earlier version's crash may have left in the directory, and what must be there after
// the start-up tidy-up. A left-over copy is never deleted: it either becomes the HOSTS file
// again or is kept under a dated name.
struct LeftoverCase {
    const char* name;
    const char* hosts; // nullptr: no "hosts"
    const char* aside; // nullptr: no "hosts.HKB"
    Outcome outcome;
    const char* hostsAfter; // nullptr: still no "hosts"
    const char* keptCopy;   // content of "hosts.HKB.<stamp>", nullptr: none
};

class LeftoverCopy : public testing::TestWithParam<LeftoverCase> {};

TEST_P(LeftoverCopy, IsPutBackOrKeptNeverDeleted) {
    const auto& c = GetParam();
    TempDir dir;
    if (c.hosts)
        dir.write("hosts", c.hosts);
    if (c.aside)
        dir.write("hosts.HKB", c.aside);
    const auto result = recoverSetAsideCopy(dir.path(), "20261215-101500");
    EXPECT_EQ(result.outcome, c.outcome);
    EXPECT_FALSE(dir.exists("hosts.HKB"));
    if (c.hostsAfter)
        EXPECT_EQ(dir.read("hosts"), c.hostsAfter);
    else
        EXPECT_FALSE(dir.exists("hosts"));
    if (c.keptCopy) {
        EXPECT_EQ(result.keptAs, dir / "hosts.HKB.20261215-101500");
        EXPECT_EQ(dir.read("hosts.HKB.20261215-101500"), c.keptCopy);
        EXPECT_NE(result.message.find("hosts.HKB.20261215-101500"), std::string::npos);
    }
    EXPECT_EQ(result.message.empty(), c.outcome == Outcome::Nothing);
}

INSTANTIATE_TEST_SUITE_P(
    Start, LeftoverCopy,
    testing::Values(
        LeftoverCase{"NothingLeft", "mine\n", nullptr, Outcome::Nothing, "mine\n", nullptr},
        LeftoverCase{"NothingAtAll", nullptr, nullptr, Outcome::Nothing, nullptr, nullptr},
        LeftoverCase{"FileMissingSinceTheCrash", nullptr, "the user's file\n", Outcome::MovedBack,
                     "the user's file\n", nullptr},
        LeftoverCase{"NewFileWrittenSince", "new\n", "old, with an entry only here\n",
                     Outcome::KeptAside, "new\n", "old, with an entry only here\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LeftoverCopy, ACopyKeptEarlierTheSameSecondIsNotOverwritten) {
    TempDir dir;
    dir.write("hosts", "now\n");
    dir.write("hosts.HKB.20261215-101500", "kept before\n");
    dir.write("hosts.HKB", "older\n");
    const auto result = recoverSetAsideCopy(dir.path(), "20261215-101500");
    ASSERT_EQ(result.outcome, Outcome::KeptAside);
    EXPECT_EQ(dir.read("hosts.HKB.20261215-101500"), "kept before\n");
    EXPECT_EQ(TempDir::readFile(result.keptAs), "older\n");
}

TEST(LeftoverCopy, TheTimeStampIsADateAndATime) {
    EXPECT_TRUE(std::regex_match(fileTimeStamp(), std::regex(R"(\d{8}-\d{6})"))) << fileTimeStamp();
}

} // namespace
