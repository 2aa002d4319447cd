#pragma once

#include "import/importedsite.h"

#include <filesystem>
#include <string_view>
#include <vector>

// The readers of the import sources, all of the BookmarkReader shape.

// A HOSTS-format file, each line taken apart by the HOSTS line rule.
bool readOtherHostsFile(const std::filesystem::path& path, std::vector<ImportedSite>& list);

// HTML bookmark files: anchors whose tag starts with `<a href="`.
bool readAnchorHtml(const std::filesystem::path& path, std::vector<ImportedSite>& list);
// Connexion Collection files: the second space-separated word of an anchor tag.
bool readConnexionHtml(const std::filesystem::path& path, std::vector<ImportedSite>& list);

// A Favorites directory tree of "*.URL" shortcut files. Always succeeds.
bool readFavorites(const std::filesystem::path& path, std::vector<ImportedSite>& list);
// One shortcut file; false when it can't be opened.
bool readUrlShortcut(const std::filesystem::path& path, std::vector<ImportedSite>& list);

// Line-oriented text formats.
bool readWebExplorerIni(const std::filesystem::path& path, std::vector<ImportedSite>& list);
bool readQuickListV1(const std::filesystem::path& path, std::vector<ImportedSite>& list);
bool readQuickListV2(const std::filesystem::path& path, std::vector<ImportedSite>& list);
bool readOperaV2(const std::filesystem::path& path, std::vector<ImportedSite>& list);
bool readOperaV3(const std::filesystem::path& path, std::vector<ImportedSite>& list);
bool readLookout(const std::filesystem::path& path, std::vector<ImportedSite>& list);

// Profile files (binary OS/2 profile or plain-text INI).
bool readFtpBrowserProfile(const std::filesystem::path& path, std::vector<ImportedSite>& list);
bool readVxFtpProfile(const std::filesystem::path& path, std::vector<ImportedSite>& list);

// Appends a record for `url` when hostOfUrl recognises it; true when it did.
bool appendUrlSite(std::string_view url, std::vector<ImportedSite>& list);
