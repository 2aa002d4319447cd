/*
 * Tests the readers that take sites out of Firefox's places.sqlite and Chromium's Bookmarks JSON.
 * Each test puts a database or JSON text together, lets a reader append to a list of sites, and
 * compares the host names and the Result with its message. Many lists start with a "kept" entry,
 * so a reader that clears its caller's list, or leaves half of a refused file in it, is noticed.
 * The last test calls both readers through the import table as well and expects the same verdict
 * and the same sites.
 */
#include "import/browserbookmarks.h"
#include "import/importsources.h"
#include "importtestutil.h"
#include "support/browserfixtures.h"

#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

using browserfixtures::Mark;
using importtest::hostNames;
using importtest::TempDir;
using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::HasSubstr;

namespace fs = std::filesystem;

namespace {

// Bookmarks in every root, a nested folder, URLs that give no host, and a tag that repeats a
// bookmark. In library order: menu, toolbar (with its folder), unfiled, mobile.
std::vector<Mark> libraryMarks() {
    // A mark reads as id, parent, position and URL, and an empty URL makes a folder: mark 12 has
    // parent 11, the folder on the toolbar. Parents 2 to 6 are the roots menu, toolbar, tags,
    // unfiled and mobile. Marks 14 and 19 name no host, 11 and 16 are folders, and 17 only repeats
    // 13 below a tag, so five of the ten give a site.
    return {
        {10, 3, 0, "https://toolbar.test/"},
        {11, 3, 1, ""}, // a folder on the toolbar
        {12, 11, 0, "http://infolder.test:8080/a"},
        {13, 2, 0, "https://menu.test/"},
        {14, 2, 1, "place:parent=toolbar_____"},
        {15, 5, 0, "ftp://files.test/pub"},
        {16, 4, 0, ""},                    // the tag "work"
        {17, 16, 0, "https://menu.test/"}, // menu.test tagged "work"
        {18, 6, 0, "https://phone.test/"},
        {19, 5, 1, "mailto:someone@mail.test"},
    };
}
const char* const kLibraryHosts[] = {"menu.test", "toolbar.test", "infolder.test", "files.test",
                                     "phone.test"};

class FirefoxPlaces : public testing::Test {
protected:
    // Qt's SQL drivers need an application object, so it must exist before a test opens its first
    // database.
    void SetUp() override { browserfixtures::ensureCoreApplication(); }
    fs::path makePlaces(const std::vector<Mark>& marks) {
        const fs::path path = dir / "profile" / "places.sqlite";
        const std::string error = browserfixtures::writePlaces(path, marks);
        // An empty string means success. ASSERT can't be used in a function that returns a value,
        // so after a failed write the test still goes on with the path.
        EXPECT_EQ(error, "");
        return path;
    }
    TempDir dir;
};

TEST_F(FirefoxPlaces, BookmarksInLibraryOrderWithoutTagsFoldersOrOtherSchemes) {
    const fs::path places = makePlaces(libraryMarks());
    std::vector<ImportedSite> list{ImportedSite{"kept", {}, {}, {}}};
    const Result outcome = readFirefoxPlaces(places, list);
    ASSERT_TRUE(outcome.ok) << outcome.message;
    std::vector<std::string> expected{"kept"};
    expected.insert(expected.end(), std::begin(kLibraryHosts), std::end(kLibraryHosts));
    EXPECT_THAT(hostNames(list), ElementsAreArray(expected));
    // The original is left as it was: no journal or log of the reader's beside it.
    EXPECT_FALSE(fs::exists(places.parent_path() / "places.sqlite-wal"));
    EXPECT_FALSE(fs::exists(places.parent_path() / "places.sqlite-shm"));
}

TEST_F(FirefoxPlaces, ReadsWhatARunningFirefoxHoldsLockedAndInItsLog) {
    const fs::path places = makePlaces(libraryMarks());
    // As Firefox keeps it: the file locked for its own connection, recent changes only in
    // the write-ahead log.
    browserfixtures::PlacesConnection firefox(places);
    ASSERT_TRUE(firefox.isOpen());
    for (const char* pragma : {"PRAGMA journal_mode = WAL", "PRAGMA wal_autocheckpoint = 0",
                               "PRAGMA locking_mode = EXCLUSIVE"})
        ASSERT_EQ(firefox.exec(QLatin1String(pragma)), "") << pragma;
    ASSERT_EQ(firefox.add({20, 6, 1, "https://recent.test/"}), "");
    // Without a log on disk the new bookmark would be in the main file, and the test would say
    // nothing about reading the log.
    ASSERT_TRUE(fs::exists(places.parent_path() / "places.sqlite-wal"));

    // The lock keeps SQLite itself out of the file...
    {
        // A timeout of 0 makes the query fail at once instead of waiting for the lock. The block
        // closes this second connection before the reader starts.
        browserfixtures::PlacesConnection other(places, QStringLiteral("QSQLITE_BUSY_TIMEOUT=0"));
        EXPECT_NE(other.exec(QStringLiteral("SELECT count(*) FROM moz_bookmarks")), "");
    }
    // ...but not the reader, which reads a copy.
    std::vector<ImportedSite> list;
    const Result outcome = readFirefoxPlaces(places, list);
    ASSERT_TRUE(outcome.ok) << outcome.message;
    // recent.test is in the list only if the log was read along with the database; at position 1
    // of the mobile root it comes after phone.test.
    EXPECT_THAT(hostNames(list), ElementsAre("menu.test", "toolbar.test", "infolder.test",
                                             "files.test", "phone.test", "recent.test"));
}

TEST_F(FirefoxPlaces, BadFilesAreRefusedWithAReasonAndAddNothing) {
    const fs::path valid = makePlaces(libraryMarks());
    std::string validBytes;
    {
        std::ifstream in(valid, std::ios::binary);
        validBytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    // The truncated case keeps the first 8192 bytes, which still include the SQLite header, so it
    // must fail later than the text files do. More than 16384 bytes here make sure that the cut
    // takes away real content.
    ASSERT_GT(validBytes.size(), 4 * 4096u);
    const fs::path otherDatabase = dir / "other.sqlite";
    {
        // A sound SQLite file without any bookmark table. The block closes it, so the reader finds
        // a finished file.
        browserfixtures::PlacesConnection db(otherDatabase);
        ASSERT_EQ(db.exec(QStringLiteral("CREATE TABLE notes (id INTEGER, text TEXT)")), "");
    }
    struct Case {
        const char* name;
        fs::path path;
        const char* reason;
    };
    // The reasons follow how far a file gets: there must be a regular file, then an SQLite header,
    // then readable contents, and at last the tables of Firefox.
    const Case cases[] = {
        {"missing", dir / "missing.sqlite", "is no file"},
        {"directory", dir.path(), "is no file"},
        {"empty", dir.write("empty.sqlite", ""), "is not an SQLite database"},
        {"text", dir.write("text.sqlite", "[Profile0]\nName=default\n"),
         "is not an SQLite database"},
        {"Bookmarks JSON", dir.write("json.sqlite", browserfixtures::chromiumBookmarksJson()),
         "is not an SQLite database"},
        {"truncated", dir.write("truncated.sqlite", validBytes.substr(0, 2 * 4096)), "malformed"},
        {"another database", otherDatabase, "not a Firefox bookmarks database"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<ImportedSite> list{ImportedSite{"kept", {}, {}, {}}};
        const Result outcome = readFirefoxPlaces(c.path, list);
        EXPECT_FALSE(outcome.ok);
        EXPECT_THAT(outcome.message, HasSubstr(c.reason));
        EXPECT_THAT(hostNames(list), ElementsAre("kept"));
    }
}

class ChromiumBookmarks : public testing::Test {
protected:
    TempDir dir;
};

TEST_F(ChromiumBookmarks, UrlBookmarksInTheOrderShown) {
    const fs::path file = dir.write("Bookmarks", browserfixtures::chromiumBookmarksJson());
    std::vector<ImportedSite> list{ImportedSite{"kept", {}, {}, {}}};
    const Result outcome = readChromiumBookmarks(file, list);
    ASSERT_TRUE(outcome.ok) << outcome.message;
    std::vector<std::string> expected{"kept"};
    // The expected hosts come from the same fixture as the JSON, so the two have to be changed
    // together.
    for (const auto& host : browserfixtures::chromiumBookmarksHosts())
        expected.push_back(host);
    EXPECT_THAT(hostNames(list), ElementsAreArray(expected));
}

TEST_F(ChromiumBookmarks, RootsShownFirstThenAnyOtherByName) {
    // The roots come in the browser's order whatever the file's order; a root that is no
    // folder (some browsers keep numbers there) is passed over.
    const std::string json = R"({"roots": {
        "zeta": {"type": "folder", "children": [{"type": "url", "url": "http://zeta.test/"}]},
        "synced": {"type": "folder", "children": [{"type": "url", "url": "http://synced.test/"}]},
        "custom_root": {"type": "folder", "children": [{"type": "url", "url": "http://custom.test/"}]},
        "other": {"type": "folder", "children": [{"type": "url", "url": "http://other.test/"}]},
        "bookmark_bar": {"type": "folder", "children": [{"type": "url", "url": "http://bar.test/"}]},
        "workspaces_v2": 3}})";
    std::vector<ImportedSite> list;
    ASSERT_TRUE(parseChromiumBookmarks(json, list).ok);
    // In the file the folders stand as zeta, synced, custom_root, other, bookmark_bar. The three
    // known roots are pulled to the front, and custom_root then precedes zeta by name.
    EXPECT_THAT(hostNames(list),
                ElementsAre("bar.test", "other.test", "synced.test", "custom.test", "zeta.test"));
}

TEST_F(ChromiumBookmarks, WrongShapesAreRefusedWithAReasonAndAddNothing) {
    struct Case {
        const char* name;
        std::string json;
        const char* reason;
    };
    // The first three texts fail in the JSON parser, which names a byte; the next three parse but
    // have no object under "roots"; the others fail at a single node. The cut at 300 works only
    // while the fixture's text is longer than that, as a shorter one would stay whole.
    const Case cases[] = {
        {"empty", "", "at byte 0"},
        {"not JSON", "<!DOCTYPE NETSCAPE-Bookmark-file-1>", "at byte"},
        {"cut off", browserfixtures::chromiumBookmarksJson().substr(0, 300), "at byte"},
        {"a list", "[1, 2]", "no \"roots\""},
        {"no roots", R"({"version": 1})", "no \"roots\""},
        {"roots a list", R"({"roots": []})", "no \"roots\""},
        {"children an object", R"({"roots": {"other": {"children": {}}}})", "children are no list"},
        {"child a string", R"({"roots": {"other": {"children": ["http://a.test/"]}}})",
         "no JSON object"},
        {"URL a number", R"({"roots": {"other": {"children": [{"type": "url", "url": 7}]}}})",
         "no URL text"},
        // A bad node anywhere refuses the whole file, also after good ones.
        {"late bad node",
         R"({"roots": {"bookmark_bar": {"children": [{"type": "url", "url": "http://a.test/"}]},
                       "other": {"children": [{"type": "url"}]}}})",
         "no URL text"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<ImportedSite> list{ImportedSite{"kept", {}, {}, {}}};
        const Result outcome = readChromiumBookmarks(dir.write("Bookmarks", c.json), list);
        EXPECT_FALSE(outcome.ok);
        EXPECT_THAT(outcome.message, HasSubstr("not a bookmarks file of Chromium"));
        EXPECT_THAT(outcome.message, HasSubstr(c.reason));
        EXPECT_THAT(hostNames(list), ElementsAre("kept"));
    }
}

TEST_F(ChromiumBookmarks, DeepFoldersAreWalkedWithoutRecursion) {
    // As deep as the JSON parser takes; the reader's walk keeps its own stack.
    std::string json = R"({"roots": {"other": )";
    // Each folder opens an object and an array, so with the two outer objects and the bookmark
    // itself the text nests 2 + 2 * 1000 + 1 = 2003 levels deep.
    constexpr int kDepth = 1000;
    for (int i = 0; i < kDepth; ++i)
        json += R"({"type": "folder", "children": [)";
    json += R"({"type": "url", "url": "http://deep.test/"})";
    for (int i = 0; i < kDepth; ++i)
        json += "]}";
    json += "}}";
    std::vector<ImportedSite> list;
    const Result outcome = parseChromiumBookmarks(json, list);
    // Both ends are accepted, as the parser may have a depth limit of its own. A refusal must then
    // carry the parser's byte position, which shows that it did not come from the walk.
    if (outcome.ok)
        EXPECT_THAT(hostNames(list), ElementsAre("deep.test"));
    else
        EXPECT_THAT(outcome.message, HasSubstr("at byte"));
}

// Files neither reader can take: a clear reason and nothing added, without reading them whole.
TEST(BrowserBookmarkFiles, TwoHundredMegabyteFilesAreRefused) {
    TempDir dir;
    const fs::path big = dir / "big";
    {
        std::ofstream out(big, std::ios::binary);
        // The file begins like a real bookmarks file, so the Chromium reader has to refuse it for
        // its size. The block closes the stream, which puts these bytes on disk before the file is
        // resized.
        out << R"({"roots": {"other": {"children": [)";
    }
    fs::resize_file(big, 200u * 1024 * 1024); // sparse: no disk space taken
    struct Case {
        const char* name;
        ExplainingReader reader;
        const char* reason;
    };
    // The Firefox reader gives its reason from the missing SQLite header, whatever the size.
    const Case cases[] = {
        {"Chromium", readChromiumBookmarks, "too large for a bookmarks file (200 MB"},
        {"Firefox", readFirefoxPlaces, "is not an SQLite database"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<ImportedSite> list;
        const Result outcome = c.reader(big, list);
        EXPECT_FALSE(outcome.ok);
        EXPECT_THAT(outcome.message, HasSubstr(c.reason));
        EXPECT_TRUE(list.empty());
    }
}

TEST(BrowserBookmarkFiles, TableReadersGiveTheExplainingReadersVerdict) {
    // No fixture class does this here, and writePlaces opens a database on the next lines.
    browserfixtures::ensureCoreApplication();
    TempDir dir;
    const fs::path places = dir / "places.sqlite";
    ASSERT_EQ(browserfixtures::writePlaces(places, libraryMarks()), "");
    const fs::path json = dir.write("Bookmarks", browserfixtures::chromiumBookmarksJson());
    const fs::path junk = dir.write("junk", "junk");
    // Both constants are indexes into importSources(), so they have to move with the rows of that
    // table.
    for (const std::size_t row : {kFirefoxSource, kChromiumSource}) {
        const BookmarkFormat& source = importSources()[row];
        SCOPED_TRACE(source.displayName);
        const fs::path good = row == kFirefoxSource ? places : json;
        std::vector<ImportedSite> viaTable;
        std::vector<ImportedSite> explained;
        EXPECT_TRUE(source.reader(good, viaTable));
        EXPECT_TRUE(readImportSource(source, good, explained).ok);
        EXPECT_EQ(viaTable, explained);
        EXPECT_FALSE(viaTable.empty());
        // The table's reader can only say no; the refusal in words, with the path of the file,
        // comes from readImportSource.
        EXPECT_FALSE(source.reader(junk, viaTable));
        const Result refused = readImportSource(source, junk, explained);
        EXPECT_FALSE(refused.ok);
        EXPECT_THAT(refused.message, HasSubstr(junk.string()));
    }
}

} // namespace
