#include "hosts/datafile.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

namespace {

std::vector<std::string> patternTexts(const IgnoreList& list) {
    std::vector<std::string> texts;
    for (const auto& p : list.patterns())
        texts.push_back(p.text);
    return texts;
}

struct DataCase {
    std::string file;
    std::vector<std::string> mirrors;
    std::vector<std::string> patterns;
};

class DataFileReading : public testing::TestWithParam<DataCase> {};

TEST_P(DataFileReading, TellsPathsFromPatternsByTheFirstCharacter) {
    MirrorList mirrors;
    IgnoreList ignores;
    parseDataFile(GetParam().file, mirrors, ignores);
    EXPECT_EQ(std::vector<std::string>(mirrors.begin(), mirrors.end()), GetParam().mirrors);
    EXPECT_EQ(patternTexts(ignores), GetParam().patterns);
}

INSTANTIATE_TEST_SUITE_P(
    Table, DataFileReading,
    testing::Values(
        DataCase{"/srv/b/hosts\n10.0.*.*\n/srv/a\n127.0.0.1\n",
                 {"/srv/a", "/srv/b/hosts"},
                 {"10.0.*.*", "127.0.0.1"}},
        // A relative path that begins with a digit is taken for a pattern and dropped.
        DataCase{"2nd/hosts\n", {}, {}}, DataCase{"\n\r\n/m\n\n", {"/m"}, {}},
        DataCase{"/m\n/m\n", {"/m"}, {}}, DataCase{"192.168\n*.*.*.*\n", {}, {"*.*.*.*"}},
        // CR LF line ends; a missing final line end.
        DataCase{"/m\r\n1.2.3.4", {"/m"}, {"1.2.3.4"}},
        // A line as long as one read (its line end read apart) is still one record ...
        DataCase{"/" + std::string(1021, 'x') + "\n", {"/" + std::string(1021, 'x')}, {}},
        DataCase{"/" + std::string(1021, 'x') + "\r\n", {"/" + std::string(1021, 'x')}, {}},
        // ... a longer one is none: its pieces would be a cut path or pattern and bogus ones.
        DataCase{"/" + std::string(1021, 'x') + "1.2.3.4\n", {}, {}},
        DataCase{"/a\n/" + std::string(1022, 'x') + "\n/b\n", {"/a", "/b"}, {}},
        DataCase{"1.2.3." + std::string(100 << 10, '4') + "\n10.*.*.*\n", {}, {"10.*.*.*"}},
        DataCase{std::string(100 << 10, '/'), {}, {}},
        // A mirror is an absolute path of printable characters: a relative one would be written
        // wherever the program runs, and a NUL would cut the path short.
        DataCase{"hosts-copy\nsub/dir/hosts\n./x\n~/x\n/ok\n", {"/ok"}, {}},
        DataCase{std::string("/a\0b\n/tab\there\n/esc\x1b\n/del\x7f\n", 27), {}, {}},
        DataCase{"/caf\xc3\xa9/h\xf6sts\n", {"/caf\xc3\xa9/h\xf6sts"}, {}}));

TEST(DataFile, WritesPathsInByteOrderThenPatternsInFileOrder) {
    TempDir dir;
    dir.write("hostkite.dat", "/srv/z\n10.0.*.*\n/srv/B\n127.0.0.1\n");
    MirrorList mirrors;
    IgnoreList ignores;
    readDataFile(dir / "hostkite.dat", mirrors, ignores);
    ASSERT_TRUE(writeDataFile(dir / "hostkite.dat", mirrors, ignores).ok);
    EXPECT_EQ(dir.read("hostkite.dat"), "/srv/B\n/srv/z\n10.0.*.*\n127.0.0.1\n");
}

TEST(DataFile, WritesOnlyWhatReadsBackAsTheSameRecord) {
    TempDir dir;
    const std::string longest = "/" + std::string(1021, 'x'); // one read with its line end
    MirrorList mirrors{"/fits", longest, "/" + std::string(1022, 'y'), "/two\nlines"};
    IgnoreList ignores;
    for (const std::string& text : {std::string("1.2.3.4"), "1.2.3." + std::string(1020, '5')}) {
        IgnorePattern pattern;
        splitPattern(text, pattern);
        ignores.append(pattern);
    }
    ASSERT_TRUE(writeDataFile(dir / "hostkite.dat", mirrors, ignores).ok);
    EXPECT_EQ(dir.read("hostkite.dat"), "/fits\n" + longest + "\n1.2.3.4\n");
}

TEST(DataFile, MissingFileLeavesBothListsEmptyAndAFailedWriteIsReported) {
    TempDir dir;
    MirrorList mirrors;
    IgnoreList ignores;
    readDataFile(dir / "nothing.dat", mirrors, ignores);
    EXPECT_TRUE(mirrors.empty());
    EXPECT_TRUE(ignores.empty());
    EXPECT_FALSE(writeDataFile(dir / "no/such/dir/hostkite.dat", mirrors, ignores).ok);
}

TEST(SplitPattern, CutsAtTheFirstThreeDots) {
    IgnorePattern p;
    ASSERT_TRUE(splitPattern("192.168.*.*", p));
    EXPECT_EQ(p.parts[0], "192");
    EXPECT_EQ(p.parts[3], "*");
    ASSERT_TRUE(splitPattern("10.1.2.3.4", p));
    EXPECT_EQ(p.parts[3], "3.4");
    EXPECT_FALSE(splitPattern("10.1.2", p));
    EXPECT_EQ(p.text, "10.1.2");
}

TEST(IgnoreList, MatchesPartByPartAsText) {
    IgnoreList list;
    for (const char* text : {"205.*.*.*", "1.2.3.*"}) {
        IgnorePattern p;
        splitPattern(text, p);
        list.append(p);
    }
    EXPECT_TRUE(list.matches("205.1.2.3"));
    EXPECT_TRUE(list.matches("1.2.3.4.5"));
    EXPECT_FALSE(list.matches("01.2.3.4"));
    EXPECT_FALSE(list.matches("206.1.2.3"));
    EXPECT_FALSE(list.matches("hostname"));
}

} // namespace
