/*
 * Checks the reader of a single Internet shortcut and the walk that gathers hosts from a whole
 * folder of them. The tests build their input in a temporary folder and compare host names in
 * order, so they fix the order of the walk as well as its choice of files. A missing or relative
 * folder still counts as success with no records, whereas a missing shortcut file is a failure.
 */
#include "import/bookmarkreaders.h"
#include "importtestutil.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

using importtest::hostNames;
using importtest::TempDir;
using testing::ElementsAre;
using testing::IsEmpty;

namespace fs = std::filesystem;

namespace {

std::string shortcut(std::string_view url) {
    return "[InternetShortcut]\r\nURL=" + std::string(url) + "\r\n";
}

// An empty result stands for a successful walk that found nothing, since a refused call fails the
// test here. ASSERT_TRUE would not compile in a function that returns a value.
std::vector<std::string> readTree(const fs::path& root) {
    std::vector<ImportedSite> list;
    EXPECT_TRUE(readFavorites(root, list));
    return hostNames(list);
}

// Within a, the walk goes down through z into deeper before it takes any file, which gives
// a-deeper, a-z, then in-a. The suffix matches in any mix of case.
TEST(ReadFavorites, SubdirectoriesDepthFirstThenOwnFilesInNameOrder) {
    TempDir dir;
    dir.write("top-b.url", shortcut("http://top-b/"));
    dir.write("TOP-A.URL", shortcut("http://top-a/"));
    dir.write("b/deep/x.Url", shortcut("http://b-deep/"));
    dir.write("b/in-b.url", shortcut("http://in-b/"));
    dir.write("a/in-a.url", shortcut("http://in-a/"));
    dir.write("a/z/deeper/in-deeper.url", shortcut("http://a-deeper/"));
    dir.write("a/z/in-z.url", shortcut("http://a-z/"));
    // "TOP-A.URL" sorts before "top-b.url": byte order, capitals first.
    EXPECT_THAT(readTree(dir.path()),
                ElementsAre("a-deeper", "a-z", "in-a", "b-deep", "in-b", "top-a", "top-b"));
}

// Apart from mail.url, each file holds a usable http URL, so only a name can keep it out. A
// directory named dir.url is entered like any other.
TEST(ReadFavorites, SkipsHiddenEntriesAndOtherFiles) {
    TempDir dir;
    dir.write(".hidden.url", shortcut("http://hidden-file/"));
    dir.write(".cache/in-hidden.url", shortcut("http://hidden-dir/"));
    dir.write("notes.txt", shortcut("http://not-a-shortcut/"));
    dir.write(".url", shortcut("http://bare-suffix/"));
    dir.write("page.url.bak", shortcut("http://backup/"));
    dir.write("dir.url/inside.url", shortcut("http://inside/"));
    dir.write("mail.url", shortcut("mailto:jo@host1"));
    dir.write("ok.url", shortcut("http://ok/"));
    EXPECT_THAT(readTree(dir.path()), ElementsAre("inside", "ok"));
}

TEST(ReadFavorites, NeedsAFullPathAndSucceedsWithoutDirectory) {
    TempDir dir;
    dir.write("fav/one.url", shortcut("http://one/"));
    const fs::path previous = fs::current_path();
    fs::current_path(dir.path());
    EXPECT_THAT(readTree("fav"), IsEmpty()) << "a relative path is no full path";
    EXPECT_THAT(readTree(dir / "fav"), ElementsAre("one"));
    EXPECT_EQ(fs::current_path(), dir.path()) << "the walk leaves the current directory alone";
    // The current directory belongs to the whole process, so without this step later tests would
    // resolve relative paths inside this temporary folder.
    fs::current_path(previous);
    EXPECT_THAT(readTree(dir / "missing"), IsEmpty());
    EXPECT_THAT(readTree(dir / "fav" / "one.url"), IsEmpty());
}

// The link back leads up to the root and again is a second way into sub, so a walk that did not
// remember visited directories would give one more than once.
TEST(ReadFavorites, LinkedDirectoryLoopIsWalkedOnce) {
    TempDir dir;
    dir.write("fav/sub/one.url", shortcut("http://one/"));
    fs::create_directory_symlink(dir / "fav", dir / "fav" / "sub" / "back");
    fs::create_directory_symlink(dir / "fav" / "sub", dir / "fav" / "again");
    EXPECT_THAT(readTree(dir / "fav"), ElementsAre("one"));
}

TEST(ReadFavorites, UnreadableSubdirectoryIsPassedOver) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads every directory";
    TempDir dir;
    dir.write("a/locked/x.url", shortcut("http://locked/"));
    dir.write("b.url", shortcut("http://b/"));
    fs::permissions(dir / "a" / "locked", fs::perms::none);
    EXPECT_THAT(readTree(dir.path()), ElementsAre("b"));
    // Without its permissions back, the directory could not be listed when the tree is deleted.
    fs::permissions(dir / "a" / "locked", fs::perms::owner_all);
}

struct ShortcutCase {
    const char* text;
    std::vector<std::string> hosts;
};

class ReadUrlShortcutTest : public testing::TestWithParam<ShortcutCase> {};

TEST_P(ReadUrlShortcutTest, UrlIsTheSecondLineFromItsFifthCharacter) {
    TempDir dir;
    std::vector<ImportedSite> list;
    ASSERT_TRUE(readUrlShortcut(dir.write("s.url", GetParam().text), list));
    EXPECT_EQ(hostNames(list), GetParam().hosts);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ReadUrlShortcutTest,
    testing::Values(ShortcutCase{"[InternetShortcut]\r\nURL=http://host1/\r\n", {"host1"}},
                    ShortcutCase{"URL=http://host1/", {"host1"}},
                    ShortcutCase{"URL=http://host1/\n", {"host1"}},
                    // The first four characters are not examined.
                    ShortcutCase{"[x]\nxyz=http://host1/\n", {"host1"}},
                    ShortcutCase{"[x]\nBASEURL=http://host1/\n", {}},
                    ShortcutCase{"[x]\nXXXXftp://host2/\n", {"host2"}},
                    // The third line is never read.
                    ShortcutCase{"[x]\n\nURL=http://host1/\n", {}}, ShortcutCase{"[x]\nURL=\n", {}},
                    ShortcutCase{"[x]\nURL\n", {}}, ShortcutCase{"", {}},
                    ShortcutCase{"[x]\nURL=file:///C:/x.htm\n", {}}));

TEST(ReadUrlShortcut, LongFirstLineMakesItsRestTheSecondLine) {
    TempDir dir;
    std::vector<ImportedSite> list;
    const std::string text = std::string(1022, '[') + "abcdhttp://host1/\nURL=http://host2/\n";
    ASSERT_TRUE(readUrlShortcut(dir.write("s.url", text), list));
    EXPECT_THAT(hostNames(list), ElementsAre("host1"));
}

TEST(ReadUrlShortcut, MissingFileFails) {
    TempDir dir;
    std::vector<ImportedSite> list;
    EXPECT_FALSE(readUrlShortcut(dir / "missing.url", list));
    EXPECT_THAT(list, IsEmpty());
}

} // namespace
