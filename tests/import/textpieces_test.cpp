/*
 * Checks how TextPieceReader cuts a file into pieces and how leadingCount() reads a number from
 * the start of a line. A piece ends after a line feed or when it reaches the given size, whichever
 * comes first, and CR LF is turned into one line feed before the size is counted. Callers test
 * isOpen() first and then call next() until it returns false.
 */
#include "import/textpieces.h"
#include "importtestutil.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

using importtest::TempDir;
using testing::ElementsAre;

namespace {

std::vector<std::string> piecesOf(std::string_view bytes, std::size_t size = 2046) {
    TempDir dir;
    TextPieceReader reader(dir.write("f.txt", bytes), size);
    EXPECT_TRUE(reader.isOpen());
    std::vector<std::string> pieces;
    std::string piece;
    while (reader.next(piece))
        pieces.push_back(piece);
    return pieces;
}

TEST(TextPieceReader, LinesKeepTheirLineFeed) {
    EXPECT_THAT(piecesOf("a\n\nbc"), ElementsAre("a\n", "\n", "bc"));
}

TEST(TextPieceReader, CrLfIsOneLineFeedAndALoneCrIsText) {
    EXPECT_THAT(piecesOf("a\r\nb\rc\r\n\r"), ElementsAre("a\n", "b\rc\n", "\r"));
}

TEST(TextPieceReader, LongLineFallsIntoPiecesOfTheGivenSize) {
    // A line of exactly one piece and its line feed counts as two lines.
    EXPECT_THAT(piecesOf("abcd\nabcdefghij\n", 4),
                ElementsAre("abcd", "\n", "abcd", "efgh", "ij\n"));
    // The CR LF pair counts as the one character it reads as.
    EXPECT_THAT(piecesOf("abc\r\nd", 4), ElementsAre("abc\n", "d"));
}

TEST(TextPieceReader, CrLfSplitAcrossTheReadBufferIsStillOneLineFeed) {
    // Puts the CR at byte 65536 and the line feed right after it, so a 64 KiB buffer ends between
    // the two. The piece size of 1 MiB keeps the long line from being cut.
    std::string text(64 * 1024 - 1, 'x');
    text += "\r\nyz";
    const auto pieces = piecesOf(text, 1 << 20);
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(pieces[0], std::string(64 * 1024 - 1, 'x') + "\n");
    EXPECT_EQ(pieces[1], "yz");
}

// POSIX systems let a directory be opened for reading, so the kind of file has to be checked as
// well.
TEST(TextPieceReader, RefusesWhatIsNoRegularFile) {
    TempDir dir;
    EXPECT_FALSE(TextPieceReader(dir / "missing").isOpen());
    EXPECT_FALSE(TextPieceReader(dir.path()).isOpen());
    const auto fifo = dir / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(TextPieceReader(fifo).isOpen()) << "a pipe without writer would block";
}

TEST(TextPieceReader, AtEndLooksAheadWithoutLosingText) {
    TempDir dir;
    TextPieceReader reader(dir.write("f.txt", "ab\ncd"));
    std::string piece;
    EXPECT_FALSE(reader.atEnd());
    ASSERT_TRUE(reader.next(piece));
    EXPECT_FALSE(reader.atEnd());
    ASSERT_TRUE(reader.next(piece));
    EXPECT_EQ(piece, "cd");
    // True as soon as the last piece is taken, before any call of next() has failed.
    EXPECT_TRUE(reader.atEnd());
    EXPECT_FALSE(reader.next(piece));
}

struct CountCase {
    const char* line;
    long count;
};

class LeadingCountTest : public testing::TestWithParam<CountCase> {};

// Leading blanks and one sign are accepted and reading stops at the first character that is no
// digit. Without a digit directly after the sign the result is 0, as for "- 5". Numbers too large
// for a long stop at its maximum, or at the negated maximum, which is one above the lowest long.
TEST_P(LeadingCountTest, ReadsLikeTheClassicConversion) {
    EXPECT_EQ(leadingCount(GetParam().line), GetParam().count);
}

INSTANTIATE_TEST_SUITE_P(
    Table, LeadingCountTest,
    testing::Values(CountCase{"2\n", 2}, CountCase{"  \t17 bookmarks\n", 17}, CountCase{"+3", 3},
                    CountCase{"-4\n", -4}, CountCase{"", 0}, CountCase{"none\n", 0},
                    CountCase{"- 5", 0}, CountCase{"2000000000\n", 2000000000L},
                    CountCase{"99999999999999999999999999", std::numeric_limits<long>::max()},
                    CountCase{"-99999999999999999999999999", -std::numeric_limits<long>::max()}));

} // namespace
