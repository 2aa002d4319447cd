/*
 * Compares the table that importSources() returns, row by row, with a literal list of names,
 * default files, reader functions and browser families, then checks that callers share one table
 * they can change. Since that table outlives a single test, the test that writes to it puts the
 * old value back before it ends.
 */
#include "import/bookmarkreaders.h"
#include "import/importsources.h"

#include <gtest/gtest.h>

namespace {

// The order of `hostkite import --help`; the import dialog groups the rows its own way.
TEST(ImportSources, FourteenOlderSourcesThenTodaysBrowsersInTheOrderOfImportHelp) {
    // The last two members have defaults, so a row with three values expects no explaining reader
    // and no browser family.
    struct Row {
        const char* displayName;
        const char* defaultFile;
        BookmarkReader reader;
        ExplainingReader explainingReader = nullptr;
        std::optional<BrowserFamily> family = std::nullopt;
    };
    const Row expected[] = {
        {"Hosts file", "hosts", readOtherHostsFile},
        {"Connexion Collection 1.x", "connex.htm", readConnexionHtml},
        {"FTP Browser", "ftpbaddr.ini", readFtpBrowserProfile},
        {"IBM WebExplorer", "explore.ini", readWebExplorerIni},
        {"Internet Explorer", "", readFavorites},
        {"Lookout/NetLookout", "lookout.dat", readLookout},
        {"Netscape Navigator 2.x - 4.x", "bookmark.htm", readAnchorHtml},
        {"Opera Web Browser 2.x", "opera.adr", readOperaV2},
        {"Opera Web Browser 3.x", "opera3.adr", readOperaV3},
        {"Powermarks 2.x", "pm20.htm", readAnchorHtml},
        {"VxFTP", "vxftp.ini", readVxFtpProfile},
        {"Web Navigator 1.x", "quiklist.txt", readQuickListV1},
        {"Web Navigator 2.x", "quiklist.dat", readQuickListV2},
        {"Other HTML", "*.html", readAnchorHtml},
        {"Firefox", "places.sqlite", readFirefoxBookmarks, readFirefoxPlaces,
         BrowserFamily::Firefox},
        {"Chromium", "Bookmarks", readChromiumBookmarkFile, readChromiumBookmarks,
         BrowserFamily::Chromium},
        {"Google Chrome", "Bookmarks", readChromiumBookmarkFile, readChromiumBookmarks,
         BrowserFamily::Chromium},
        {"Brave", "Bookmarks", readChromiumBookmarkFile, readChromiumBookmarks,
         BrowserFamily::Chromium},
        {"Microsoft Edge", "Bookmarks", readChromiumBookmarkFile, readChromiumBookmarks,
         BrowserFamily::Chromium},
        {"Vivaldi", "Bookmarks", readChromiumBookmarkFile, readChromiumBookmarks,
         BrowserFamily::Chromium},
    };
    const auto& table = importSources();
    // Must stop the test on a mismatch: the loop runs to the table's size and would read past the
    // end of `expected` if the table were longer.
    ASSERT_EQ(table.size(), std::size(expected));
    for (std::size_t i = 0; i < table.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(table[i].displayName, expected[i].displayName);
        EXPECT_EQ(table[i].defaultFile, expected[i].defaultFile);
        EXPECT_EQ(table[i].reader, expected[i].reader);
        EXPECT_EQ(table[i].explainingReader, expected[i].explainingReader);
        EXPECT_EQ(table[i].browser.has_value(), expected[i].family.has_value());
        // The line above already reports a family present on one side only; this test keeps an
        // empty optional from being dereferenced.
        if (table[i].browser && expected[i].family) {
            EXPECT_EQ(table[i].browser->family, *expected[i].family);
        }
        // Browser rows form one unbroken block at the end: with the list above, rows 0 to 13 have
        // no browser and rows 14 to 19 have one.
        EXPECT_EQ(i >= kFirstBrowserSource, table[i].browser.has_value());
    }
    EXPECT_EQ(table[kFavoritesSource].displayName, "Internet Explorer");
    EXPECT_EQ(table[kFirefoxSource].displayName, "Firefox");
    EXPECT_EQ(table[kChromiumSource].displayName, "Chromium");
}

TEST(ImportSources, ReplacedDefaultFileStaysReplaced) {
    // Has to be a reference, since a copy would leave the table untouched. Row 6 is the Netscape
    // one.
    auto& row = importSources()[6];
    const std::string original = row.defaultFile;
    row.defaultFile = "/home/jo/bookmarks/bookmark.htm";
    EXPECT_EQ(importSources()[6].defaultFile, "/home/jo/bookmarks/bookmark.htm");
    EXPECT_EQ(&importSources()[6], &row) << "one table for the whole run";
    // The checks above do not return on failure, so this line is reached and the order test still
    // finds "bookmark.htm".
    row.defaultFile = original;
}

} // namespace
