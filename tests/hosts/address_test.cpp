/*
 * Pins down how address texts are read and written. A table of dotted texts goes through
 * parseDottedAddress, and each row gives either the number that must come out or no value when the
 * text must be refused. The other tests cover the check for IPv6 texts, the check that takes
 * either kind, and the way back from number to text. No state is shared between them.
 */
#include "hosts/address.h"

#include <gtest/gtest.h>

namespace {

struct DottedCase {
    const char* text;
    std::optional<std::uint32_t> expected;
};

class DottedAddress : public testing::TestWithParam<DottedCase> {};

TEST_P(DottedAddress, ParsesByTheClassicRules) {
    const auto& c = GetParam();
    EXPECT_EQ(parseDottedAddress(c.text), c.expected) << '"' << c.text << '"';
}

// In 10.1.513 the last part fills two bytes: 513 is 0x0201, which gives 0x0a010201. Its limit
// grows as parts are left out: 65535 after two parts, 16777215 after one. A leading 0 makes a part
// octal, so 010 is 8 and 08 is refused.
INSTANTIATE_TEST_SUITE_P(
    Table, DottedAddress,
    testing::Values(
        // Four decimal parts, the ordinary case.
        DottedCase{"10.1.2.3", 0x0a010203}, DottedCase{"0.0.0.0", 0},
        DottedCase{"192.0.2.255", 0xc00002ff},
        // The empty text is 0.0.0.0; all-ones is the old failure value.
        DottedCase{"", 0}, DottedCase{"255.255.255.255", std::nullopt},
        DottedCase{"0xffffffff", std::nullopt}, DottedCase{"4294967295", std::nullopt},
        // Fewer parts: the last one fills the remaining bytes.
        DottedCase{"127.1", 0x7f000001}, DottedCase{"10.1.513", 0x0a010201},
        DottedCase{"16909060", 0x01020304}, DottedCase{"1.16777215", 0x01ffffff},
        DottedCase{"1.16777216", std::nullopt}, DottedCase{"1.2.65536", std::nullopt},
        // Octal and hexadecimal parts.
        DottedCase{"010.0x10.0X1f.07", 0x08101f07}, DottedCase{"0", 0},
        DottedCase{"08.1.1.1", std::nullopt}, DottedCase{"0x.1.1.1", std::nullopt},
        DottedCase{"0x1g.1.1.1", std::nullopt},
        // Ranges and shape.
        DottedCase{"256.1.1.1", std::nullopt}, DottedCase{"1.2.3.256", std::nullopt},
        DottedCase{"1.2.3.4.5", std::nullopt}, DottedCase{"1..2.3", std::nullopt},
        DottedCase{"1.2.3.", std::nullopt}, DottedCase{".1.2.3", std::nullopt},
        DottedCase{"99999999999", std::nullopt}, DottedCase{"host.test", std::nullopt},
        DottedCase{"-1.2.3.4", std::nullopt}, DottedCase{" 1.2.3.4", std::nullopt},
        // A blank ends the address; what follows it is not looked at.
        DottedCase{"1.2.3.4 ", 0x01020304}, DottedCase{"1.2.3.4\tjunk", 0x01020304},
        DottedCase{"1.2.3.4x", std::nullopt}));

TEST(IPv6Address, RecognisesTheAddressesOfAStockHostsFile) {
    for (const char* ok :
         {"::1", "fe00::0", "ff02::1", "2001:db8::1", "fe80::1%eth0", "::ffff:192.0.2.1"})
        EXPECT_TRUE(isIPv6Address(ok)) << ok;
    // A second "::" and a "%" with no zone after it are both refused.
    for (const char* bad : {"", "1.2.3.4", "::1::2", "host.test", "fe80::1%", "2001:db8::g", ":"})
        EXPECT_FALSE(isIPv6Address(bad)) << bad;
}

TEST(IPv6Address, CountsAsAParsedAddress) {
    EXPECT_TRUE(addressParses("::1"));
    EXPECT_TRUE(addressParses("10.0.0.1"));
    EXPECT_FALSE(addressParses("localhost"));
}

TEST(DottedText, WritesFourDecimalParts) {
    EXPECT_EQ(dottedText(0xc0000201), "192.0.2.1");
    EXPECT_EQ(dottedText(0), "0.0.0.0");
}

} // namespace
