// import from today's browsers on the command line: a places.sqlite and a Chromium Bookmarks
// file made here, read by the same readers as the import dialog's, with the same rules for
// what is added and what is passed over; without FILE, from the profiles of a home directory.
#include "clifixture.h"
#include "support/browserfixtures.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

using browserfixtures::Mark;

// An entry that is switched off still counts as there, as in the import dialog.
const std::string kHosts = "192.0.2.1 alpha.test\n#192.0.2.8 off.test\n";

// The rows give id, parent, position and URL; an empty URL makes a folder. Folder 13 lies at
// position 0 of folder 5 and holds bookmark 14, so the expected order is 12, 10, 11, 14, 15:
// fresh, new, ALPHA, new again, off. The second new.test has another scheme and path and is still
// skipped, because only the host name counts. Returns the error text, empty on success, as
// BrowserCase::make needs.
std::string writePlaces(const std::filesystem::path& path) {
    // Menu first, then the toolbar, then unfiled bookmarks with a folder: the library's order.
    return browserfixtures::writePlaces(path, {{10, 3, 0, "https://new.test/a"},
                                               {11, 3, 1, "http://ALPHA.test/"},
                                               {12, 2, 0, "https://fresh.test:8443/x"},
                                               {13, 5, 0, ""},
                                               {14, 13, 0, "ftp://new.test/again"},
                                               {15, 5, 1, "http://off.test/"}});
}

// Read depth first in the order of the file: new.test, then Alpha.test one folder further down,
// then fresh.test under the second root. Alpha.test differs from the entry in kHosts by case alone
// and must be skipped, which also shows that nested folders are entered.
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
    // Runs inside the test, since the path lies in a temporary directory that does not exist until
    // the fixture is built. A case may also make nothing and return an empty text, which is how
    // the missing file is tested.
    std::function<std::string(const std::filesystem::path&)> make; // the error text, or ""
    std::vector<std::string> args;                                 // "@" stands for the made file
    int status = 0;
    std::string out;
    std::string err;
    std::optional<std::string> hosts; // nothing: no file changed
};

// GoogleTest finds this by argument-dependent lookup when it prints the parameter. Without it a
// failing case would be shown as the raw bytes of the struct.
void PrintTo(const BrowserCase& c, std::ostream* os) {
    *os << c.name;
}

std::string text(const std::filesystem::path& path, const std::string& content) {
    browserfixtures::writeText(path, content);
    return {};
}

class CliBrowserImport : public testing::TestWithParam<BrowserCase> {};

// Makes the input, takes a snapshot of the files, runs the command and compares status, both
// output streams and the files. The expected texts write the temporary directory as "@", since its
// real path is not known when the table is written.
TEST_P(CliBrowserImport, ReadsAddsAndWrites) {
    const BrowserCase& c = GetParam();
    CliFixture f(kHosts);
    const std::filesystem::path file = f.dir / "profile" / "bookmarks-file";
    ASSERT_EQ(c.make(file), "");
    // Taken after the input is made and before the command runs, so that a difference found later
    // is the command's doing.
    const std::string before = f.files();
    std::vector<std::string> args{"import"};
    // Only an argument that is exactly "@" is replaced, and by the whole path of the made file;
    // "@/x" would be passed on as it stands.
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

// A home directory as Debian's firefox-esr and chromium leave it: Firefox in the XDG
// configuration directory with the profile it starts with and another one, Chromium with two
// profiles named in its Local State.
void makeProfiles(const std::filesystem::path& home) {
    const auto firefox = home / ".config/mozilla/firefox";
    // The assertion macros that stop a function work only in one that returns void, and they leave
    // only that function: after a failure here the calling test still goes on.
    ASSERT_EQ(browserfixtures::writePlaces(
                  firefox / "k3x9.default-esr/places.sqlite",
                  {{10, 3, 0, "https://new.test/"}, {11, 3, 1, "https://alpha.test/"}}),
              "");
    // Holds one host that the other profile lacks, so the output alone tells which of the two was
    // read.
    ASSERT_EQ(browserfixtures::writePlaces(firefox / "w0rk.work/places.sqlite",
                                           {{10, 3, 0, "https://fresh.test/"}}),
              "");
    // The section for "work" stands first and no profile section carries a default mark; the
    // Install section names the directory k3x9.default-esr. A reader that took the first section
    // would print fresh.test where the cases below expect new.test and alpha.test.
    browserfixtures::writeText(firefox / "profiles.ini",
                               "[Profile1]\nName=work\nIsRelative=1\nPath=w0rk.work\n\n"
                               "[Profile0]\nName=default-esr\nIsRelative=1\n"
                               "Path=k3x9.default-esr\n\n"
                               "[Install3B6073811A6ABF12]\nDefault=k3x9.default-esr\nLocked=1\n");
    const auto chromium = home / ".config/chromium";
    browserfixtures::writeText(chromium / "Default/Bookmarks", kBookmarks);
    // This file has a single root and no names on its folder or bookmark, so the reader has to do
    // without parts that kBookmarks has.
    browserfixtures::writeText(chromium / "Profile 1/Bookmarks",
                               R"({"roots": {"other": {"type": "folder", "children": [
                                   {"type": "url", "url": "https://fresh.test/"}]}}})");
    // Ties the directory names to the names users see: "--profile=Work" has to lead to the
    // directory "Profile 1", and without the option the directory Default is read and reported as
    // 'Person 1'.
    browserfixtures::writeText(chromium / "Local State",
                               R"({"profile": {"info_cache": {"Default": {"name": "Person 1"},
                                                              "Profile 1": {"name": "Work"}}}})");
}

struct ProfileCase {
    const char* name;
    std::vector<std::string> args; // after "import"
    int status = 0;
    std::string out;
    std::string err;
    std::optional<std::string> hosts; // nothing: no file changed
};

void PrintTo(const ProfileCase& c, std::ostream* os) {
    *os << c.name;
}

const std::string kFirefoxDefault = "@/home/.config/mozilla/firefox/k3x9.default-esr/places.sqlite";

class CliProfileImport : public testing::TestWithParam<ProfileCase> {};

// The search starts at f.browsers.home, which is "@/home" in the expected messages. The profiles
// are laid out there before the snapshot is taken, so they do not count as changes made by the
// command.
TEST_P(CliProfileImport, ReadsTheProfileFoundOrSaysWhyNot) {
    const ProfileCase& c = GetParam();
    CliFixture f(kHosts);
    makeProfiles(f.browsers.home);
    const std::string before = f.files();
    std::vector<std::string> args{"import"};
    // Here "@/" marks a path below the temporary directory. Both characters are cut off, as the
    // join adds its own separator: "@/places.sqlite" becomes places.sqlite in that directory.
    for (const auto& arg : c.args)
        args.push_back(arg.starts_with("@/") ? (f.dir / arg.substr(2)).string() : arg);
    const CliFixture::Run run = f.run(args);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, c.err);
    f.expectFiles(c.hosts, before, kHosts);
}

// The line that names the profile goes to standard error, so with --json standard output stays one
// JSON object. With FILE given nothing is searched and that line is missing. Profile names are
// matched by case: 'Work' is unknown to Firefox here, where the profile is called 'work'.
INSTANTIATE_TEST_SUITE_P(
    Profiles, CliProfileImport,
    testing::Values(
        // The profile Firefox starts with, though profiles.ini lists another one first.
        ProfileCase{"FirefoxDefault",
                    {"firefox", "--dry-run"},
                    0,
                    "add new.test\nskip alpha.test\n",
                    "hostkite: import: reading Firefox profile 'default-esr': " + kFirefoxDefault +
                        "\n",
                    {}},
        ProfileCase{"FirefoxDefaultWritten",
                    {"firefox"},
                    0,
                    "add new.test 198.51.100.9\nskip alpha.test\n",
                    "hostkite: import: reading Firefox profile 'default-esr': " + kFirefoxDefault +
                        "\n",
                    kHosts + "198.51.100.9\tnew.test\n"},
        ProfileCase{"FirefoxNamed",
                    {"firefox", "--profile", "work", "--dry-run"},
                    0,
                    "add fresh.test\n",
                    "hostkite: import: reading Firefox profile 'work': "
                    "@/home/.config/mozilla/firefox/w0rk.work/places.sqlite\n",
                    {}},
        ProfileCase{"ChromiumDefault",
                    {"chromium", "--dry-run", "--json"},
                    0,
                    "{\"changed\":true,\"dryRun\":true,\"entries\":["
                    "{\"added\":true,\"address\":\"\",\"name\":\"new.test\"},"
                    "{\"added\":false,\"address\":\"\",\"name\":\"Alpha.test\"},"
                    "{\"added\":true,\"address\":\"\",\"name\":\"fresh.test\"}],"
                    "\"hostsFile\":\"@/etc/hosts\"}\n",
                    "hostkite: import: reading Chromium profile 'Person 1': "
                    "@/home/.config/chromium/Default/Bookmarks\n",
                    {}},
        ProfileCase{"ChromiumNamed",
                    {"chromium", "--profile=Work", "--dry-run"},
                    0,
                    "add fresh.test\n",
                    "hostkite: import: reading Chromium profile 'Work': "
                    "@/home/.config/chromium/Profile 1/Bookmarks\n",
                    {}},
        // A FILE still wins over the profiles found.
        ProfileCase{"FileGiven",
                    {"chromium", "@/home/.config/chromium/Profile 1/Bookmarks", "--dry-run"},
                    0,
                    "add fresh.test\n",
                    "",
                    {}},
        ProfileCase{"UnknownProfile",
                    {"firefox", "--profile", "Work"},
                    1,
                    "",
                    "hostkite: import: no Firefox profile is named 'Work'; the profiles found: "
                    "default-esr, work\n",
                    {}},
        ProfileCase{"NoProfileFound",
                    {"brave"},
                    1,
                    "",
                    "hostkite: import: no Brave profile found in "
                    "@/home/.config/BraveSoftware/Brave-Browser, "
                    "@/home/snap/brave/current/.config/BraveSoftware/Brave-Browser, "
                    "@/home/.var/app/com.brave.Browser/config/BraveSoftware/Brave-Browser; name "
                    "its file: hostkite import brave FILE\n",
                    {}},
        // Usage errors: status 2, one line, before anything is read.
        ProfileCase{"ProfileOfAnOlderFormat",
                    {"netscape", "--profile", "x"},
                    2,
                    "",
                    "hostkite: import: --profile is for a browser's FORMAT (firefox, chromium, "
                    "chrome, brave, edge, vivaldi)\n",
                    {}},
        ProfileCase{"ProfileAndFile",
                    {"firefox", "@/places.sqlite", "--profile", "work"},
                    2,
                    "",
                    "hostkite: import: give FILE or --profile, not both\n",
                    {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Without a home directory nothing is looked for, and the message says why.
TEST(CliProfileImportWithoutHome, SaysThatHomeIsNotSet) {
    CliFixture f(kHosts);
    // Replaces the home directory that the fixture set, leaving the search with no place to start
    // from.
    f.browsers = {};
    const auto run = f.run({"import", "firefox", "--dry-run"});
    EXPECT_EQ(run.status, 1);
    // The reason stands where the NoProfileFound case lists the searched directories; the advice
    // to name a file is the same.
    EXPECT_EQ(run.err, "hostkite: import: no Firefox profile found ($HOME is not set); name its "
                       "file: hostkite import firefox FILE\n");
}

} // namespace
