/*
 * Holds the table that ties a source's display name to its default file, its reader functions and,
 * for present-day browsers, the directories where profiles are looked for. The small functions at
 * the top build those directory lists, and importSources() puts them into one static table shared
 * by all callers. readImportSource() then hides the difference between readers that explain a
 * failure and those that only return false.
 */
#include "import/importsources.h"

#include "import/bookmarkreaders.h"

namespace {

using L = BrowserLocation;

// The native package's directories first, then the snap's and the flatpak's. A native Firefox
// keeps using ~/.mozilla where it exists and starts new users in the XDG configuration
// directory (Debian's firefox-esr among them).
BrowserKind firefox() {
    // Each path is relative to the base named before it: the home directory or the configuration
    // directory.
    return {BrowserFamily::Firefox,
            {{L::Home, ".mozilla/firefox"},
             {L::Config, "mozilla/firefox"},
             {L::Home, "snap/firefox/common/.mozilla/firefox"},
             {L::Home, ".var/app/org.mozilla.firefox/.mozilla/firefox"}}};
}

// A flatpak has its own configuration directory below ~/.var/app, so its path ends as the native
// one does, in "chromium". The snap's path goes through "common", which snapd keeps across
// revisions.
BrowserKind chromium() {
    return {BrowserFamily::Chromium,
            {{L::Config, "chromium"},
             {L::Home, "snap/chromium/common/chromium"},
             {L::Home, ".var/app/org.chromium.Chromium/config/chromium"}}};
}

// The beta and unstable channels keep separate directories but share this one row; they are not
// sources of their own. Edge and Vivaldi are handled alike.
BrowserKind googleChrome() {
    return {BrowserFamily::Chromium,
            {{L::Config, "google-chrome"},
             {L::Config, "google-chrome-beta"},
             {L::Config, "google-chrome-unstable"},
             {L::Home, ".var/app/com.google.Chrome/config/google-chrome"}}};
}

// In a snap, "current" is the link to the active revision, so the path holds after an update.
BrowserKind brave() {
    return {BrowserFamily::Chromium,
            {{L::Config, "BraveSoftware/Brave-Browser"},
             {L::Home, "snap/brave/current/.config/BraveSoftware/Brave-Browser"},
             {L::Home, ".var/app/com.brave.Browser/config/BraveSoftware/Brave-Browser"}}};
}

BrowserKind microsoftEdge() {
    return {BrowserFamily::Chromium,
            {{L::Config, "microsoft-edge"},
             {L::Config, "microsoft-edge-beta"},
             {L::Config, "microsoft-edge-dev"},
             {L::Home, ".var/app/com.microsoft.Edge/config/microsoft-edge"}}};
}

BrowserKind vivaldi() {
    return {BrowserFamily::Chromium,
            {{L::Config, "vivaldi"},
             {L::Config, "vivaldi-snapshot"},
             {L::Home, ".var/app/com.vivaldi.Vivaldi/config/vivaldi"}}};
}

} // namespace

// Returned by reference and not const: a caller may change defaultFile, and later callers see the
// change.
std::array<BookmarkFormat, kImportSourceCount>& importSources() {
    // The row constants in the header count from 0 in this order: "Internet Explorer" is 4, "Other
    // HTML" 13, "Firefox" 14. A row inserted or moved needs those constants changed too. One row
    // too many doesn't compile, but one too few does, and leaves a last row with an empty name and
    // a null reader.
    static std::array<BookmarkFormat, kImportSourceCount> table{{
        {"Hosts file", "hosts", readOtherHostsFile, nullptr, std::nullopt},
        {"Connexion Collection 1.x", "connex.htm", readConnexionHtml, nullptr, std::nullopt},
        {"FTP Browser", "ftpbaddr.ini", readFtpBrowserProfile, nullptr, std::nullopt},
        {"IBM WebExplorer", "explore.ini", readWebExplorerIni, nullptr, std::nullopt},
        {"Internet Explorer", "", readFavorites, nullptr, std::nullopt},
        {"Lookout/NetLookout", "lookout.dat", readLookout, nullptr, std::nullopt},
        {"Netscape Navigator 2.x - 4.x", "bookmark.htm", readAnchorHtml, nullptr, std::nullopt},
        {"Opera Web Browser 2.x", "opera.adr", readOperaV2, nullptr, std::nullopt},
        {"Opera Web Browser 3.x", "opera3.adr", readOperaV3, nullptr, std::nullopt},
        {"Powermarks 2.x", "pm20.htm", readAnchorHtml, nullptr, std::nullopt},
        {"VxFTP", "vxftp.ini", readVxFtpProfile, nullptr, std::nullopt},
        {"Web Navigator 1.x", "quiklist.txt", readQuickListV1, nullptr, std::nullopt},
        {"Web Navigator 2.x", "quiklist.dat", readQuickListV2, nullptr, std::nullopt},
        {"Other HTML", "*.html", readAnchorHtml, nullptr, std::nullopt},
        {"Firefox", "places.sqlite", readFirefoxBookmarks, readFirefoxPlaces, firefox()},
        {"Chromium", "Bookmarks", readChromiumBookmarkFile, readChromiumBookmarks, chromium()},
        {"Google Chrome", "Bookmarks", readChromiumBookmarkFile, readChromiumBookmarks,
         googleChrome()},
        {"Brave", "Bookmarks", readChromiumBookmarkFile, readChromiumBookmarks, brave()},
        {"Microsoft Edge", "Bookmarks", readChromiumBookmarkFile, readChromiumBookmarks,
         microsoftEdge()},
        {"Vivaldi", "Bookmarks", readChromiumBookmarkFile, readChromiumBookmarks, vivaldi()},
    }};
    return table;
}

// The explaining reader goes first where a row has one, since it can say what went wrong.
// Otherwise a plain false becomes a failure without text. Either way the records are appended to
// `list`, behind what it already holds.
Result readImportSource(const BookmarkFormat& source, const std::filesystem::path& path,
                        std::vector<ImportedSite>& list) {
    if (source.explainingReader)
        return source.explainingReader(path, list);
    return source.reader(path, list) ? Result::success() : Result::failure({});
}
