/*
 * Tests the data file that keeps mirror paths and ignore patterns, one record a line. Text goes
 * through parseDataFile, or through readDataFile where the file's owner or its whole content
 * matters, into a MirrorList and an IgnoreList; writeDataFile turns the two lists back into a
 * file. Lines that give no record come back as numbers, from which describePassedOver makes one
 * message. The tests that touch the disk each work in a TempDir of their own.
 */
#include "hosts/datafile.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::vector<std::string> patternTexts(const IgnoreList& list) {
    std::vector<std::string> texts;
    for (const auto& p : list.patterns())
        texts.push_back(p.text);
    return texts;
}

// The mirrors are expected in byte order and without duplicates, whatever their order in the file;
// the patterns are expected in file order.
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
        // A mirror is an absolute path of printable UTF-8 text: a relative one would be written
        // wherever the program runs, a NUL would cut the path short, and the rest is garbage.
        DataCase{"hosts-copy\nsub/dir/hosts\n./x\n~/x\n/ok\n", {"/ok"}, {}},
        DataCase{std::string("/a\0b\n/tab\there\n/esc\x1b\n/del\x7f\n", 27), {}, {}},
        DataCase{"/caf\xc3\xa9/h\xc3\xb6sts\n/h\xf6sts\n/\xc0\xaf\n/\xed\xa0\x80\n/\xe2\x82\n",
                 {"/caf\xc3\xa9/h\xc3\xb6sts"},
                 {}}));

// B is 0x42 and z is 0x7a, so /srv/B comes first. The pattern that stood between the two paths
// moves behind both.
TEST(DataFile, WritesPathsInByteOrderThenPatternsInFileOrder) {
    TempDir dir;
    dir.write("hostkite.dat", "/srv/z\n10.0.*.*\n/srv/B\n127.0.0.1\n");
    MirrorList mirrors;
    IgnoreList ignores;
    readDataFile(dir / "hostkite.dat", mirrors, ignores);
    ASSERT_TRUE(writeDataFile(dir / "hostkite.dat", mirrors, ignores).ok);
    EXPECT_EQ(dir.read("hostkite.dat"), "/srv/B\n/srv/z\n10.0.*.*\n127.0.0.1\n");
}

// A record the reader would not give back is left out: a path of 1023 characters, a pattern of
// 1026, a path whose line feed would split it into two lines, and a pattern that is not UTF-8.
TEST(DataFile, WritesOnlyWhatReadsBackAsTheSameRecord) {
    TempDir dir;
    const std::string longest = "/" + std::string(1021, 'x'); // one read with its line end
    MirrorList mirrors{"/fits", longest, "/" + std::string(1022, 'y'), "/two\nlines"};
    IgnoreList ignores;
    // The last would make the whole file no text.
    for (const std::string& text :
         {std::string("1.2.3.4"), "1.2.3." + std::string(1020, '5'), std::string("1.2.3.\xff")}) {
        IgnorePattern pattern;
        splitPattern(text, pattern);
        ignores.append(pattern);
    }
    // Leaving records out is no failure: the result is ok although four of the seven were not
    // written.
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
    // The lists are empty here, so it is the missing directory alone that makes the write fail.
    EXPECT_FALSE(writeDataFile(dir / "no/such/dir/hostkite.dat", mirrors, ignores).ok);
}

// Lines that are no mirror or pattern are passed over, and said once, by number.
struct PassedOverCase {
    std::string file;
    // Numbers start at 1. Blank lines are counted but not reported, and an overlong line counts as
    // one, however many reads it takes.
    std::vector<std::size_t> lines;
    const char* said;
};

class DataFilePassedOver : public testing::TestWithParam<PassedOverCase> {};

TEST_P(DataFilePassedOver, AreNamedByTheirNumbers) {
    MirrorList mirrors;
    IgnoreList ignores;
    const auto lines = parseDataFile(GetParam().file, mirrors, ignores);
    EXPECT_EQ(lines, GetParam().lines);
    // With no line passed over there is nothing to describe, so the message is built only from a
    // list that has numbers in it.
    if (!lines.empty()) {
        EXPECT_EQ(describePassedOver("/w/hostkite.dat", lines), GetParam().said);
    }
}

// Every third of the 40 lines is a valid path, which leaves 27 bad ones in 14 runs: 1-2, 4-5 and
// so on to 37-38, then 40 alone. That is more runs than the message spells out.
std::string manyRelativeLines() {
    std::string text;
    for (int i = 1; i <= 40; ++i)
        text += i % 3 == 0 ? "/m" + std::to_string(i) + "\n" : "copy\n";
    return text;
}

// The message names at most ten runs and then counts the lines left, not the runs: ten pairs cover
// 20 of the 27 bad lines, so it ends with "7 more".
INSTANTIATE_TEST_SUITE_P(
    Table, DataFilePassedOver,
    testing::Values(
        PassedOverCase{"/m\n\n10.*.*.*\n", {}, ""},
        PassedOverCase{"hosts-copy\n/m\n",
                       {1},
                       "line 1 of /w/hostkite.dat is no absolute mirror path or ignore pattern "
                       "and was passed over"},
        PassedOverCase{"a\nb\n\n/m\n192.168\n" + std::string(2000, 'x') + "\n*\n",
                       {1, 2, 5, 6, 7},
                       "lines 1-2, 5-7 of /w/hostkite.dat are no absolute mirror path or ignore "
                       "pattern and were passed over"},
        PassedOverCase{manyRelativeLines(),
                       {1,  2,  4,  5,  7,  8,  10, 11, 13, 14, 16, 17, 19, 20,
                        22, 23, 25, 26, 28, 29, 31, 32, 34, 35, 37, 38, 40},
                       "lines 1-2, 4-5, 7-8, 10-11, 13-14, 16-17, 19-20, 22-23, 25-26, 28-29 and "
                       "7 more of /w/hostkite.dat are no absolute mirror path or ignore pattern "
                       "and were passed over"}));

std::string randomBytes(std::size_t size) {
    // The seed is fixed and the standard defines the generator's output, so each run tests the
    // same bytes.
    std::mt19937 random(21);
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = static_cast<char>(random());
    return bytes;
}

TEST(DataFile, OfRandomBytesGivesOnlyAbsolutePrintableMirrors) {
    MirrorList mirrors;
    IgnoreList ignores;
    // parseDataFile judges line by line and does not turn the whole text down, so a valid line
    // among garbage would still count. About one byte in 256 is a line feed, so 5 MiB gives some
    // 20,000 lines, enough to show that the message stays short.
    const auto passedOver = parseDataFile(randomBytes(5u << 20), mirrors, ignores);
    for (const auto& mirror : mirrors)
        EXPECT_TRUE(isMirrorPath(mirror)) << mirror;
    EXPECT_LT(mirrors.size(), 5u) << "a random line is hardly ever a printable absolute path";
    EXPECT_GT(passedOver.size(), 10000u);
    EXPECT_LT(describePassedOver("/w/hostkite.dat", passedOver).size(), 300u);
}

// ... but now and then one is ("/Pa"): a data file that is no text is not used at all, and
// stays as it is.
TEST(DataFile, ThatIsNoTextIsNotUsed) {
    TempDir dir;
    for (const std::string& text :
         {randomBytes(1u << 20), std::string("/Pa\n/ok\n\xff\n"), std::string("/Pa\n\0\n", 6)}) {
        dir.write("hostkite.dat", text);
        MirrorList mirrors;
        IgnoreList ignores;
        // The verdict is on the file as a whole: the second text has two valid paths, yet no
        // mirror may come out of it. No line is reported as passed over either, since the reason
        // in use covers them all.
        const auto read = readDataFile(dir / "hostkite.dat", mirrors, ignores);
        EXPECT_EQ(read.use.message, "it is not a text file");
        EXPECT_EQ(read.use.kind, Result::Kind::BadInput);
        EXPECT_TRUE(mirrors.empty());
        EXPECT_TRUE(read.passedOver.empty());
    }
}

// A data file that another user could have put there, naming root's files as mirrors, is not
// read at all.
TEST(DataFile, InAnotherUsersDirectoryIsNotRead) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "another user's directory needs root to make";
    TempDir dir;
    std::filesystem::create_directory(dir / "theirs");
    dir.write("theirs/hostkite.dat", "/etc/shadow\n/bin/sh\n");
    // Only the directory changes hands; the file in it still belongs to root. The directory's
    // owner alone must be enough to refuse it, for reading and for writing.
    ASSERT_EQ(::chown((dir / "theirs").c_str(), 65534, 65534), 0);
    MirrorList mirrors;
    IgnoreList ignores;
    const auto read = readDataFile(dir / "theirs/hostkite.dat", mirrors, ignores);
    EXPECT_EQ(read.use.message, "its directory belongs to another user");
    EXPECT_EQ(read.use.kind, Result::Kind::Refused);
    EXPECT_TRUE(mirrors.empty());
    EXPECT_FALSE(writeDataFile(dir / "theirs/hostkite.dat", {"/srv/m"}, ignores).ok);
    EXPECT_EQ(dir.read("theirs/hostkite.dat"), "/etc/shadow\n/bin/sh\n");
}

TEST(DataFile, IsNeverWrittenThroughALinkAndANewOneIsTheOwnersAlone) {
    TempDir dir;
    dir.write("elsewhere", "kept\n");
    // The link leads to an existing file, so a write that followed it would show up as changed
    // text in "elsewhere".
    std::filesystem::create_symlink(dir / "elsewhere", dir / "hostkite.dat");
    IgnoreList ignores;
    const auto refused = writeDataFile(dir / "hostkite.dat", {"/srv/m"}, ignores);
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.message, "refused: " + (dir / "hostkite.dat").string() +
                                   " is not written: it is a symbolic link");
    EXPECT_EQ(dir.read("elsewhere"), "kept\n");

    // With the umask cleared, the mode found below is the one the writer asked for. Under the
    // common umask 022 a request for 0666 would also end as 0644 and pass unnoticed. The umask
    // belongs to the whole process, so it is put back after the write.
    const mode_t before = ::umask(0);
    ASSERT_TRUE(writeDataFile(dir / "new.dat", {"/srv/m"}, ignores).ok);
    ::umask(before);
    struct stat st {};
    ASSERT_EQ(::stat((dir / "new.dat").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    EXPECT_TRUE(checkOwnFile(dir / "new.dat").ok) << "the next start must be able to use it";
}

// The fourth part takes everything after the third dot, so 10.1.2.3.4 gives 10, 1, 2 and 3.4. With
// fewer than three dots the result is false, but text is filled in all the same, so only the
// return value tells whether the parts can be used.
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
