/*
 * Checks how splitFields cuts a text into fields: a table runs each text with the space as
 * separator, with or without collapsing repeated separators, and one further test uses a comma.
 */
#include "hosts/splitfields.h"

#include <gtest/gtest.h>

namespace {

using Field = std::optional<std::string_view>;
constexpr Field absent = std::nullopt;

struct SplitCase {
    std::string_view text;
    bool collapse;
    // An empty field at a separator or at the end is nullopt, but one ended by a line feed is an
    // empty string: "a b " ends in absent, "a b \n" ends in "".
    std::vector<Field> fields;
};

class SplitFields : public testing::TestWithParam<SplitCase> {};

TEST_P(SplitFields, CutsAtTheSeparator) {
    const auto& c = GetParam();
    const FieldList list = splitFields(c.text, ' ', c.collapse);
    EXPECT_EQ(list.fields, c.fields) << '"' << c.text << "\" collapse=" << c.collapse;
    // Absent fields count too: an empty text has one absent field, so its count is 1.
    EXPECT_EQ(list.count(), c.fields.size());
}

INSTANTIATE_TEST_SUITE_P(
    Table, SplitFields,
    testing::Values(
        SplitCase{"a b c", false, {"a", "b", "c"}}, SplitCase{"a b c", true, {"a", "b", "c"}},
        SplitCase{"a  b", false, {"a", absent, "b"}}, SplitCase{"a  b", true, {"a", "b"}},
        SplitCase{" a", true, {absent, "a"}}, SplitCase{" a", false, {absent, "a"}},
        SplitCase{"   a", true, {absent, "a"}}, SplitCase{"a b ", false, {"a", "b", absent}},
        SplitCase{"a b ", true, {"a", "b", absent}}, SplitCase{"a b \n", false, {"a", "b", ""}},
        SplitCase{"a b \n", true, {"a", "b", ""}}, SplitCase{"a  b  c", true, {"a", "b", "c"}},
        SplitCase{"", false, {absent}}, SplitCase{"", true, {absent}},
        // Only the last field is cut at a line feed.
        SplitCase{"a\nx b\ny", false, {"a\nx", "b"}}, SplitCase{"\n", false, {""}},
        // Tabs are no separators.
        SplitCase{"a\tb c", true, {"a\tb", "c"}}));

TEST(SplitFields, UsesTheGivenSeparator) {
    const FieldList list = splitFields("x,,y", ',', false);
    EXPECT_EQ(list.fields, (std::vector<Field>{"x", absent, "y"}));
}

} // namespace
