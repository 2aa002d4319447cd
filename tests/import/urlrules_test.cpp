#include "import/urlrules.h"

#include <gtest/gtest.h>

namespace {

struct UrlCase {
    const char* url;
    std::optional<std::string> host; // nothing: not recognised
};

void PrintTo(const UrlCase& c, std::ostream* os) {
    *os << '\'' << c.url << '\'';
}

class HostOfUrlTest : public testing::TestWithParam<UrlCase> {};

TEST_P(HostOfUrlTest, GivesTheHostOfItsSchemeRule) {
    EXPECT_EQ(hostOfUrl(GetParam().url), GetParam().host);
}

INSTANTIATE_TEST_SUITE_P(
    Table, HostOfUrlTest,
    testing::Values(
        UrlCase{"http://host1/dir/page.html", "host1"}, UrlCase{"http://host1", "host1"},
        UrlCase{"http://host1/", "host1"}, UrlCase{"http://host1:81/x", "host1"},
        UrlCase{"http://host1:81", "host1"},
        // Prefix removed in any case; the host keeps its letters and a trailing dot.
        UrlCase{"HTTP://HOST1/", "HOST1"}, UrlCase{"hTtP://Host1.Test./x", "Host1.Test."},
        // The colon is looked for in the whole rest, path included.
        UrlCase{"http://host1/a:b", "host1/a"},
        // An empty text before the colon: the text after it, up to the next slash.
        UrlCase{"http://:81/x", "81"}, UrlCase{"http://", ""},
        // A user name and password are dropped; an "@" past the server part is path.
        UrlCase{"http://user:pw@host1/", "host1"}, UrlCase{"http://user@host1:81/x", "host1"},
        UrlCase{"http://host1/x@y", "host1"}, UrlCase{"http://host1/?to=a@b", "host1"},
        // An IPv6 literal loses its brackets and keeps its colons.
        UrlCase{"http://[2001:db8::1]:8080/", "2001:db8::1"},
        UrlCase{"http://[2001:db8::1]", "2001:db8::1"}, UrlCase{"http://user:pw@[::1]/x", "::1"},
        // Without a prefix the rule sees the whole URL.
        UrlCase{"http:host1/x", "http"}, UrlCase{"httpfoo", "httpfoo"},
        // ftp: user and password dropped up to the first "@"; an empty host stays empty.
        UrlCase{"ftp://host2/pub", "host2"}, UrlCase{"FTP://Host2:21/pub", "Host2"},
        UrlCase{"ftp://anonymous:me@host2/pub", "host2"},
        UrlCase{"ftp://user:pw@host2:2121/pub", "host2"}, UrlCase{"ftp://a@b@host2/", "b@host2"},
        UrlCase{"ftp://user@host2/", "host2"}, UrlCase{"ftp://host2/a@b", "host2"},
        UrlCase{"ftp://[2001:db8::2]:21/pub", "2001:db8::2"}, UrlCase{"ftp://:21/x", ""},
        UrlCase{"ftp://host2", "host2"}, UrlCase{"ftp.host2.test/pub", "ftp.host2.test"},
        // gopher: "gopher://" removed, then the http rule with its own prefix step.
        UrlCase{"gopher://host3:70/1", "host3"}, UrlCase{"GOPHER://host3/", "host3"},
        UrlCase{"gopher://", ""}, UrlCase{"gopher://http://host3/", "host3"},
        UrlCase{"gopher://me@host3/1", "host3"},
        // Schemes that only begin with a rule's word give the host a user expects.
        UrlCase{"https://host1/", "host1"}, UrlCase{"HTTPS://Host1:8443/x", "Host1"},
        UrlCase{"https://user:pw@host1/", "host1"}, UrlCase{"ftps://me@host2/pub", "host2"},
        UrlCase{"gophers://host3:70/", "host3"},
        // Not recognised.
        UrlCase{"file:///C|/docs/index.html", std::nullopt},
        UrlCase{"mailto:jo@host1", std::nullopt}, UrlCase{"news:comp.os", std::nullopt},
        UrlCase{"#top", std::nullopt}, UrlCase{"page.html", std::nullopt},
        UrlCase{"htt", std::nullopt}, UrlCase{"", std::nullopt},
        UrlCase{" http://host1/", std::nullopt}));

TEST(SchemeRules, HttpAndFtpDifferOnAnEmptyHostBeforeTheColon) {
    EXPECT_EQ(hostOfHttpUrl("http://:81/x"), "81");
    EXPECT_EQ(hostOfFtpUrl("ftp://:21/x"), "");
}

TEST(SchemeRules, EachRuleRemovesOnlyItsOwnPrefix) {
    // Called directly (as the quick-add field does), a rule sees other prefixes as text.
    EXPECT_EQ(hostOfHttpUrl("ftp://host2/"), "ftp");
    EXPECT_EQ(hostOfFtpUrl("http://host1/"), "http");
    EXPECT_EQ(hostOfGopherUrl("host3/1"), "host3");
    EXPECT_EQ(hostOfGopherUrl("gopher://"), "");
}

TEST(SchemeRules, BytesBeyondAsciiAndZerosAreKept) {
    const std::string url("http://h\xE9st\0x/", 14);
    EXPECT_EQ(hostOfUrl(url), std::string("h\xE9st\0x", 6));
}

} // namespace
