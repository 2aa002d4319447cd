#pragma once

#include <filesystem>
#include <string>
#include <vector>

// Where a user's browsers keep their profiles.
struct BrowserHome {
    std::filesystem::path home;       // $HOME
    std::filesystem::path configHome; // $XDG_CONFIG_HOME, else ~/.config
};

// One profile of a browser, with the file that holds its bookmarks.
struct BrowserProfile {
    std::string name; // the browser's own name for it ("default-release", "Person 1")
    std::filesystem::path bookmarks; // places.sqlite or Bookmarks
    // The profile the browser starts with when it is not asked for another: Firefox's
    // installation default (else the one marked Default=1), Chromium's "Default" directory.
    bool isDefault = false;

    bool operator==(const BrowserProfile&) const = default;
};

// The two ways browsers keep bookmarks today: Firefox's SQLite database and the JSON file of
// Chromium and the browsers built on it.
enum class BrowserFamily { Firefox, Chromium };

// A directory of profiles, below the home or the configuration directory.
struct BrowserLocation {
    enum Base { Home, Config } base;
    const char* relative;
};

struct BrowserKind {
    BrowserFamily family;
    // The native package's place first, then those of the sandboxed packages (snap, flatpak).
    std::vector<BrowserLocation> locations;
};

// Every profile of `kind` found under `home`, location by location, except that the first
// default profile found anywhere comes first: a location that holds only a stray profile does
// not push the one the browser starts with down. Nothing when `home` is empty.
std::vector<BrowserProfile> findBrowserProfiles(const BrowserKind& kind, const BrowserHome& home);

// Firefox: the profiles that `root`/profiles.ini lists and whose places.sqlite exists, the one
// an installation starts with first (else the one marked Default=1).
std::vector<BrowserProfile> firefoxProfilesIn(const std::filesystem::path& root);
// Chromium and its kin: each directory of `root` with a Bookmarks file, "Default" first, named
// as the browser's "Local State" names it.
std::vector<BrowserProfile> chromiumProfilesIn(const std::filesystem::path& root);
