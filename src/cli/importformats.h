#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct BookmarkFormat;

// An import source as the command line names it: one short lower-case word per row of the
// import-source table, in the table's order.
struct ImportFormatName {
    std::string shortName;
    std::size_t source; // the row of importSources()
};

std::vector<ImportFormatName> importFormatNames();

// The source called `shortName`, or nothing.
const BookmarkFormat* importFormatNamed(const std::string& shortName);
