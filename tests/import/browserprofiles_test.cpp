#include "import/browserprofiles.h"
#include "import/importsources.h"
#include "importtestutil.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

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

    const auto profiles = firefoxProfilesIn(root);
    // The installation's profile, then Default=1, then the rest by their number.
    EXPECT_THAT(names(profiles),
                ElementsAre("default-release", "default", "old", "elsewhere", "work"));
    ASSERT_EQ(profiles.size(), 5u);
    EXPECT_EQ(profiles[0].bookmarks, root / "d.default-release" / "places.sqlite");
    EXPECT_EQ(profiles[3].bookmarks, dir / "elsewhere" / "places.sqlite");
}

TEST(FirefoxProfiles, NoOrBrokenProfilesIni) {
    TempDir dir;
    EXPECT_THAT(firefoxProfilesIn(dir / "none"), IsEmpty());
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
    dir.write("chromium/Local State",
              R"({"profile": {"info_cache": {"Default": {"name": "Person 1"},
                                             "Profile 1": {"name": "Work"}}}})");
    const auto profiles = chromiumProfilesIn(root);
    EXPECT_THAT(names(profiles), ElementsAre("Person 1", "Work", "Profile 2"));
    ASSERT_EQ(profiles.size(), 3u);
    EXPECT_EQ(profiles[1].bookmarks, root / "Profile 1" / "Bookmarks");

    // Without a readable Local State the directories name themselves.
    dir.write("chromium/Local State", "{ not json");
    EXPECT_THAT(names(chromiumProfilesIn(root)), ElementsAre("Default", "Profile 1", "Profile 2"));
}

TEST(BrowserProfiles, EachBrowserIsFoundInItsPlaces) {
    struct Case {
        const char* browser;
        const char* file; // below the home directory; "config/" is the configuration home
    };
    const Case cases[] = {
        {"Firefox", ".mozilla/firefox/x.default/places.sqlite"},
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
            dir.write((file.parent_path().parent_path() / "profiles.ini")
                          .lexically_relative(dir.path())
                          .string(),
                      "[Profile0]\nName=default\nIsRelative=1\nPath=x.default\n");
        }
        const BrowserHome home{dir.path(), dir / "config"};
        const auto found = findBrowserProfiles(kindOf(c.browser), home);
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0].bookmarks, file);
        // Another browser of the family looks elsewhere.
        const char* other = std::string_view(c.browser) == "Vivaldi" ? "Brave" : "Vivaldi";
        EXPECT_THAT(findBrowserProfiles(kindOf(other), home), IsEmpty());
    }
}

TEST(BrowserProfiles, NoHomeNoProfiles) {
    EXPECT_THAT(findBrowserProfiles(kindOf("Firefox"), BrowserHome{}), IsEmpty());
    EXPECT_THAT(findBrowserProfiles(kindOf("Chromium"), BrowserHome{}), IsEmpty());
}

} // namespace
