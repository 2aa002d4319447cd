#pragma once

#include <filesystem>
#include <string>
#include <vector>

// One bookmark found by a reader. Only the HOSTS-format reader fills more than the host name.
struct ImportedSite {
    std::string hostName;
    std::string address;
    std::string comments;
    std::vector<std::string> aliases;

    bool operator==(const ImportedSite&) const = default;
};

// Every reader has this shape: the path of a file (a directory for the Favorites reader) and
// the list to append to. It appends its records at the end, in the order found, and never
// touches the records already there; false (and nothing appended) when the source can't be
// read at all.
using BookmarkReader = bool (*)(const std::filesystem::path& path, std::vector<ImportedSite>& list);
