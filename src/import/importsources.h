#pragma once

#include "import/browserbookmarks.h"
#include "import/browserprofiles.h"
#include "import/importedsite.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string>

// One row of the import-source table.
struct BookmarkFormat {
    std::string displayName;
    // The file first offered for this source (for the Favorites row, the directory); replaced
    // when the user browses to another one, for the rest of the run.
    std::string defaultFile;
    BookmarkReader reader;
    // Today's browsers: the same reader, saying why a file was not read, and where the
    // browser keeps its profiles.
    ExplainingReader explainingReader = nullptr;
    std::optional<BrowserKind> browser;
};

inline constexpr std::size_t kImportSourceCount = 20;
// Another HOSTS file and any HTML page: the two sources of today besides the browsers.
inline constexpr std::size_t kHostsFileSource = 0;
inline constexpr std::size_t kOtherHtmlSource = 13;
// The row of the Favorites directory, which is browsed for by a path prompt.
inline constexpr std::size_t kFavoritesSource = 4;
// The rows of today's browsers follow the fourteen older sources.
inline constexpr std::size_t kFirstBrowserSource = 14;
inline constexpr std::size_t kFirefoxSource = 14;
inline constexpr std::size_t kChromiumSource = 15;

// The import-source table, built on first use and kept until the program ends; its order is
// the order of `hostkite import --help` (the import dialog groups the rows its own way). Used on
// the user-interface thread only.
std::array<BookmarkFormat, kImportSourceCount>& importSources();

// Reads `path` with the source's reader. The older sources' readers say only whether the file
// could be opened: their failure comes with no message.
Result readImportSource(const BookmarkFormat& source, const std::filesystem::path& path,
                        std::vector<ImportedSite>& list);
