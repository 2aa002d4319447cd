#pragma once

#include "hosts/result.h"
#include "import/importedsite.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// The readers of today's browsers. Unlike the older sources, whose readers only say whether
// the file could be opened, these say why a file was not read (the result's message, in a
// sentence): a browser's own file that can't be read is worth a message. Either way nothing is
// appended unless the whole file was read.
using ExplainingReader = Result (*)(const std::filesystem::path& path,
                                    std::vector<ImportedSite>& list);

// A Bookmarks file of some thousands of bookmarks takes a few megabytes; larger files are no
// browser's and would only fill memory with a parse tree.
inline constexpr std::uintmax_t kChromiumBookmarksLimit = 64 * 1024 * 1024;
// places.sqlite also keeps the history, and is copied before it is read.
inline constexpr std::uintmax_t kFirefoxPlacesLimit = 1024 * 1024 * 1024;

// Why a browser's file at `path` is not read at all (ok when it may be read): it must be a
// regular file of at most `limit` bytes. `what` names the kind of file in the message ("a
// bookmarks file").
Result refuseBrowserFile(const std::filesystem::path& path, std::uintmax_t limit, const char* what);

// Firefox: the bookmarks of a places.sqlite (moz_bookmarks joined to moz_places), read from a
// copy in a temporary directory (with its write-ahead log), since Firefox keeps the file
// locked while it runs; in the order of the browser's library. Tags and folders are no
// bookmarks. Needs a QCoreApplication (Qt loads
// the SQLite driver as a plugin).
Result readFirefoxPlaces(const std::filesystem::path& path, std::vector<ImportedSite>& list);
// Chromium and its kin: the URL bookmarks of a Bookmarks file, in the order the browser shows
// them (bookmark bar, other bookmarks, mobile bookmarks, then any other root).
Result readChromiumBookmarks(const std::filesystem::path& path, std::vector<ImportedSite>& list);
// The same from the file's text.
Result parseChromiumBookmarks(std::string_view json, std::vector<ImportedSite>& list);

// The same readers in the shape of the import-source table's readers.
bool readFirefoxBookmarks(const std::filesystem::path& path, std::vector<ImportedSite>& list);
bool readChromiumBookmarkFile(const std::filesystem::path& path, std::vector<ImportedSite>& list);
