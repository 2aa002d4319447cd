#include "hosts/duplicatenames.h"
#include "hosts/hostentry.h"

#include <gtest/gtest.h>

namespace {

TEST(DuplicateNames, KeysFoldOnlyAsciiLetters) {
    using K = DuplicateNames;
    EXPECT_EQ(K::keyOf("Alpha.TEST"), K::keyOf("alpha.test"));
    EXPECT_NE(K::keyOf("alpha.test"), K::keyOf("alpha.test."));
    EXPECT_NE(K::keyOf("\xc3\x84.test"), K::keyOf("\xc3\xa4.test")); // only ASCII folds
    EXPECT_EQ(K::keyOf(""), K::none);
}

// Lines of one address family share a key; an IPv4 and an IPv6 line for a name do not (a stock
// Debian file has "127.0.0.1 localhost" and "::1 localhost").
TEST(DuplicateNames, EachAddressFamilyHasKeysOfItsOwn) {
    struct Case {
        const char *name1, *address1, *name2, *address2;
        bool sameKey;
    };
    for (const Case& c : {
             Case{"localhost", "127.0.0.1", "localhost", "::1", false},
             Case{"a.test", "192.0.2.1", "A.TEST", "198.51.100.2", true},
             Case{"a.test", "::1", "A.test", "0:0:0:0:0:0:0:1", true},
             Case{"a.test", "fe80::1%eth0", "a.test", "2001:db8::1", true},
             Case{"a.test", "fe80::1%eth0", "a.test", "192.0.2.1", false},
             Case{"a.test", "::1", "b.test", "::1", false},
         }) {
        const HostEntry first(c.name1, c.address1, "", std::vector<std::string>{});
        const HostEntry second(c.name2, c.address2, "", std::vector<std::string>{});
        EXPECT_EQ(DuplicateNames::keyOf(first) == DuplicateNames::keyOf(second), c.sameKey)
            << c.address1 << " " << c.address2;
        EXPECT_NE(DuplicateNames::keyOf(second), DuplicateNames::none);
    }
}

TEST(DuplicateNames, EntriesSwitchedOffOrRemovedAreNotCounted) {
    HostEntry entry("a.test", "192.0.2.1", "", std::vector<std::string>{});
    EXPECT_EQ(DuplicateNames::keyOf(entry), DuplicateNames::keyOf("A.test"));
    entry.setDisabled(true);
    EXPECT_EQ(DuplicateNames::keyOf(entry), DuplicateNames::none);
    entry.setDisabled(false);
    entry.setRemoved(true);
    EXPECT_EQ(DuplicateNames::keyOf(entry), DuplicateNames::none);
}

// Each step: add or remove one entry under a name, whether that turned the name into a
// duplicate or back, and how many names are duplicates afterwards.
TEST(DuplicateNames, TellsWhenANameBecomesOrStopsBeingADuplicate) {
    struct Step {
        bool add;
        const char* name;
        bool flipped;
        bool duplicated;
        std::size_t names;
    };
    const Step steps[] = {
        {true, "a.test", false, false, 0},  {true, "A.TEST", true, true, 1},
        {true, "a.test", false, true, 1},   {true, "b.test", false, false, 1},
        {false, "a.test", false, true, 1},  {false, "a.Test", true, false, 0},
        {false, "a.test", false, false, 0}, {false, "a.test", false, false, 0}, // not there
        {true, "", false, false, 0},        {true, "", false, false, 0},
    };
    DuplicateNames names;
    for (const Step& s : steps) {
        SCOPED_TRACE(std::string(s.add ? "add " : "remove ") + s.name);
        const auto key = DuplicateNames::keyOf(s.name);
        EXPECT_EQ(s.add ? names.add(key) : names.remove(key), s.flipped);
        EXPECT_EQ(names.duplicated(key), s.duplicated);
        EXPECT_EQ(names.duplicatedNames(), s.names);
    }
    names.clear();
    EXPECT_FALSE(names.duplicated(DuplicateNames::keyOf("b.test")));
}

} // namespace
