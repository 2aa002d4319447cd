#pragma once

#include "hosts/filewrite.h"
#include "hosts/lists.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// hostkite.dat: the mirror paths, then the ignore patterns, one per line. A line that begins
// with a digit or "*" is a pattern, any other a path. The file is read in pieces of 1022
// characters; a line longer than that is no record at all, and nothing that long (or holding
// a line break) is written. A path is a mirror only when it is absolute, UTF-8 text and holds
// no control character: a relative one would be written wherever the program happens to run,
// and anything else is garbage (a file of random bytes would name files all over the disk).

// What reading hostkite.dat found worth telling.
struct DataFileRead {
    // A failure when the file was not used (and must not be written), saying why: see
    // OwnFilePlace (Refused); or it is no text (a NUL byte, no UTF-8: BadInput).
    Result use;
    // The lines (counted from 1) that are neither a mirror nor a pattern and were passed over.
    std::vector<std::size_t> passedOver;
};

DataFileRead readDataFile(const std::filesystem::path& path, MirrorList& mirrors,
                          IgnoreList& ignores);
// Returns the lines that were passed over, as DataFileRead::passedOver.
std::vector<std::size_t> parseDataFile(std::string_view text, MirrorList& mirrors,
                                       IgnoreList& ignores);
Result writeDataFile(const std::filesystem::path& path, const MirrorList& mirrors,
                     const IgnoreList& ignores);

// Whether `text` may be in a data file at all: UTF-8 without a NUL byte.
bool isText(std::string_view text);
// Whether `path` may be a mirror: absolute, UTF-8, without control characters.
bool isMirrorPath(std::string_view path);

// "lines 2, 5-7 of FILE are no mirror or pattern and were passed over", the numbers as ranges,
// a long list cut short with how many more there were.
std::string describePassedOver(const std::filesystem::path& file,
                               const std::vector<std::size_t>& lines);
