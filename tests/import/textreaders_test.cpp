/*
 * Runs the six readers for line-based bookmark files on sample files and on short texts written to
 * a temporary directory. Each reader opens the path, walks the lines by the rules of its format
 * and appends the host names to the caller's list. The first tests hold for all six: sample
 * results, CR LF line ends, files that cannot be opened and empty files. The later ones take one
 * format each and test where its records start and end.
 */
#include "import/bookmarkreaders.h"
#include "importtestutil.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <iterator>

using importtest::dataFile;
using importtest::hostNames;
using importtest::lines;
using importtest::TempDir;
using testing::ElementsAre;
using testing::IsEmpty;

namespace {

// Expects the reader to succeed, so tests of failing files call the reader directly.
std::vector<std::string> read(BookmarkReader reader, std::string_view text) {
    TempDir dir;
    std::vector<ImportedSite> list;
    EXPECT_TRUE(reader(dir.write("bookmarks", text), list));
    return hostNames(list);
}

std::vector<std::string> readData(BookmarkReader reader, std::string_view name) {
    std::vector<ImportedSite> list;
    EXPECT_TRUE(reader(dataFile(name), list));
    for (const auto& site : list)
        EXPECT_TRUE(site.address.empty() && site.comments.empty() && site.aliases.empty());
    return hostNames(list);
}

TEST(TextReaders, SampleFiles) {
    EXPECT_THAT(readData(readWebExplorerIni, "explore.ini"),
                ElementsAre("host1.test", "host2.test", "gopher.host3.test"));
    EXPECT_THAT(readData(readQuickListV1, "quiklist.txt"), ElementsAre("host1.test", "host2.test"));
    EXPECT_THAT(readData(readQuickListV2, "quiklist.dat"),
                ElementsAre("host1.test", "gopher.host2.test"));
    EXPECT_THAT(readData(readOperaV2, "opera.adr"),
                ElementsAre("host1.test", "host2.test", "mirror.host2.test", "host3.test",
                            "gopher.host4.test"));
    EXPECT_THAT(readData(readOperaV3, "opera3.adr"), ElementsAre("host1.test", "ftp.host2.test"));
    // The third name is empty and still listed: this reader does not drop a record for an empty
    // host field.
    EXPECT_THAT(readData(readLookout, "lookout.dat"),
                ElementsAre("host5.test", "ftp.host6.test", ""));
}

TEST(TextReaders, CrLfFilesReadLikeLfFiles) {
    for (const auto& [reader, name] :
         std::vector<std::pair<BookmarkReader, const char*>>{{readWebExplorerIni, "explore.ini"},
                                                             {readQuickListV1, "quiklist.txt"},
                                                             {readQuickListV2, "quiklist.dat"},
                                                             {readOperaV2, "opera.adr"},
                                                             {readOperaV3, "opera3.adr"},
                                                             {readLookout, "lookout.dat"}}) {
        // Opened in binary mode so that withCrLf() gets the bytes as stored. The {} is the
        // end-of-stream iterator, which makes the string take the whole file.
        std::ifstream in(dataFile(name), std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), {});
        EXPECT_EQ(read(reader, importtest::withCrLf(text)), readData(reader, name)) << name;
    }
}

TEST(TextReaders, MissingFileFailsAndAppendsNothing) {
    TempDir dir;
    for (const BookmarkReader reader : {readWebExplorerIni, readQuickListV1, readQuickListV2,
                                        readOperaV2, readOperaV3, readLookout}) {
        // Starts with one entry, so that clearing the list on failure would show as well as adding
        // to it.
        std::vector<ImportedSite> list{ImportedSite{"kept", {}, {}, {}}};
        EXPECT_FALSE(reader(dir / "missing", list));
        EXPECT_FALSE(reader(dir.path(), list));
        EXPECT_THAT(hostNames(list), ElementsAre("kept"));
    }
}

// A missing header or count line is no error: each reader runs into the end of the file and
// reports success.
TEST(TextReaders, EmptyFileSucceedsWithNothing) {
    for (const BookmarkReader reader : {readWebExplorerIni, readQuickListV1, readQuickListV2,
                                        readOperaV2, readOperaV3, readLookout})
        EXPECT_THAT(read(reader, ""), IsEmpty());
}

TEST(ReadWebExplorerIni, QuickListEndsAtTheFirstOtherLine) {
    const std::string head = lines(
        {"[main]", "http://before.test/", "[quicklist]", "quicklist= 1 Host one", "http://host1/"});
    EXPECT_THAT(read(readWebExplorerIni, head + lines({"quicklist= 2 Host two", "ftp://host2/pub",
                                                       "", "http://host3/"})),
                ElementsAre("host1", "host2"));
    // The line tests are exact in case.
    EXPECT_THAT(read(readWebExplorerIni, head + lines({"HTTP://HOST2/", "http://host3/"})),
                ElementsAre("host1"));
    EXPECT_THAT(read(readWebExplorerIni, head + lines({"QuickList=x", "http://host3/"})),
                ElementsAre("host1"));
    EXPECT_THAT(read(readWebExplorerIni, lines({"[QuickList]", "http://host1/"})), IsEmpty());
    // "https" begins with "http", so it stays in the list.
    EXPECT_THAT(read(readWebExplorerIni, lines({"[quicklist]", "https://host1/", "gopher://h3/"})),
                ElementsAre("host1", "h3"));
}

// The first line holds the number of records, each a title line and a URL line. It is read the way
// leadingCount() reads, so " +2 entries" is 2 and "none" is 0. The count is an upper limit: 5 with
// two pairs present gives two hosts, and 1 gives just the first.
TEST(ReadQuickListV1, CountBoundsTheRecordsAndTheFileEndsThemFirst) {
    const std::string pairs = lines({"Host one", "http://host1/", "Host two", "http://host2/"});
    EXPECT_THAT(read(readQuickListV1, "2\n" + pairs), ElementsAre("host1", "host2"));
    EXPECT_THAT(read(readQuickListV1, "5\n" + pairs), ElementsAre("host1", "host2"));
    EXPECT_THAT(read(readQuickListV1, "1\n" + pairs), ElementsAre("host1"));
    EXPECT_THAT(read(readQuickListV1, " +2 entries\n" + pairs), ElementsAre("host1", "host2"));
    EXPECT_THAT(read(readQuickListV1, "none\n" + pairs), IsEmpty());
    EXPECT_THAT(read(readQuickListV1, "-3\n" + pairs), IsEmpty());
    EXPECT_THAT(read(readQuickListV1, "2000000000\n" + pairs), ElementsAre("host1", "host2"));
    // A record cut short by the end of the file gives nothing.
    EXPECT_THAT(read(readQuickListV1, "2\nHost one\nhttp://host1/\nHost two\n"),
                ElementsAre("host1"));
}

TEST(ReadQuickListV2, DashRecordGivesNothingAndTheNextStartsOnItsNinthLine) {
    const auto record = [](std::string_view url) {
        return lines({"title", "a", "b", url, "c", "d", "e", "f"});
    };
    EXPECT_THAT(read(readQuickListV2,
                     "header\n" + record("http://host1/") + record("-") + record("ftp://host2/")),
                ElementsAre("host1", "host2"));
    // A dash at the start is enough to drop the record, even with a complete URL behind it.
    EXPECT_THAT(read(readQuickListV2, "header\n" + record("-http://host1/")), IsEmpty());
    // The URL line counts as soon as it is read, even in a record the file cuts short.
    EXPECT_THAT(read(readQuickListV2, "header\ntitle\na\nb\nhttp://host1/\nc\n"),
                ElementsAre("host1"));
    EXPECT_THAT(read(readQuickListV2, "header\ntitle\na\nb"), IsEmpty());
}

TEST(ReadOperaV2, UrlCountsAndGroups) {
    // Two lines are passed over, then come the number of groups (1), the group's name and its
    // number of entries (3). An entry is a name, a URL count and the URL lines.
    const std::string head = lines({"Opera Hotlist version 2", "Options", "1", "Group", "3"});
    const std::string entries = lines({"Zero", "0", "http://zero/", "Three", "3", "http://a/",
                                       "http://b/", "http://c/", "Minus", "-2", "http://minus/"});
    // An entry has at least one URL line whatever its count says: "Zero" with 0 and "Minus" with
    // -2 both give one host, "Three" gives three. Taking the counts literally would read the next
    // URL as an entry's name and shift everything after it.
    EXPECT_THAT(read(readOperaV2, head + entries), ElementsAre("zero", "a", "b", "c", "minus"));
    // A count line without a number counts as zero; an entry still has its one URL line.
    EXPECT_THAT(read(readOperaV2,
                     head + lines({"Entry", "lots", "http://one/", "Next", "1", "http://two/"})),
                ElementsAre("one", "two"));
    // Huge counts stop at the end of the file.
    EXPECT_THAT(read(readOperaV2, lines({"x", "y", "2000000000", "G", "2000000000", "E",
                                         "2000000000", "http://one/"})),
                ElementsAre("one"));
    // The minimum of one holds for URL lines, not for groups: a group count of -1 means that no
    // group is read.
    EXPECT_THAT(read(readOperaV2, lines({"x", "y", "-1", "G", "1", "E", "1", "http://one/"})),
                IsEmpty());
}

// The reader waits for a line containing "NAME", tests the next line for "URL=", and then waits
// again whether or not that line had a URL.
TEST(ReadOperaV3, UrlCountsOnlyDirectlyAfterAName) {
    EXPECT_THAT(read(readOperaV3, lines({"NAME=Host one", "URL=http://host1/"})),
                ElementsAre("host1"));
    EXPECT_THAT(read(readOperaV3, lines({"NAME=Host one", "x", "URL=http://host1/"})), IsEmpty());
    // The URL line is not itself tested for "NAME", and the reader goes back to waiting.
    EXPECT_THAT(read(readOperaV3, lines({"NAME=a", "URL=http://NAME/", "URL=http://late/"})),
                ElementsAre("NAME"));
    // The second "NAME" is used up as the line that should hold the URL, so the third line arrives
    // while the reader is waiting again.
    EXPECT_THAT(read(readOperaV3, lines({"NAME", "NAME", "URL=http://second/"})), IsEmpty());
    // Both markers are found anywhere in a line, and the URL starts after the first "URL=": taking
    // the last one would leave just "x".
    EXPECT_THAT(read(readOperaV3, lines({"  xNAMEx", "  yURL=ftp://h2/URL=x"})), ElementsAre("h2"));
    EXPECT_THAT(read(readOperaV3, lines({"name=x", "url=http://h/"})), IsEmpty());
    // A mailto address has no host to list, even in the right place.
    EXPECT_THAT(read(readOperaV3, lines({"NAME=x", "URL=mailto:jo@h"})), IsEmpty());
}

// The first line is a header. In the lines after it the host stands between the fourth and the
// fifth "|".
TEST(ReadLookout, FifthFieldIsTakenUnchanged) {
    EXPECT_THAT(read(readLookout, lines({"header", "a|b|Host one|c|host5|d"})),
                ElementsAre("host5"));
    // Three bars make only four fields. The next check has a fifth field but no bar to close it,
    // and that gives nothing either; with a closing bar an empty sixth field is enough.
    EXPECT_THAT(read(readLookout, lines({"header", "a|b|c|host5"})), IsEmpty());
    EXPECT_THAT(read(readLookout, lines({"header", "a|b|c|d|host5"})), IsEmpty());
    EXPECT_THAT(read(readLookout, lines({"header", "a|b|c|d| Host Five |"})),
                ElementsAre(" Host Five "));
    // This line would be a valid record, but as the first line of the file it is skipped.
    EXPECT_THAT(read(readLookout, lines({"a|b|c|d|first-line|"})), IsEmpty());
}

} // namespace
