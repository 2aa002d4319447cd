/*
 * Tests how the profiles of installed browsers are found and in which order they are offered. The
 * tests lay out browser directories below a temporary one and compare the names, the default flag
 * and the path of the bookmarks file. firefoxProfilesIn and chromiumProfilesIn look into one given
 * root, while findBrowserProfiles goes through the places of one browser below a BrowserHome. Most
 * bookmark files hold just a placeholder text, since finding a profile does not read them. One
 * test goes the whole way, from environment variables through AppPaths to the sites read from a
 * real database.
 */
#include "hosts/apppaths.h"
#include "import/browserprofiles.h"
#include "import/importsources.h"
#include "importtestutil.h"
#include "support/browserfixtures.h"

#include <algorithm>
#include <cstdlib>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <optional>

using importtest::TempDir;
using testing::ElementsAre;
using testing::IsEmpty;

namespace fs = std::filesystem;

namespace {

std::vector<std::string> names(const std::vector<BrowserProfile>& profiles) {
    std::vector<std::string> out;
    for (const auto& p : profiles)
        out.push_back(p.name);
    return out;
}

// Takes the browser description from the import table; rows without one are passed over. An
// unknown name throws, which GoogleTest reports as a failure of the calling test.
const BrowserKind& kindOf(const char* displayName) {
    for (const auto& source : importSources()) {
        if (source.displayName == displayName && source.browser)
            return *source.browser;
    }
    throw std::logic_error(displayName);
}

TEST(FirefoxProfiles, ListedProfilesWithPlacesTheStartedOneFirst) {
    TempDir dir;
    const fs::path root = dir / ".mozilla/firefox";
    // Path is relative to the root with IsRelative=1 and absolute with 0, so "elsewhere" lies
    // outside the root. The Install section names its profile by path, not by section:
    // d.default-release is Profile1.
    dir.write(".mozilla/firefox/profiles.ini",
              "[Profile2]\nName=old\nIsRelative=1\nPath=c.old\n\n"
              "[Profile10]\nName=work\nIsRelative=1\nPath=b.work\n\n"
              "[Profile0]\nName=default\nIsRelative=1\nPath=a.default\nDefault=1\n\n"
              "[Profile1]\nName=default-release\nIsRelative=1\nPath=d.default-release\n\n"
              "[Profile3]\nName=elsewhere\nIsRelative=0\nPath=" +
                  (dir / "elsewhere").string() +
                  "\n\n"
                  "[Profile4]\nName=never-used\nIsRelative=1\nPath=e.empty\n\n"
                  "[General]\nStartWithLastProfile=1\nVersion=2\n\n"
                  "[Install4F96D1932A9F858E]\nDefault=d.default-release\nLocked=1\n");
    for (const char* profile : {"a.default", "b.work", "c.old", "d.default-release"})
        dir.write(std::string(".mozilla/firefox/") + profile + "/places.sqlite", "x");
    dir.write("elsewhere/places.sqlite", "x");
    fs::create_directories(root / "e.empty"); // no places.sqlite yet: nothing to import

    // Profile1 leads although Profile0 has Default=1. The others sort by number and not as text,
    // so "work" from Profile10 comes after Profile2 and Profile3; as text, 10 would precede 2.
    // Profile4 drops out for want of a places.sqlite.
    const auto profiles = firefoxProfilesIn(root);
    // The installation's profile, then Default=1, then the rest by their number.
    EXPECT_THAT(names(profiles),
                ElementsAre("default-release", "default", "old", "elsewhere", "work"));
    ASSERT_EQ(profiles.size(), 5u);
    EXPECT_TRUE(profiles[0].isDefault);
    EXPECT_FALSE(profiles[1].isDefault) << "Default=1 counts only without an installation's";
    EXPECT_EQ(profiles[0].bookmarks, root / "d.default-release" / "places.sqlite");
    EXPECT_EQ(profiles[3].bookmarks, dir / "elsewhere" / "places.sqlite");
}

TEST(FirefoxProfiles, NoOrBrokenProfilesIni) {
    TempDir dir;
    // A root that doesn't exist is no error, just a browser without profiles.
    EXPECT_THAT(firefoxProfilesIn(dir / "none"), IsEmpty());
    // The section name is neither at the start of its line nor closed, and Path has no "=", so
    // there is no profile to take from it.
    dir.write("broken/profiles.ini", "\xFF\xFE garbage [Profile0\nPath\n");
    EXPECT_THAT(firefoxProfilesIn(dir / "broken"), IsEmpty());
}

TEST(ChromiumProfiles, ProfileDirectoriesWithBookmarksNamedAsTheBrowserNamesThem) {
    TempDir dir;
    const fs::path root = dir / "chromium";
    for (const char* profile : {"Profile 2", "Default", "Profile 1"})
        dir.write(std::string("chromium/") + profile + "/Bookmarks", "{}");
    fs::create_directories(root / "Profile 3");         // no bookmarks yet
    fs::create_directories(root / "ShaderCache" / "x"); // not a profile
    // Profile 2 has no entry here, so it goes by the name of its directory.
    dir.write("chromium/Local State",
              R"({"profile": {"info_cache": {"Default": {"name": "Person 1"},
                                             "Profile 1": {"name": "Work"}}}})");
    const auto profiles = chromiumProfilesIn(root);
    // The order is that of the directories, not of the names shown: by name, "Profile 2" would
    // come before "Work".
    EXPECT_THAT(names(profiles), ElementsAre("Person 1", "Work", "Profile 2"));
    ASSERT_EQ(profiles.size(), 3u);
    EXPECT_TRUE(profiles[0].isDefault);
    EXPECT_FALSE(profiles[1].isDefault);
    EXPECT_EQ(profiles[1].bookmarks, root / "Profile 1" / "Bookmarks");

    // Without a readable Local State the directories name themselves.
    dir.write("chromium/Local State", "{ not json");
    // Broken JSON costs only the display names; the same three profiles are found in the same
    // order.
    EXPECT_THAT(names(chromiumProfilesIn(root)), ElementsAre("Default", "Profile 1", "Profile 2"));
}

TEST(BrowserProfiles, EachBrowserIsFoundInItsPlaces) {
    struct Case {
        const char* browser;
        const char* file; // below the home directory; "config/" is the configuration home
    };
    const Case cases[] = {
        {"Firefox", ".mozilla/firefox/x.default/places.sqlite"},
        {"Firefox", "config/mozilla/firefox/x.default/places.sqlite"},
        {"Firefox", "snap/firefox/common/.mozilla/firefox/x.default/places.sqlite"},
        {"Firefox", ".var/app/org.mozilla.firefox/.mozilla/firefox/x.default/places.sqlite"},
        {"Chromium", "config/chromium/Default/Bookmarks"},
        {"Chromium", "snap/chromium/common/chromium/Default/Bookmarks"},
        {"Chromium", ".var/app/org.chromium.Chromium/config/chromium/Default/Bookmarks"},
        {"Google Chrome", "config/google-chrome/Default/Bookmarks"},
        {"Google Chrome", ".var/app/com.google.Chrome/config/google-chrome/Default/Bookmarks"},
        {"Brave", "config/BraveSoftware/Brave-Browser/Default/Bookmarks"},
        {"Brave",
         ".var/app/com.brave.Browser/config/BraveSoftware/Brave-Browser/Default/Bookmarks"},
        {"Microsoft Edge", "config/microsoft-edge/Default/Bookmarks"},
        {"Vivaldi", "config/vivaldi/Default/Bookmarks"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        TempDir dir;
        const fs::path file = dir.write(c.file, "x");
        if (std::string_view(c.browser) == "Firefox") {
            // The root is two levels above the bookmarks file: for
            // .mozilla/firefox/x.default/places.sqlite that is .mozilla/firefox. The path is made
            // relative again because dir.write takes one below the temporary directory.
            dir.write((file.parent_path().parent_path() / "profiles.ini")
                          .lexically_relative(dir.path())
                          .string(),
                      "[Profile0]\nName=default\nIsRelative=1\nPath=x.default\n");
        }
        // The configuration home is "config", not ".config", so a search with a fixed ~/.config in
        // place of the given directory would find nothing.
        const BrowserHome home{dir.path(), dir / "config"};
        const auto found = findBrowserProfiles(kindOf(c.browser), home);
        // Exactly one: a place must not be reported twice, for instance through two spellings of
        // it.
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0].bookmarks, file);
        // Another browser of the family looks elsewhere.
        const char* other = std::string_view(c.browser) == "Vivaldi" ? "Brave" : "Vivaldi";
        // Chromium, Chrome, Brave, Edge and Vivaldi share the same file layout, so only the
        // directory tells them apart.
        EXPECT_THAT(findBrowserProfiles(kindOf(other), home), IsEmpty());
    }
}

// Where the profiles of a native Firefox are: ~/.mozilla/firefox, else the XDG configuration
// directory. Firefox keeps the legacy one where it exists, so its default comes first when both
// have one; a default anywhere comes before a location's other profiles.
TEST(BrowserProfiles, TheDefaultFirefoxProfileComesFirstWhereverItIs) {
    // The section names p.main as the started profile. Without it, as in places with hasDefault
    // false, no profile is a default, because no entry has Default=1 either.
    const std::string install = "[Install4F96D1932A9F858E]\nDefault=p.main\nLocked=1\n";
    struct Place {
        const char* root; // below the home directory; "config/" is the configuration home
        bool hasDefault;
    };
    struct Case {
        const char* name;
        std::vector<Place> places;
        // One root for each profile found, so a place with a default appears twice.
        std::vector<std::string> order; // the roots of the profiles found, in order
    };
    // In LegacyStrayXdgDefault the started profile of the second place leads, then the places
    // follow in their usual order with what is left. In BothWithDefaults only the first default
    // counts for that: the second place's default does not get ahead of the first place's other
    // profile.
    const Case cases[] = {
        {"XdgOnly",
         {{"config/mozilla/firefox", true}},
         {"config/mozilla/firefox", "config/mozilla/firefox"}},
        {"LegacyStrayXdgDefault",
         {{".mozilla/firefox", false}, {"config/mozilla/firefox", true}},
         {"config/mozilla/firefox", ".mozilla/firefox", "config/mozilla/firefox"}},
        {"BothWithDefaults",
         {{".mozilla/firefox", true}, {"config/mozilla/firefox", true}},
         {".mozilla/firefox", ".mozilla/firefox", "config/mozilla/firefox",
          "config/mozilla/firefox"}},
        {"SnapDefaultXdgStray",
         {{"config/mozilla/firefox", false}, {"snap/firefox/common/.mozilla/firefox", true}},
         {"snap/firefox/common/.mozilla/firefox", "config/mozilla/firefox",
          "snap/firefox/common/.mozilla/firefox"}},
        {"NoDefaultAnywhere",
         {{".mozilla/firefox", false}, {"config/mozilla/firefox", false}},
         {".mozilla/firefox", "config/mozilla/firefox"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        for (const Place& place : c.places) {
            // A place with a default has two profiles, the started one listed second.
            const std::string root = place.root;
            dir.write(root + "/p.other/places.sqlite", "x");
            std::string ini = "[Profile0]\nName=other\nIsRelative=1\nPath=p.other\n";
            if (place.hasDefault) {
                dir.write(root + "/p.main/places.sqlite", "x");
                ini += "[Profile1]\nName=main\nIsRelative=1\nPath=p.main\n" + install;
            }
            dir.write(root + "/profiles.ini", ini);
        }
        const auto found = findBrowserProfiles(kindOf("Firefox"), {dir.path(), dir / "config"});
        std::vector<std::string> roots;
        // Cutting off the file name and the profile directory leaves the root, so p.main and
        // p.other of one place look alike in this list.
        for (const auto& profile : found)
            roots.push_back(profile.bookmarks.parent_path()
                                .parent_path()
                                .lexically_relative(dir.path())
                                .string());
        EXPECT_EQ(roots, c.order);
        ASSERT_FALSE(found.empty());
        const bool anyDefault = std::any_of(c.places.begin(), c.places.end(),
                                            [](const Place& p) { return p.hasDefault; });
        // Without a default anywhere, the first profile found must not be passed off as one.
        EXPECT_EQ(found[0].isDefault, anyDefault);
        if (anyDefault) {
            EXPECT_EQ(found[0].name, "main");
        }
    }
}

// Sets an environment variable (or unsets it) for one scope.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::optional<std::string>& value)
        : m_name(name) {
        // The old value is copied into a string before set() runs, since the pointer from getenv
        // may not survive a change of the environment. A variable that was not set leaves m_old
        // empty, and the destructor then unsets it again.
        if (const char* old = std::getenv(name))
            m_old = old;
        set(value);
    }
    ~ScopedEnv() { set(m_old); }
    // A copy would put the old value back a second time, perhaps after a later change.
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    void set(const std::optional<std::string>& value) {
        if (value)
            ::setenv(m_name, value->c_str(), 1);
        else
            ::unsetenv(m_name);
    }
    // Only the pointer is kept, so the name must outlive the object; the callers pass string
    // literals.
    const char* m_name;
    std::optional<std::string> m_old;
};

// Debian's firefox-esr as a new user gets it: profiles.ini and the profile in the XDG
// configuration directory, found from the environment as the program finds it, and read.
TEST(BrowserProfiles, AFirefoxEsrProfileInTheXdgPlaceIsFoundAndRead) {
    struct Case {
        const char* name;
        // The temporary directory is made anew for each case, so its path can't stand in the
        // table. nullopt unsets the variable.
        std::optional<std::string> xdg; // $XDG_CONFIG_HOME, "@" for the temporary directory
        const char* root;               // where Firefox keeps its profiles, below it
    };
    const Case cases[] = {
        {"XdgUnset", std::nullopt, "home/.config/mozilla/firefox"},
        {"XdgSet", "@/xdg", "xdg/mozilla/firefox"},
        // The base directory specification: a relative one is ignored.
        {"XdgRelative", "xdg", "home/.config/mozilla/firefox"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path root = dir / c.root;
        // The two databases hold different hosts, so the site read at the end shows which profile
        // was opened.
        ASSERT_EQ(browserfixtures::writePlaces(root / "k3x9.default-esr/places.sqlite",
                                               {{10, 3, 0, "https://esr.test/"}}),
                  "");
        ASSERT_EQ(browserfixtures::writePlaces(root / "a1b2.default/places.sqlite",
                                               {{10, 3, 0, "https://old.test/"}}),
                  "");
        // Default=1 points at the older profile and the Install section at the esr one, which has
        // to win.
        dir.write(root.lexically_relative(dir.path()).string() + "/profiles.ini",
                  "[Profile1]\nName=default\nIsRelative=1\nPath=a1b2.default\nDefault=1\n\n"
                  "[Profile0]\nName=default-esr\nIsRelative=1\nPath=k3x9.default-esr\n\n"
                  "[General]\nStartWithLastProfile=1\nVersion=2\n\n"
                  "[Install3B6073811A6ABF12]\nDefault=k3x9.default-esr\nLocked=1\n");
        std::optional<std::string> xdg = c.xdg;
        if (xdg && xdg->starts_with("@"))
            xdg = dir.path().string() + xdg->substr(1);
        // Both variables must be set before fromEnvironment reads them. They get their old values
        // back at the end of each round, also when an ASSERT leaves the test early.
        const ScopedEnv home("HOME", (dir / "home").string());
        const ScopedEnv config("XDG_CONFIG_HOME", xdg);
        const AppPaths paths = AppPaths::fromEnvironment();

        const auto found =
            findBrowserProfiles(kindOf("Firefox"), {paths.homeDir, paths.configHome});
        EXPECT_THAT(names(found), ElementsAre("default-esr", "default"));
        ASSERT_FALSE(found.empty());
        // The full path shows that the right base directory was used: with the relative "xdg" the
        // profile must come from home/.config.
        EXPECT_EQ(found[0].bookmarks, root / "k3x9.default-esr/places.sqlite");
        std::vector<ImportedSite> sites;
        ASSERT_TRUE(readFirefoxPlaces(found[0].bookmarks, sites).ok);
        EXPECT_THAT(importtest::hostNames(sites), ElementsAre("esr.test"));
    }
}

TEST(BrowserProfiles, NoHomeNoProfiles) {
    // With an empty home directory a joined place such as .mozilla/firefox would be a relative
    // path, looked up below the working directory; the answer has to be an empty list.
    EXPECT_THAT(findBrowserProfiles(kindOf("Firefox"), BrowserHome{}), IsEmpty());
    EXPECT_THAT(findBrowserProfiles(kindOf("Chromium"), BrowserHome{}), IsEmpty());
}

} // namespace
