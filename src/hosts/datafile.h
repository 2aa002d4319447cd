#pragma once

#include "hosts/filewrite.h"
#include "hosts/lists.h"

#include <filesystem>
#include <string_view>

// hostkite.dat: the mirror paths, then the ignore patterns, one per line. A line that begins
// with a digit or "*" is a pattern, any other a path. The file is read in pieces of 1022
// characters; a line longer than that is no record at all, and nothing that long (or holding
// a line break) is written.
void readDataFile(const std::filesystem::path& path, MirrorList& mirrors, IgnoreList& ignores);
void parseDataFile(std::string_view text, MirrorList& mirrors, IgnoreList& ignores);
FileResult writeDataFile(const std::filesystem::path& path, const MirrorList& mirrors,
                         const IgnoreList& ignores);
