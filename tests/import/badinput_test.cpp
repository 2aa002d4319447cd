#include "import/bookmarkreaders.h"
#include "import/htmlscanner.h"
#include "import/importsources.h"
#include "import/profilefile.h"
#include "importtestutil.h"
#include "profilewriter.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <random>

using importtest::hostNames;
using importtest::TempDir;
using testing::ElementsAre;
using testing::IsEmpty;

namespace {

std::string garbage(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    // Bytes that mean something to the readers turn up often, so that every path is taken.
    // Sized by the literal itself: it holds a NUL, so its length can't come from a strlen.
    static constexpr char kSpecial[] = "<>!-\"|{}\n\r\t #[]=:/@\0\xFF";
    const std::string_view special(kSpecial, sizeof kSpecial - 1);
    std::string bytes(size, '\0');
    for (char& c : bytes) {
        const auto r = random();
        c = (r & 3) == 0 ? special[(r >> 2) % special.size()] : static_cast<char>(r >> 8);
    }
    return bytes;
}

// Every reader of the table, and the shortcut reader that the Favorites walk uses.
std::vector<std::pair<std::string, BookmarkReader>> allReaders() {
    std::vector<std::pair<std::string, BookmarkReader>> readers;
    for (const auto& row : importSources())
        readers.emplace_back(row.displayName, row.reader);
    readers.emplace_back("shortcut", readUrlShortcut);
    return readers;
}

bool isProfileReader(BookmarkReader reader) {
    return reader == readFtpBrowserProfile || reader == readVxFtpProfile;
}

// Today's browsers' files have a shape of their own: anything else is refused whole.
bool isBrowserReader(BookmarkReader reader) {
    return reader == readFirefoxBookmarks || reader == readChromiumBookmarkFile;
}

class BadInput : public testing::Test {
protected:
    // Reads `path` with every reader; each one must come back, text readers with success.
    static void readWithAll(const std::filesystem::path& path, bool profileOpens = true) {
        for (const auto& [name, reader] : allReaders()) {
            SCOPED_TRACE(name);
            std::vector<ImportedSite> list{ImportedSite{"kept", {}, {}, {}}};
            const bool ok = reader(path, list);
            ASSERT_FALSE(list.empty());
            EXPECT_EQ(list.front().hostName, "kept");
            if (reader == readFtpBrowserProfile) {
                EXPECT_EQ(ok, profileOpens);
            } else if (isBrowserReader(reader)) {
                EXPECT_FALSE(ok);
                EXPECT_EQ(list.size(), 1u);
            } else if (!isProfileReader(reader)) {
                EXPECT_TRUE(ok);
            }
        }
        EXPECT_TRUE(scanHtmlTokens(path).has_value());
    }
};

TEST_F(BadInput, BinaryGarbage) {
    TempDir dir;
    for (unsigned seed = 1; seed <= 4; ++seed)
        readWithAll(dir.write("garbage", garbage(256 * 1024, seed)));
}

TEST_F(BadInput, NulBytes) {
    TempDir dir;
    readWithAll(dir.write("zeros", std::string(100000, '\0')));
    readWithAll(
        dir.write("zeros-lines", importtest::lines({std::string_view("\0\0", 2), "3",
                                                    std::string_view("a\0|b|c|d|e|f", 12)})));
}

TEST_F(BadInput, FiftyMegabyteFile) {
    TempDir dir;
    const std::string block = garbage(1024 * 1024, 7);
    const auto path = dir / "big";
    {
        std::ofstream out(path, std::ios::binary);
        for (int i = 0; i < 50; ++i)
            out.write(block.data(), static_cast<std::streamsize>(block.size()));
    }
    // Too large for a profile file of the programs read; every other reader streams it.
    readWithAll(path, false);
}

TEST_F(BadInput, MegabyteLinesDoNotHideTheRecordsAfterThem) {
    TempDir dir;
    const std::string longLine(1024 * 1024, 'a');
    const std::string longUrl = "http://" + std::string(1024 * 1024, 'h') + "/";
    struct Case {
        BookmarkReader reader;
        std::string text;
        std::string host;
    };
    const Case cases[] = {
        {readAnchorHtml, longLine + "\n<a href=\"http://after/\">", "after"},
        {readAnchorHtml, "<p " + longLine + ">\n<a href=\"http://after/\">", "after"},
        {readAnchorHtml, "<!-- " + longLine + " -->\n<a href=\"http://after/\">", "after"},
        {readConnexionHtml, "<a title=\"" + longLine + "\"><a href=\"http://after/\">", "after"},
        {readOtherHostsFile, longLine + "\n192.0.2.1 after\n", "after"},
        {readOperaV3, longLine + "\nNAME=x\nURL=http://after/\n", "after"},
        {readLookout, "h\n" + longLine + "\n1|2|3|4|after|\n", "after"},
        // The rest of a long line counts as a line of its own, and ends the quick list.
        {readWebExplorerIni, "[quicklist]\n" + longUrl + "\nhttp://after/\n",
         std::string(2046 - 7, 'h')},
    };
    for (const auto& c : cases) {
        std::vector<ImportedSite> list;
        ASSERT_TRUE(c.reader(dir.write("long", c.text), list));
        ASSERT_FALSE(list.empty());
        EXPECT_TRUE(list.back().hostName == c.host) << list.back().hostName.substr(0, 40);
    }
}

TEST_F(BadInput, HugeTagIsFollowedExactlyWhileOnlyItsStartIsKept) {
    TempDir dir;
    // An unclosed tag of 8 MB, then the rest of the file: the reader still finds the anchor
    // after the tag's ">".
    const std::string text = "<p " + std::string(8 * 1024 * 1024, 'x') +
                             "><a href=\"http://after/\"><a href=\"http://" +
                             std::string(2 * 1024 * 1024, 'h') + "/\">";
    std::vector<ImportedSite> list;
    ASSERT_TRUE(readAnchorHtml(dir.write("huge.htm", text), list));
    // The second anchor's URL ends beyond the kept start of its tag: it gives nothing.
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].hostName, "after");
}

TEST_F(BadInput, CountsBeyondTheFile) {
    TempDir dir;
    const std::string tail = importtest::lines({"t", "http://one/"});
    for (const char* count : {"2000000000", "-2000000000", "99999999999999999999", "-1"}) {
        SCOPED_TRACE(count);
        const std::string head = std::string(count) + "\n";
        std::vector<ImportedSite> list;
        ASSERT_TRUE(readQuickListV1(dir.write("q1", head + tail), list));
        ASSERT_TRUE(readOperaV2(
            dir.write("o2", "a\nb\n" + head + "g\n" + head + "e\n" + head + "http://two/\n"),
            list));
        const bool positive = count[0] != '-';
        EXPECT_EQ(list.size(), positive ? 2u : 0u);
    }
}

TEST_F(BadInput, DeepFavoritesTree) {
    TempDir dir;
    std::string deep = "fav";
    for (int i = 0; i < 300; ++i)
        deep += "/d";
    dir.write(deep + "/x.url", "[InternetShortcut]\nURL=http://deep/\n");
    std::vector<ImportedSite> list;
    ASSERT_TRUE(readFavorites(dir / "fav", list));
    EXPECT_THAT(hostNames(list), ElementsAre("deep"));
}

TEST_F(BadInput, ProfileMutationsNeverBreakTheReader) {
    const auto valid =
        profiletest::writeProfile({{"Sites", {{"A", profiletest::text("1")}, {"B", "x"}}},
                                   {"A", {{"Addr", profiletest::text("h1")}}},
                                   {"VxFTP", {{"Aliases", profiletest::text("{a|h|1|2|3}")}}}})
            .bytes;
    std::mt19937 random(42);
    for (int round = 0; round < 3000; ++round) {
        std::string bytes = valid;
        const int flips = 1 + static_cast<int>(random() % 8);
        for (int f = 0; f < flips; ++f) {
            const std::size_t at = 4 + random() % (bytes.size() - 4);
            bytes[at] = static_cast<char>(random() % 3 == 0 ? 0 : random());
        }
        if (random() % 4 == 0)
            bytes.resize(random() % bytes.size());
        const auto profile = ProfileFile::parse(bytes);
        for (const auto& app : profile.applicationNames())
            for (const auto& key : profile.keyNames(app))
                EXPECT_TRUE(profile.keyText(app, key).has_value());
    }
}

TEST_F(BadInput, ProfileOfOverlappingRecordsStaysSmall) {
    // Every application record points its name, its keys and its successor at the records
    // around it; only records that don't overlap are taken, so the work stays linear.
    std::string bytes(1024 * 1024, '\0');
    profiletest::putU32(bytes, 0, 0xFFFFFFFFu);
    profiletest::putU32(bytes, 4, 20);
    for (std::uint32_t at = 20; at + 24 <= bytes.size(); at += 4)
        profiletest::putU32(bytes, at, at + 4);
    const auto profile = ProfileFile::parse(bytes);
    EXPECT_LE(profile.applicationNames().size(), 1u);
}

TEST(HtmlTokenScannerLimit, KeepsTheStartOfLongTokensAndTheStatesExact) {
    std::vector<std::string> tokens;
    HtmlTokenScanner scanner([&](std::string_view t) { tokens.emplace_back(t); }, 4);
    for (const char* piece :
         {"<abc", "defgh", "ijk>", "  ", "   ", "    x", "<!-- ", ">>>>", "-->"})
        scanner.scanPiece(piece);
    scanner.scanPiece("<q>");
    scanner.finish();
    // A token longer than the limit comes out as its start only; text whose ink lies beyond
    // the kept part still counts as text.
    EXPECT_THAT(tokens, ElementsAre("<abcd", "    ", "<!-- ", "<q>"));
}

} // namespace
