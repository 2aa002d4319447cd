#pragma once

#include "import/importedsite.h"

#include <array>
#include <cstddef>
#include <string>

// One row of the import-source table.
struct BookmarkFormat {
    std::string displayName;
    // The file first offered for this source (for the Favorites row, the directory); replaced
    // when the user browses to another one, for the rest of the run.
    std::string defaultFile;
    BookmarkReader reader;
};

inline constexpr std::size_t kImportSourceCount = 14;
// The row of the Favorites directory, which is browsed for by a path prompt.
inline constexpr std::size_t kFavoritesSource = 4;

// The import-source table, built on first use and kept until the program ends; its order is
// the order of the import dialog's drop-down list. Used on the user-interface thread only.
std::array<BookmarkFormat, kImportSourceCount>& importSources();
