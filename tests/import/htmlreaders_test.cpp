/*
 * Checks the two HTML bookmark readers, which differ in how they find the URL. The anchor reader
 * wants a tag that begins with "<a href" and takes the URL from a fixed position, while the
 * Connexion reader takes the second word of a token and looks between its quotes. Both append to
 * the caller's list and succeed on pages without a usable link; they fail when the file is
 * missing. Small pages are written on the spot, larger ones come from data files.
 */
#include "import/bookmarkreaders.h"
#include "import/importsources.h"
#include "importtestutil.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using importtest::dataFile;
using importtest::hostNames;
using importtest::TempDir;
using testing::ElementsAre;
using testing::IsEmpty;

namespace {

// Each call starts with a new file and an empty list, so the result belongs to this page alone. A
// malformed page must still be read with success.
std::vector<std::string> read(BookmarkReader reader, std::string_view html) {
    TempDir dir;
    std::vector<ImportedSite> list;
    EXPECT_TRUE(reader(dir.write("page.htm", html), list));
    return hostNames(list);
}

TEST(ReadAnchorHtml, NetscapeFile) {
    std::vector<ImportedSite> list;
    ASSERT_TRUE(readAnchorHtml(dataFile("bookmark.htm"), list));
    EXPECT_THAT(hostNames(list), ElementsAre("host1.test", "ftp.host2.test", "gopher.host3.test",
                                             "Host4.Test", "host5.test", "secure.test"));
    // An HTML bookmark supplies a host name and nothing else; the other fields stay empty.
    for (const auto& site : list) {
        EXPECT_TRUE(site.address.empty());
        EXPECT_TRUE(site.comments.empty());
        EXPECT_TRUE(site.aliases.empty());
    }
}

TEST(ReadAnchorHtml, NetscapeEntryGivesItsHost) {
    EXPECT_THAT(read(readAnchorHtml, "<DT><A HREF=\"http://host1/\" ADD_DATE=\"915148801\">Host "
                                     "one</A>\n"),
                ElementsAre("host1"));
}

// The tag must begin with "<a href" exactly, so another attribute or a second space before HREF
// rules it out. A URL without its closing quote is dropped, and a file URL is refused in either
// case, even when it names a host.
TEST(ReadAnchorHtml, AnchorsThatGiveNothing) {
    const char* const pages[] = {
        "<A HREF=\"file:///C|/x.html\">f</A>",
        "<A HREF=\"FILE://host1/x\">f</A>",
        "<A HREF=\"#top\">t</A>",
        "<A HREF=\"mailto:jo@host1\">m</A>",
        "<A NAME=\"n\" HREF=\"http://host1/\">",
        "<A  HREF=\"http://host1/\">",
        "<A HREF=\"http://host1/>",
        "<A HREF>",
        "<!-- <A HREF=\"http://host1/\"> -->",
        "<p>A HREF=\"http://host1/\"</p>",
    };
    for (const char* page : pages)
        EXPECT_THAT(read(readAnchorHtml, page), IsEmpty()) << page;
}

TEST(ReadAnchorHtml, UrlStartsAfterNineCharactersWhateverTheyAre) {
    // Only `<a href` is tested; the tenth character starts the URL in any case.
    EXPECT_THAT(read(readAnchorHtml, "<a hrefX\"http://host1/\">"), ElementsAre("host1"));
    // The nine characters up to the opening quote are skipped and the closing quote follows at
    // once, so the URL is empty and no record is made.
    EXPECT_THAT(read(readAnchorHtml, "<a href=\"\">"), IsEmpty());
}

TEST(ReadAnchorHtml, AnchorSplitAfterTheUrlStillCounts) {
    EXPECT_THAT(read(readAnchorHtml, "<A HREF=\"http://host1/\"\n   ADD_DATE=\"1\">x</A>"),
                ElementsAre("host1"));
}

// Recognising the scheme is what makes a record, so the list holds one entry with an empty name
// here, unlike the empty URL above, which adds none.
TEST(ReadAnchorHtml, RecognisedUrlWithEmptyHostStillGivesARecord) {
    EXPECT_THAT(read(readAnchorHtml, "<a href=\"gopher://\">"), ElementsAre(""));
}

TEST(ReadAnchorHtml, AppendsAfterExistingRecordsAndReadsTwiceAsTwice) {
    std::vector<ImportedSite> list{ImportedSite{"kept", "192.0.2.1", "c", {"a"}}};
    ASSERT_TRUE(readAnchorHtml(dataFile("bookmark.htm"), list));
    ASSERT_TRUE(readAnchorHtml(dataFile("bookmark.htm"), list));
    // One record was there before and each pass adds six, 1 + 6 + 6 = 13, so the second pass
    // begins at index 7. Duplicates are kept.
    ASSERT_EQ(list.size(), 13u);
    EXPECT_EQ(list[0], (ImportedSite{"kept", "192.0.2.1", "c", {"a"}}));
    EXPECT_EQ(list[1].hostName, "host1.test");
    EXPECT_EQ(list[7].hostName, "host1.test");
}

TEST(ReadAnchorHtml, MissingFileFailsAndAppendsNothing) {
    TempDir dir;
    std::vector<ImportedSite> list{ImportedSite{"kept", {}, {}, {}}};
    EXPECT_FALSE(readAnchorHtml(dir / "missing.htm", list));
    EXPECT_FALSE(readConnexionHtml(dir / "missing.htm", list));
    EXPECT_THAT(hostNames(list), ElementsAre("kept"));
}

TEST(ReadAnchorHtml, AllThreeHtmlSourcesReadAlike) {
    const auto& table = importSources();
    // The rows are picked by position, so adding or moving a source ahead of them in the table
    // means changing these numbers.
    for (const std::size_t row : {6u, 9u, 13u}) {
        std::vector<ImportedSite> list;
        ASSERT_TRUE(table[row].reader(dataFile("bookmark.htm"), list));
        EXPECT_EQ(list.size(), 6u) << table[row].displayName;
    }
}

TEST(ReadConnexionHtml, ConnexionFile) {
    std::vector<ImportedSite> list;
    ASSERT_TRUE(readConnexionHtml(dataFile("connex.htm"), list));
    EXPECT_THAT(hostNames(list),
                ElementsAre("host1.test", "ftp.host2.test", "gopher.host3.test", "Host4.Test"));
    // The same file by the general rule: the URL with a space counts there.
    list.clear();
    // The list is emptied first because readers append to what they are given.
    ASSERT_TRUE(readAnchorHtml(dataFile("connex.htm"), list));
    EXPECT_THAT(hostNames(list), ElementsAre("host1.test", "ftp.host2.test", "host5.test",
                                             "gopher.host3.test", "Host4.Test"));
}

struct ConnexionCase {
    const char* html;
    std::vector<std::string> hosts;
};

class ConnexionRuleTest : public testing::TestWithParam<ConnexionCase> {};

TEST_P(ConnexionRuleTest, SecondWordBetweenItsFirstTwoQuotes) {
    EXPECT_EQ(read(readConnexionHtml, GetParam().html), GetParam().hosts);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ConnexionRuleTest,
    testing::Values(
        ConnexionCase{"<a href=\"http://host1/\" target=\"x\">", {"host1"}},
        ConnexionCase{"<A HREF=\"ftp://host2/\">", {"host2"}},
        // In-page references are passed over by name, before any URL rule.
        ConnexionCase{"<a href=\"#top\">", {}}, ConnexionCase{"<A HREF=\"#http://host1/\">", {}},
        // The word ends at a space, so a URL holding one loses its closing quote.
        ConnexionCase{"<a href=\"http://host1/a b.html\">", {}},
        // Two spaces: the second word is absent.
        ConnexionCase{"<a  href=\"http://host1/\">", {}},
        ConnexionCase{"<a href = \"http://host1/\">", {}},
        ConnexionCase{"<a href=http://host1/>", {}},
        ConnexionCase{"<a href=\"file:///C:/x.htm\">", {}},
        // The first character of a token is never examined, so any first character works.
        ConnexionCase{"<p>xa href=\"http://host1/\"<q>", {"host1"}},
        // A tag across lines: the word is cut at the line feed.
        ConnexionCase{"<a href=\"http://host1/\"\nadd_date=\"1\">", {"host1"}}));

} // namespace
