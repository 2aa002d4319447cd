// What the system's resolver reads from a HOSTS line, line by line: the table has a row for every
// line that names something, in the state the machine gives it, and the reason for a line it
// does not read. The DNS sandbox compares the same with the resolver itself
// (tests/hosts/sandbox/resolver-compare.sh).
#include "hosts/address.h"
#include "hosts/hostsfile.h"
#include "hosts/hosttable.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <random>
#include <string>

namespace {

using namespace std::string_literals;

struct ReadCase {
    const char* name;
    std::string text;    // the file
    HostState state;     // of its one row
    const char* address; // as the row shows it
    const char* hostName;
    const char* aliasesText = "";
    const char* why = ""; // part of the reason a line is not read
};

void PrintTo(const ReadCase& c, std::ostream* os) {
    *os << c.name;
}

class ResolverLine : public testing::TestWithParam<ReadCase> {};

TEST_P(ResolverLine, IsARowInTheStateTheMachineGivesIt) {
    const ReadCase& c = GetParam();
    HostTable table;
    const auto read = HostsFile::parseInto(table, c.text, nullptr);
    ASSERT_EQ(read.size(), 1u);
    const HostEntry& row = *read[0];
    EXPECT_EQ(row.state(), c.state);
    EXPECT_EQ(row.statusText(), c.state == HostState::NotRead ? StatusText::notRead : "");
    const auto texts = row.texts();
    EXPECT_EQ(texts.address, c.address);
    EXPECT_EQ(texts.hostName, c.hostName);
    EXPECT_EQ(texts.aliasesText, c.aliasesText);
    const std::string why = whyResolverRefuses(texts.address);
    if (c.state == HostState::NotRead)
        EXPECT_NE(why.find(c.why), std::string::npos) << why;
    else
        EXPECT_EQ(why, "");
    // A line is written back as it was read, every byte of it.
    EXPECT_EQ(HostsFile::formatTable(table), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ResolverLine,
    testing::Values(
        ReadCase{"Indented", "  10.1.2.3 nas.test\n", HostState::Ok, "10.1.2.3", "nas.test"},
        ReadCase{"TabsAndFormFeeds", "\t\f10.1.2.3\vnas.test\fa\tb\n", HostState::Ok, "10.1.2.3",
                 "nas.test", "a b "},
        ReadCase{"CarriageReturnInside", "10.1.2.3 nas.test\ra\r\n", HostState::Ok, "10.1.2.3",
                 "nas.test", "a "},
        ReadCase{"NulEndsTheLine", "10.1.2.3 nas.test a\0b c\n"s, HostState::Ok, "10.1.2.3",
                 "nas.test", "a "},
        ReadCase{"InvalidUtf8", "10.1.2.3 na\xffs.test \xe9t\xe9\n", HostState::Ok, "10.1.2.3",
                 "na\xffs.test", "\xe9t\xe9 "},
        ReadCase{"MappedIPv4", "::ffff:192.0.2.1 mapped.test\n", HostState::Ok, "::ffff:192.0.2.1",
                 "mapped.test"},
        // The resolver moves an indented line over its blanks without the end of the string:
        // without a line feed after it, the line's last bytes are read twice.
        ReadCase{"IndentedLastLineWithoutLineFeed", "  10.1.2.3 nas.test", HostState::Ok,
                 "10.1.2.3", "nas.testst"},
        ReadCase{"IndentedLineWithANul", " 10.1.2.3 nas.test\0x\n"s, HostState::Ok, "10.1.2.3",
                 "nas.testt"},
        // First fields it refuses.
        ReadCase{"ShortForm", "127.1 a.test\n", HostState::NotRead, "127.1", "a.test", "",
                 "write it as 127.0.0.1"},
        ReadCase{"Hexadecimal", "0x7f.1 a.test\n", HostState::NotRead, "0x7f.1", "a.test", "",
                 "write it as 127.0.0.1"},
        ReadCase{"OneNumber", "2130706433 a.test\n", HostState::NotRead, "2130706433", "a.test", "",
                 "write it as 127.0.0.1"},
        ReadCase{"PartAbove255", "300.1.1.1 a.test\n", HostState::NotRead, "300.1.1.1", "a.test",
                 "", "0 to 255"},
        ReadCase{"ThreeParts", "1.2.3 a.test\n", HostState::NotRead, "1.2.3", "a.test", "",
                 "write it as 1.2.0.3"},
        ReadCase{"LeadingZero", "192.0.2.010 a.test\n", HostState::NotRead, "192.0.2.010", "a.test",
                 "", "leading zero"},
        ReadCase{"ZoneIndex", "fe80::1%eth0 a.test\n", HostState::NotRead, "fe80::1%eth0", "a.test",
                 "", "zone index (%eth0)"},
        ReadCase{"BlockListsLoopbackZone", "fe80::1%lo0 localhost\n", HostState::NotRead,
                 "fe80::1%lo0", "localhost", "", "zone index (%lo0)"},
        ReadCase{"Brackets", "[::1] a.test\n", HostState::NotRead, "[::1]", "a.test", "",
                 "brackets"},
        ReadCase{"ByteOrderMark",
                 "\xEF\xBB\xBF"
                 "127.0.0.1 localhost\n",
                 HostState::NotRead,
                 "\xEF\xBB\xBF"
                 "127.0.0.1",
                 "localhost", "", "byte-order mark"},
        ReadCase{"AName", "gateway a.test b.test\n", HostState::NotRead, "gateway", "a.test",
                 "b.test ", "host name stands where the address belongs"}),
    [](const auto& info) { return std::string(info.param.name); });

// A block list's line of 70,000 bytes with 3,950 names is one row, its names the aliases, and
// the line is written back as it was.
TEST(ResolverLines, HaveNoLengthLimit) {
    std::string line = "0.0.0.0";
    for (int i = 0; i < 3950; ++i)
        line += " n" + std::to_string(10000 + i) + ".block.test";
    ASSERT_GT(line.size(), 70'000u);
    const std::string text = "# list\n" + line + "\n127.0.0.1 localhost\n";
    HostTable table;
    const auto read = HostsFile::parseInto(table, text, nullptr);
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0]->hostName(), "n10000.block.test");
    const auto aliases = read[0]->aliases();
    ASSERT_EQ(aliases.size(), 3949u);
    EXPECT_EQ(aliases.back(), "n13949.block.test");
    EXPECT_TRUE(entryHasName(*read[0], "N13000.block.test"));
    EXPECT_EQ(HostsFile::formatTable(table), text);
}

// Lines that name nothing stay lines of the file: comments, a comment sign after blanks, an
// address without a name, a line that a NUL byte empties.
TEST(ResolverLines, ThatNameNothingAreNoRows) {
    const std::string text = "# comment\n   # indented comment\n\t\n192.0.2.1\n192.0.2.2 \v\f\r\n"
                             "\0 192.0.2.3 a.test\n192.0.2.4\0 b.test\n"s
                             "#      102.54.94.97     rhino.test          # source server\n";
    HostTable table;
    EXPECT_TRUE(HostsFile::parseInto(table, text, nullptr).empty());
    EXPECT_EQ(HostsFile::formatTable(table), text);
}

// A row the resolver does not read becomes an entry when its address is made one it reads, and
// is then written in the plain form; set back, it is the line as it was.
TEST(ResolverLines, ALineNotReadTakesAnAddressTheResolverReads) {
    HostTable table;
    HostEntry& row = *HostsFile::parseInto(table, "127.1 short.test # loop\n", nullptr).at(0);
    ASSERT_EQ(row.state(), HostState::NotRead);
    row.setAddress("127.0.0.1");
    EXPECT_EQ(HostsFile::formatTable(table), "127.0.0.1\tshort.test # loop\n");
    row.setAddress("127.1");
    EXPECT_EQ(HostsFile::formatTable(table), "127.1 short.test # loop\n");
}

TEST(ResolverAddress, IsWhatInetPtonReads) {
    for (const char* yes : {"0.0.0.0", "255.255.255.255", "192.0.2.1", "::1", "fe80::1",
                            "::ffff:192.0.2.1", "2001:db8::"})
        EXPECT_TRUE(resolverReads(yes)) << yes;
    for (const char* no : {"", "127.1", "0x7f.0.0.1", "2130706433", "1.2.3", "300.1.1.1",
                           "01.2.3.4", "1.2.3.4.", " 1.2.3.4", "fe80::1%eth0", "[::1]", "host.test",
                           "\xEF\xBB\xBF"
                           "1.2.3.4"})
        EXPECT_FALSE(resolverReads(no)) << no;
    EXPECT_TRUE(addressIsAName("gateway"));
    EXPECT_FALSE(addressIsAName("127.1"));
    EXPECT_FALSE(addressIsAName("fe80::1%eth0"));
    EXPECT_FALSE(addressIsAName("192.0.2.1"));
    // Two spellings of one IPv6 address are one address; the classic short forms are not.
    EXPECT_TRUE(sameAddress("2001:db8::1", "2001:0db8:0:0::1"));
    EXPECT_FALSE(sameAddress("127.1", "127.0.0.1"));
}

// The reading of an address is inet_pton's, also on texts nobody would write.
TEST(ResolverAddress, AgreesWithInetPtonOnRandomTexts) {
    std::mt19937 random(22);
    const std::string alphabet = "0123456789.:abf%";
    int differing = 0;
    for (int i = 0; i < 200'000; ++i) {
        std::string text(random() % 18, ' ');
        for (char& c : text)
            c = alphabet[random() % (i % 2 ? 11 : alphabet.size())];
        unsigned char out[16];
        const bool system = ::inet_pton(AF_INET, text.c_str(), out) == 1 ||
                            ::inet_pton(AF_INET6, text.c_str(), out) == 1;
        if (resolverReads(text) != system && ++differing < 5)
            ADD_FAILURE() << '"' << text << '"';
    }
    EXPECT_EQ(differing, 0);
}

} // namespace
