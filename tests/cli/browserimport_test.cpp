// import from today's browsers on the command line: a places.sqlite and a Chromium Bookmarks
// file made here, read by the same readers as the import dialog's, with the same rules for
// what is added and what is passed over.
#include "clifixture.h"
#include "support/browserfixtures.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

using browserfixtures::Mark;

// An entry that is switched off still counts as there, as in the import dialog.
const std::string kHosts = "192.0.2.1 alpha.test\n#192.0.2.8 off.test\n";

std::string writePlaces(const std::filesystem::path& path) {
    // Menu first, then the toolbar, then unfiled bookmarks with a folder: the library's order.
    return browserfixtures::writePlaces(path, {{10, 3, 0, "https://new.test/a"},
                                               {11, 3, 1, "http://ALPHA.test/"},
                                               {12, 2, 0, "https://fresh.test:8443/x"},
                                               {13, 5, 0, ""},
                                               {14, 13, 0, "ftp://new.test/again"},
                                               {15, 5, 1, "http://off.test/"}});
}

const std::string kBookmarks = R"({"roots": {
    "bookmark_bar": {"type": "folder", "name": "Bar", "children": [
        {"type": "url", "name": "n", "url": "https://new.test/x"},
        {"type": "folder", "name": "f", "children": [
            {"type": "url", "name": "a", "url": "http://Alpha.test/"}]}]},
    "other": {"type": "folder", "name": "Other", "children": [
        {"type": "url", "name": "f", "url": "https://fresh.test/"}]}},
  "version": 1})";

struct BrowserCase {
    const char* name;
    std::function<std::string(const std::filesystem::path&)> make; // the error text, or ""
    std::vector<std::string> args;                                 // "@" stands for the made file
    int status = 0;
    std::string out;
    std::string err;
    std::optional<std::string> hosts; // nothing: no file changed
};

void PrintTo(const BrowserCase& c, std::ostream* os) {
    *os << c.name;
}

std::string text(const std::filesystem::path& path, const std::string& content) {
    browserfixtures::writeText(path, content);
    return {};
}

class CliBrowserImport : public testing::TestWithParam<BrowserCase> {};

TEST_P(CliBrowserImport, ReadsAddsAndWrites) {
    const BrowserCase& c = GetParam();
    CliFixture f(kHosts);
    const std::filesystem::path file = f.dir / "profile" / "bookmarks-file";
    ASSERT_EQ(c.make(file), "");
    const std::string before = f.files();
    std::vector<std::string> args{"import"};
    for (const auto& arg : c.args)
        args.push_back(arg == "@" ? file.string() : arg);

    const CliFixture::Run run = f.run(args);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, c.err);
    f.expectFiles(c.hosts, before, kHosts);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, CliBrowserImport,
    testing::Values(
        BrowserCase{"FirefoxDryRun",
                    writePlaces,
                    {"firefox", "@", "--dry-run"},
                    0,
                    "add fresh.test\nadd new.test\nskip ALPHA.test\nskip new.test\nskip off.test\n",
                    "",
                    {}},
        BrowserCase{"Firefox",
                    writePlaces,
                    {"firefox", "@"},
                    0,
                    "add fresh.test 198.51.100.10\nadd new.test 198.51.100.9\nskip ALPHA.test\n"
                    "skip new.test\nskip off.test\n",
                    "",
                    kHosts + "198.51.100.10\tfresh.test\n198.51.100.9\tnew.test\n"},
        BrowserCase{"ChromiumDryRun",
                    [](const auto& path) { return text(path, kBookmarks); },
                    {"chromium", "@", "--dry-run"},
                    0,
                    "add new.test\nskip Alpha.test\nadd fresh.test\n",
                    "",
                    {}},
        BrowserCase{"Chromium",
                    [](const auto& path) { return text(path, kBookmarks); },
                    {"chromium", "@"},
                    0,
                    "add new.test 198.51.100.9\nskip Alpha.test\nadd fresh.test 198.51.100.10\n",
                    "",
                    kHosts + "198.51.100.9\tnew.test\n198.51.100.10\tfresh.test\n"},
        // Bad input: one line saying why, nothing added.
        BrowserCase{"FirefoxNotADatabase",
                    [](const auto& path) { return text(path, kBookmarks); },
                    {"firefox", "@"},
                    1,
                    "",
                    "hostkite: import: @/profile/bookmarks-file is not an SQLite database\n",
                    {}},
        BrowserCase{"ChromiumNotItsShape",
                    [](const auto& path) { return text(path, R"({"version": 1})"); },
                    {"chromium", "@"},
                    1,
                    "",
                    "hostkite: import: @/profile/bookmarks-file: not a bookmarks file of "
                    "Chromium or a browser built on it: it has no \"roots\" object\n",
                    {}},
        BrowserCase{"ChromiumPlacesFile",
                    writePlaces,
                    {"chromium", "@", "--dry-run"},
                    1,
                    "",
                    "hostkite: import: @/profile/bookmarks-file: not a bookmarks file of "
                    "Chromium or a browser built on it: illegal value at byte 1\n",
                    {}},
        BrowserCase{"Missing",
                    [](const auto&) { return std::string(); },
                    {"firefox", "@"},
                    1,
                    "",
                    "hostkite: import: @/profile/bookmarks-file is no file\n",
                    {}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
