#pragma once

#include <string_view>
#include <vector>

// What replacing one text of a file by another changes, line by line, as a person checks it
// before saying yes: the lines that go and the lines that come. Lines that both texts have (as
// often in one as in the other) are neither, wherever they stand.
struct LineChanges {
    // Without their line ends; views into the texts compared, in their order there.
    std::vector<std::string_view> removed;
    std::vector<std::string_view> added;
    // The texts differ, but in no line: the same lines in another order, or other line ends.
    bool rearranged = false;

    bool empty() const { return removed.empty() && added.empty(); }
};

LineChanges changedLines(std::string_view from, std::string_view to);
