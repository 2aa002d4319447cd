#include "import/htmlscanner.h"
#include "importtestutil.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using importtest::TempDir;
using testing::ElementsAre;
using testing::IsEmpty;

namespace {

std::vector<std::string> tokensOf(std::string_view html) {
    TempDir dir;
    const auto tokens = scanHtmlTokens(dir.write("page.htm", html));
    EXPECT_TRUE(tokens.has_value());
    return tokens.value_or(std::vector<std::string>{});
}

TEST(ScanHtmlTokens, MissingFileIsNotOpened) {
    TempDir dir;
    EXPECT_FALSE(scanHtmlTokens(dir / "missing.htm").has_value());
    EXPECT_FALSE(scanHtmlTokens(dir.path()).has_value()) << "a directory is no file";
}

TEST(ScanHtmlTokens, CutsTagsCommentsAndText) {
    EXPECT_THAT(tokensOf("<p>Hello <b>x</b><!-- a > b -->tail"),
                ElementsAre("<p>", "Hello ", "<b>", "x", "</b>", "<!-- a > b -->"));
}

TEST(ScanHtmlTokens, EmptyFileAndFileWithoutTagGiveNothing) {
    EXPECT_THAT(tokensOf(""), IsEmpty());
    EXPECT_THAT(tokensOf("just text\nmore text\n"), IsEmpty());
}

TEST(ScanHtmlTokens, TagAcrossLinesIsOneTokenWithItsLineFeed) {
    EXPECT_THAT(tokensOf("<a href=\"http://host1/\"\nadd_date=\"1\">t</a>\n"),
                ElementsAre("<a href=\"http://host1/\"\nadd_date=\"1\">", "t", "</a>"));
}

TEST(ScanHtmlTokens, CrLfReadsAsLineFeed) {
    EXPECT_THAT(tokensOf("<a\r\nb>x\r\n</a>"), ElementsAre("<a\nb>", "x\n", "</a>"));
}

TEST(ScanHtmlTokens, BlankOnlyTextGivesNoToken) {
    EXPECT_THAT(tokensOf("<p>\n \t\r\n  <q> y\n<r>"), ElementsAre("<p>", "<q>", " y\n", "<r>"));
}

TEST(ScanHtmlTokens, CommentHoldingAnAnchorIsOneComment) {
    EXPECT_THAT(tokensOf("<!-- <A HREF=\"http://host1/\">x</A> -->\n<p>"),
                ElementsAre("<!-- <A HREF=\"http://host1/\">x</A> -->", "<p>"));
}

TEST(ScanHtmlTokens, CommentAcrossLinesKeepsItsText) {
    EXPECT_THAT(tokensOf("<!-- one\ntwo > three\n-->after<x>"),
                ElementsAre("<!-- one\ntwo > three\n-->", "after", "<x>"));
}

TEST(ScanHtmlTokens, LessThanInsideTagDoesNotStartAnother) {
    EXPECT_THAT(tokensOf("<a <b>c><d>"), ElementsAre("<a <b>", "c>", "<d>"));
}

TEST(ScanHtmlTokens, ShortCommentsEndAtTheFirstMarkerAfterTheLessThan) {
    // Scanning resumes right after the "<", so the dashes of "<!--" can end it.
    EXPECT_THAT(tokensOf("<!-->x<!--->y<z>"), ElementsAre("<!-->", "x", "<!--->", "y", "<z>"));
}

TEST(ScanHtmlTokens, PendingTextAtTheEndIsDropped) {
    EXPECT_THAT(tokensOf("<p>text after"), ElementsAre("<p>"));
    EXPECT_THAT(tokensOf("<p><unfinished tag"), ElementsAre("<p>"));
    EXPECT_THAT(tokensOf("<p><!-- unfinished > comment"), ElementsAre("<p>"));
}

TEST(ScanHtmlTokens, PiecesBeforeTheFirstLessThanAreSkipped) {
    // The first line has no "<": it is not scanned. In the second line the text before the
    // "<" is part of the first piece scanned.
    EXPECT_THAT(tokensOf("before\nlead <p>"), ElementsAre("lead ", "<p>"));
}

TEST(ScanHtmlTokens, LongLineBeforeFirstTagSkipsWholePiecesOnly) {
    // A line of 3000 letters and then a tag: the first piece (2046 letters) has no "<" and is
    // skipped, the rest of the line is scanned.
    std::string html(3000, 'x');
    html += "<p>";
    EXPECT_THAT(tokensOf(html), ElementsAre(std::string(3000 - 2046, 'x'), "<p>"));
}

TEST(ScanHtmlTokens, TagCutByPieceBoundaryIsStillOneToken) {
    std::string html(2040, ' ');
    html += "<a href=\"http://host1/\">";
    EXPECT_THAT(tokensOf(html + "\n"), ElementsAre("<a href=\"http://host1/\">"));
}

// Builds a line whose marker starts `before` characters ahead of the first piece boundary.
std::string lineWithMarkerAtBoundary(std::string_view marker, std::size_t before) {
    return "<p>" + std::string(2046 - 3 - before, 'x') + std::string(marker);
}

TEST(ScanHtmlTokens, CommentOpeningCutByPieceBoundaryIsNotRecognised) {
    // "<!" ends the first piece and "--" starts the second: a tag, ended by the first ">".
    const std::string html = lineWithMarkerAtBoundary("<!-- a > b -->", 2) + "z<q>\n";
    const auto tokens = tokensOf(html);
    ASSERT_EQ(tokens.size(), 5u);
    EXPECT_EQ(tokens[2], "<!-- a >");
    EXPECT_EQ(tokens[3], " b -->z");
    EXPECT_EQ(tokens[4], "<q>");
}

TEST(ScanHtmlTokens, CommentEndCutByPieceBoundaryIsNotRecognised) {
    // The comment's "--" ends the first piece and ">" starts the second: the comment goes on
    // to the next complete "-->".
    std::string html = "<!--" + std::string(2046 - 4 - 2, 'c') + "-->a<b>-->x<y>\n";
    const auto tokens = tokensOf(html);
    ASSERT_EQ(tokens.size(), 3u);
    EXPECT_EQ(tokens[0], "<!--" + std::string(2040, 'c') + "-->a<b>-->");
    EXPECT_EQ(tokens[1], "x");
    EXPECT_EQ(tokens[2], "<y>");
}

TEST(ScanHtmlTokens, MarkerWithinOnePieceIsFoundInALongLine) {
    std::string html = "<!--" + std::string(2046 - 4 - 5, 'c') + "-->a<b>\n";
    EXPECT_THAT(tokensOf(html), ElementsAre("<!--" + std::string(2037, 'c') + "-->", "a", "<b>"));
}

TEST(ScanHtmlTokens, NulBytesAreKeptAsText) {
    const std::string html("<a\0b>c\0<d>", 10);
    EXPECT_THAT(tokensOf(html),
                ElementsAre(std::string("<a\0b>", 5), std::string("c\0", 2), "<d>"));
}

TEST(HtmlTokenScanner, StateCarriesAcrossPiecesFedByHand) {
    std::vector<std::string> tokens;
    HtmlTokenScanner scanner([&](std::string_view t) { tokens.emplace_back(t); });
    scanner.scanPiece("<a hr");
    scanner.scanPiece("ef=x>te");
    scanner.scanPiece("xt<!-");
    scanner.scanPiece("- a > b --><c>");
    scanner.finish();
    // The cut "<!--" is not recognised: a tag up to the first ">".
    EXPECT_THAT(tokens, ElementsAre("<a href=x>", "text", "<!-- a >", " b -->", "<c>"));
}

} // namespace
