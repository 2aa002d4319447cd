// What putting one text of the HOSTS file in place of another changes, line by line (shown
// before a backup is put back), and a table that holds either text in turn (the undo of that).
#include "hosts/hostsfile.h"
#include "hosts/hosttable.h"
#include "hosts/linechanges.h"

#include <gtest/gtest.h>

namespace {

struct LinesCase {
    const char* name;
    std::string from, to;
    std::vector<std::string_view> removed, added;
    bool rearranged;
};

class ChangedLines : public testing::TestWithParam<LinesCase> {};

TEST_P(ChangedLines, AreTheLinesThatGoAndCome) {
    const LinesCase& c = GetParam();
    const LineChanges changes = changedLines(c.from, c.to);
    EXPECT_EQ(changes.removed, c.removed);
    EXPECT_EQ(changes.added, c.added);
    EXPECT_EQ(changes.rearranged, c.rearranged);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ChangedLines,
    testing::Values(LinesCase{"Same", "a\nb\n", "a\nb\n", {}, {}, false},
                    LinesCase{"OneChanged", "a\nb\nc\n", "a\nB\nc\n", {"b"}, {"B"}, false},
                    LinesCase{"Added", "a\n", "a\nb\nc\n", {}, {"b", "c"}, false},
                    LinesCase{"Removed", "a\nb\nc\n", "c\n", {"a", "b"}, {}, false},
                    // A line twice in one and once in the other: once is a change.
                    LinesCase{"Repeated", "x\nx\ny\n", "x\ny\n", {"x"}, {}, false},
                    LinesCase{"CrLfShownWithout", "a\r\nb\r\n", "a\r\nc\r\n", {"b"}, {"c"}, false},
                    LinesCase{"Reordered", "a\nb\n", "b\na\n", {}, {}, true},
                    LinesCase{"LastLineEnd", "a\nb", "a\nb\n", {}, {}, true},
                    LinesCase{"FromNothing", "", "a\n", {}, {"a"}, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A table holds one file's entries, then another's, then the first's again: the same entries,
// as they were, so that the steps of an undo history still find theirs.
TEST(TableContent, ComesBackWithTheSameEntries) {
    HostTable table;
    const std::string first = "# one\n192.0.2.1 a\n#192.0.2.2 b\n# end\n";
    const std::string second = "\xef\xbb\xbf 192.0.2.9 z\r\n198.51.100.1 y\r\n";
    HostsFile::parseInto(table, first, nullptr);
    table.at(0)->setHostName("changed");
    const HostTable::Content one = table.content();
    const std::string oneText = HostsFile::formatTable(table);

    table.setContent({});
    EXPECT_EQ(table.size(), 0u);
    HostsFile::parseInto(table, second, nullptr);
    const HostTable::Content two = table.content();
    EXPECT_EQ(HostsFile::formatTable(table), second);

    table.setContent(one);
    EXPECT_EQ(table.content().entries, one.entries);
    EXPECT_EQ(HostsFile::formatTable(table), oneText);
    EXPECT_EQ(table.at(0)->hostName(), "changed");
    EXPECT_FALSE(table.at(0)->removed());
    table.setContent(two);
    EXPECT_EQ(table.content().entries, two.entries);
    EXPECT_EQ(HostsFile::formatTable(table), second);
}

} // namespace
