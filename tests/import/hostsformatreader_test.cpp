#include "import/bookmarkreaders.h"
#include "importtestutil.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using importtest::dataFile;
using importtest::hostNames;
using importtest::TempDir;
using testing::ElementsAre;
using testing::IsEmpty;

namespace {

TEST(ReadOtherHostsFile, TakesEachLineApartByTheHostsLineRule) {
    std::vector<ImportedSite> list;
    ASSERT_TRUE(readOtherHostsFile(dataFile("hosts"), list));
    ASSERT_EQ(list.size(), 5u);
    EXPECT_EQ(list[0], (ImportedSite{"localhost", "127.0.0.1", "", {}}));
    EXPECT_EQ(list[1], (ImportedSite{"host4", "10.1.1.1", " office", {"alias1", "alias2"}}));
    EXPECT_EQ(list[2], (ImportedSite{"tabbed.test", "192.0.2.7", " tab separated", {"t1"}}));
    // Blanks before the address, as the system's resolver reads the line.
    EXPECT_EQ(list[3], (ImportedSite{"indented.test", "198.51.100.1", "", {}}));
    EXPECT_EQ(list[4],
              (ImportedSite{"host6.test", "203.0.113.9", "no space before the comment", {}}));
}

// A host whose address the system's resolver does not read comes without it, to be looked up.
TEST(ReadOtherHostsFile, LeavesOutAnAddressTheResolverDoesNotRead) {
    TempDir dir;
    const auto path = dir.write("hosts", "127.1 short.test\nfe80::1%lo0 zone.test\n"
                                         "10.1.1.1\vvtab.test\n");
    std::vector<ImportedSite> list;
    ASSERT_TRUE(readOtherHostsFile(path, list));
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0], (ImportedSite{"short.test", "", "", {}}));
    EXPECT_EQ(list[1], (ImportedSite{"zone.test", "", "", {}}));
    EXPECT_EQ(list[2], (ImportedSite{"vtab.test", "10.1.1.1", "", {}}));
}

TEST(ReadOtherHostsFile, CrLfFileReadsTheSame) {
    TempDir dir;
    const auto path = dir.write("hosts", importtest::withCrLf("10.1.1.1 host4 a1 # office\n"));
    std::vector<ImportedSite> list;
    ASSERT_TRUE(readOtherHostsFile(path, list));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0], (ImportedSite{"host4", "10.1.1.1", " office", {"a1"}}));
}

TEST(ReadOtherHostsFile, LineLongerThanOneReadGivesNothing) {
    TempDir dir;
    // The tail of a long comment would pass for an entry if the pieces were taken alone.
    const std::string longComment = "#" + std::string(2045, 'x') + "192.0.2.9 bogus.test\n";
    const std::string exact(2046, 'y'); // with its line feed one character too long
    const auto path = dir.write("hosts", longComment + exact + "\n" + "192.0.2.1 kept.test\n");
    std::vector<ImportedSite> list;
    ASSERT_TRUE(readOtherHostsFile(path, list));
    EXPECT_THAT(hostNames(list), ElementsAre("kept.test"));
}

TEST(ReadOtherHostsFile, LastLineWithoutLineFeedCounts) {
    TempDir dir;
    std::string line = "192.0.2.1 h";
    line.resize(2046, 'x'); // exactly one read, at the end of the file
    std::vector<ImportedSite> list;
    ASSERT_TRUE(readOtherHostsFile(dir.write("hosts", line), list));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].hostName.size(), 2046u - 10u);
}

TEST(ReadOtherHostsFile, ChangesNothingButTheList) {
    TempDir dir;
    std::vector<ImportedSite> list{ImportedSite{"kept", {}, {}, {}}};
    EXPECT_FALSE(readOtherHostsFile(dir / "missing", list));
    EXPECT_THAT(hostNames(list), ElementsAre("kept"));
    ASSERT_TRUE(readOtherHostsFile(dir.write("hosts", "single\n  # 192.0.2.1 x\n"), list));
    EXPECT_THAT(hostNames(list), ElementsAre("kept"));
}

} // namespace
