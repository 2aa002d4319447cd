/*
 * Checks ProfileFile on both forms it reads, the binary OS/2 layout and plain text. Most binary
 * tests build a good image with writeProfile(), overwrite single fields at the offsets it returns,
 * and parse the result, so each shows what one bad field costs. In the patches, an application
 * record has its next offset at +0, first key at +4 and name offset at +16; a key record has next
 * at +0, name offset at +12 and value offset at +20.
 */
#include "import/profilefile.h"
#include "importtestutil.h"
#include "profilewriter.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using importtest::TempDir;
using profiletest::App;
using profiletest::putU16;
using profiletest::putU32;
using profiletest::text;
using profiletest::writeProfile;
using testing::ElementsAre;
using testing::IsEmpty;

namespace {

// "Raw" has no terminating zero and "Odd" has one in the middle; the explicit length 5 keeps the
// bytes after that zero, which a plain literal would lose.
const std::vector<App> kSample = {
    {"Sites", {{"Home", text("1")}, {"Work", text("1")}, {"Away", text("1")}}},
    {"Home", {{"Addr", text("ftp.home.test")}, {"User", text("jo")}}},
    {"Work", {{"Addr", text("")}, {"Raw", "no-nul"}, {"Odd", std::string("ab\0cd", 5)}}},
};

TEST(ProfileFile, ReadsTheBinaryLayoutInChainOrder) {
    // The scattered image stores the blocks back to front, so a parser that went by file position
    // and not by the chains would return the names reversed.
    for (const bool scattered : {false, true}) {
        SCOPED_TRACE(scattered ? "scattered" : "in order");
        const auto profile = ProfileFile::parse(writeProfile(kSample, scattered).bytes);
        EXPECT_TRUE(profile.isBinary());
        EXPECT_THAT(profile.applicationNames(), ElementsAre("Sites", "Home", "Work"));
        EXPECT_THAT(profile.keyNames("Sites"), ElementsAre("Home", "Work", "Away"));
        EXPECT_EQ(profile.keyText("Home", "Addr"), "ftp.home.test");
        EXPECT_EQ(profile.keyText("Home", "User"), "jo");
    }
}

TEST(ProfileFile, ValuesReadAsTextStopAtTheFirstZero) {
    const auto profile = ProfileFile::parse(writeProfile(kSample).bytes);
    EXPECT_TRUE(profile.hasKey("Work", "Addr"));
    EXPECT_EQ(profile.keyText("Work", "Addr"), "") << "an empty string is one zero byte";
    EXPECT_EQ(profile.keyText("Work", "Raw"), "no-nul");
    EXPECT_EQ(profile.keyText("Work", "Odd"), "ab");
}

TEST(ProfileFile, NamesAreCaseSensitiveAndMissingOnesAreAbsent) {
    const auto profile = ProfileFile::parse(writeProfile(kSample).bytes);
    EXPECT_TRUE(profile.hasApplication("Home"));
    EXPECT_FALSE(profile.hasApplication("home"));
    EXPECT_FALSE(profile.hasKey("Home", "addr"));
    EXPECT_FALSE(profile.hasKey("Nowhere", "Addr"));
    EXPECT_EQ(profile.keyText("Home", "Missing"), std::nullopt);
    EXPECT_THAT(profile.keyNames("Nowhere"), IsEmpty());
}

TEST(ProfileFile, EmptyProfileAndZeroFirstOffset) {
    EXPECT_THAT(ProfileFile::parse(writeProfile({}).bytes).applicationNames(), IsEmpty());
    // Here the file is the four signature bytes and ends before the field for the first
    // application's offset.
    EXPECT_THAT(ProfileFile::parse(std::string(4, '\xFF')).applicationNames(), IsEmpty());
}

TEST(ProfileFile, HeaderLengthAndSecondLengthCopiesAreNotTrusted) {
    auto written = writeProfile(kSample);
    // Each patched field disagrees with one that counts: 7 is shorter than the header itself, 999
    // would run a name far past its record, and 0 would empty the value. The lengths at +8 and +16
    // of the key record stay intact and are the ones used.
    putU32(written.bytes, 8, 7);                               // wrong file length
    putU16(written.bytes, written.keyOffsets[1][0] + 10, 999); // second name-length copy
    putU16(written.bytes, written.keyOffsets[1][0] + 18, 0);   // second value-length copy
    const auto profile = ProfileFile::parse(written.bytes);
    EXPECT_EQ(profile.keyText("Home", "Addr"), "ftp.home.test");
}

TEST(ProfileFile, OffsetsPastTheEndEndTheirChain) {
    {
        auto written = writeProfile(kSample);
        // An offset equal to the file size is the smallest one that lies past the last byte.
        putU32(written.bytes, 4, static_cast<std::uint32_t>(written.bytes.size()));
        EXPECT_THAT(ProfileFile::parse(written.bytes).applicationNames(), IsEmpty());
    }
    {
        // The second key of "Sites" points past the end: the first is kept.
        auto written = writeProfile(kSample);
        // The offset is near the top of 32 bits on purpose: 0xFFFFFFF0 plus the 24 bytes of a key
        // record wraps to 8, which a bounds check done in 32 bits would accept.
        putU32(written.bytes, written.keyOffsets[0][0], 0xFFFFFFF0u);
        const auto profile = ProfileFile::parse(written.bytes);
        EXPECT_THAT(profile.keyNames("Sites"), ElementsAre("Home"));
        EXPECT_EQ(profile.keyText("Home", "Addr"), "ftp.home.test") << "other chains go on";
    }
    {
        // A name or value past the end loses that record only.
        auto written = writeProfile(kSample);
        // The next offsets at +0 stay intact, so the walk steps over the damaged record and still
        // reaches "Away" and "Work". The sum can wrap here too: 0xFFFFFFFF plus the name length 5
        // gives 4 in 32 bits.
        putU32(written.bytes, written.keyOffsets[0][1] + 12, 0xFFFFFFFFu);
        putU32(written.bytes, written.keyOffsets[1][1] + 20, 0xFFFFFFFEu);
        putU32(written.bytes, written.appOffsets[1] + 16, 0x7FFFFFFFu);
        const auto profile = ProfileFile::parse(written.bytes);
        EXPECT_THAT(profile.keyNames("Sites"), ElementsAre("Home", "Away"));
        EXPECT_FALSE(profile.hasApplication("Home"));
        EXPECT_TRUE(profile.hasApplication("Work"));
    }
}

TEST(ProfileFile, TruncatedFileGivesWhatLiesBeforeTheCut) {
    const auto written = writeProfile(kSample);
    // Relies on the in-order layout. The header takes 20 bytes, the "Sites" record 26 and its
    // first two keys 31 each, so "Away" starts at 108 and the cut at 118 falls inside its 24-byte
    // record. The two keys before it are complete and are kept.
    const auto profile = ProfileFile::parse(written.bytes.substr(0, written.keyOffsets[0][2] + 10));
    EXPECT_THAT(profile.keyNames("Sites"), ElementsAre("Home", "Work"));
}

TEST(ProfileFile, LoopingChainsEnd) {
    {
        auto written = writeProfile(kSample);
        // Without a memory of the records already visited, this walk would never end.
        putU32(written.bytes, written.appOffsets[2], written.appOffsets[0]); // last app -> first
        EXPECT_THAT(ProfileFile::parse(written.bytes).applicationNames(),
                    ElementsAre("Sites", "Home", "Work"));
    }
    {
        auto written = writeProfile(kSample);
        // "Work" is still read once; "Away" is lost, because the only link to it was overwritten.
        putU32(written.bytes, written.keyOffsets[0][1], written.keyOffsets[0][1]); // to itself
        EXPECT_THAT(ProfileFile::parse(written.bytes).keyNames("Sites"),
                    ElementsAre("Home", "Work"));
    }
    {
        // Two applications sharing one key chain: the second gets none of it.
        auto written = writeProfile(kSample);
        // Visited key records have to be remembered across applications, not per chain: "Home"
        // comes first in the application chain and takes the shared records, so "Work" finds its
        // first key already used.
        putU32(written.bytes, written.appOffsets[2] + 4, written.keyOffsets[1][0]);
        const auto profile = ProfileFile::parse(written.bytes);
        EXPECT_THAT(profile.keyNames("Home"), ElementsAre("Addr", "User"));
        EXPECT_THAT(profile.keyNames("Work"), IsEmpty());
    }
    {
        // A record overlapping the header.
        auto written = writeProfile(kSample);
        // Offset 8 lies inside the 20-byte header although a whole record would fit into the file
        // from there, so a check against the file's end alone would let it through.
        putU32(written.bytes, 4, 8);
        EXPECT_THAT(ProfileFile::parse(written.bytes).applicationNames(), IsEmpty());
    }
}

TEST(ProfileFile, FileWithoutSignatureIsReadAsText) {
    // Covers the line rules in one text: lines starting with ";" or "#", lines before the first
    // section, and lines without "=" or without a key are dropped; blanks around key and value are
    // cut. The first "=" splits, so "Path=/pub=x" gives "/pub=x". A section that appears again
    // adds to the earlier one, and the last line needs no line feed.
    const auto profile = ProfileFile::parse("; comment\r\n"
                                            "stray=before any section\r\n"
                                            "[Sites]\r\n"
                                            "  Home = 1 \r\n"
                                            "# another comment\r\n"
                                            "Work=1\r\n"
                                            "no equals sign\r\n"
                                            "=no key\r\n"
                                            "[Home]\n"
                                            "Addr=ftp.home.test\n"
                                            "Addr=ftp.later.test\n"
                                            "Path=/pub=x\n"
                                            "[Sites]\n"
                                            "Away=1");
    EXPECT_FALSE(profile.isBinary());
    EXPECT_THAT(profile.applicationNames(), ElementsAre("Sites", "Home"));
    EXPECT_THAT(profile.keyNames("Sites"), ElementsAre("Home", "Work", "Away"));
    EXPECT_EQ(profile.keyText("Sites", "Home"), "1");
    EXPECT_EQ(profile.keyText("Home", "Addr"), "ftp.later.test") << "written again: later counts";
    EXPECT_EQ(profile.keyText("Home", "Path"), "/pub=x");
    // A key written twice keeps its first place in the order and is listed once, though its value
    // is the later one.
    EXPECT_THAT(profile.keyNames("Home"), ElementsAre("Addr", "Path"));
}

TEST(ProfileFile, TextFormMayStartWithAByteOrderMark) {
    // If the three mark bytes stayed in the text, the first line would not begin with "[" and
    // "Home" would belong to no section.
    const auto profile = ProfileFile::parse("\xEF\xBB\xBF[Sites]\nHome=1\n");
    EXPECT_THAT(profile.applicationNames(), ElementsAre("Sites"));
}

TEST(ProfileFile, OpenReadsRegularFilesOnly) {
    TempDir dir;
    EXPECT_FALSE(ProfileFile::open(dir / "missing.ini").has_value());
    EXPECT_FALSE(ProfileFile::open(dir.path()).has_value());
    const auto path = dir.write("p.ini", writeProfile(kSample).bytes);
    const auto profile = ProfileFile::open(path);
    ASSERT_TRUE(profile.has_value());
    EXPECT_EQ(profile->keyText("Home", "Addr"), "ftp.home.test");
}

TEST(ProfileFile, MovedProfileKeepsItsTexts) {
    // Short names live inside a small string's own buffer; a move must not lose them.
    auto profile = ProfileFile::parse("[a]\nb=c\n");
    std::vector<ProfileFile> moved;
    moved.push_back(std::move(profile));
    // Growing the vector relocates its element, so the profile changes its address once more
    // before it is read.
    moved.reserve(8);
    EXPECT_EQ(moved[0].keyText("a", "b"), "c");
}

} // namespace
