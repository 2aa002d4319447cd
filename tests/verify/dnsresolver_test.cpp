/*
 * Checks, without any network, how DNS answers are read, how reverse lookup names are formed and
 * how name servers are picked from a resolv.conf text. The answer cases are packets put together
 * in memory by Response, whose methods append to one byte vector and return the object for
 * chaining. The question has to be appended before any record, because record() names its owner by
 * pointing back to offset 12. A table pairs the packets with the expected answers, and one test
 * runs through it.
 */
#include "verify/dnsresolver.h"

#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace {

// A DNS response built byte by byte.
class Response {
public:
    // The counts are written as given and not checked against what is appended later, so a case
    // must keep them in step itself. The rcode shares its byte with a flag bit: 3 gives 0x83.
    Response(int rcode, int questions, int answers) {
        const unsigned char header[12] = {0x12, 0x34,
                                          0x81, static_cast<unsigned char>(0x80 | rcode),
                                          0,    static_cast<unsigned char>(questions),
                                          0,    static_cast<unsigned char>(answers),
                                          0,    0,
                                          0,    0};
        bytes.assign(header, header + 12);
    }
    // Writes a name as length-prefixed labels with a closing zero: "a.test" becomes 1 a 4 t e s t
    // 0. After the last label, start is one past the end of the string, which ends the loop.
    Response& name(const std::string& dotted) {
        std::size_t start = 0;
        while (start < dotted.size()) {
            auto dot = dotted.find('.', start);
            if (dot == std::string::npos)
                dot = dotted.size();
            bytes.push_back(static_cast<unsigned char>(dot - start));
            bytes.insert(bytes.end(), dotted.begin() + start, dotted.begin() + dot);
            start = dot + 1;
        }
        bytes.push_back(0);
        return *this;
    }
    // The two top bits mark a compression pointer and the other 14 hold the offset from the start
    // of the packet. The shift binds tighter than the or, so 12 becomes 0xc0 0x0c.
    Response& pointer(int offset) {
        bytes.push_back(static_cast<unsigned char>(0xc0 | offset >> 8));
        bytes.push_back(static_cast<unsigned char>(offset & 0xff));
        return *this;
    }
    // Network byte order, high byte first: 300 becomes 0x01 0x2c.
    Response& u16(unsigned v) {
        bytes.push_back(static_cast<unsigned char>(v >> 8));
        bytes.push_back(static_cast<unsigned char>(v));
        return *this;
    }
    Response& question(const std::string& qname, unsigned type) {
        return name(qname).u16(type).u16(1);
    }
    // A record of the question's name (at offset 12) with `data`.
    Response& record(unsigned type, const std::vector<unsigned char>& data, unsigned klass = 1) {
        // The 0 and 300 together are the 32-bit time to live. With the owner pointer, 12 bytes
        // precede the data; the self-pointing PTR case relies on that number.
        pointer(12).u16(type).u16(klass).u16(0).u16(300).u16(unsigned(data.size()));
        bytes.insert(bytes.end(), data.begin(), data.end());
        return *this;
    }
    std::vector<unsigned char> bytes;
};

// An encoded name on its own, for use as record data; the header that the constructor wrote is
// dropped first.
std::vector<unsigned char> labels(const std::string& dotted) {
    Response r(0, 0, 0);
    r.bytes.clear();
    r.name(dotted);
    return r.bytes;
}

// The packet is built by a function when its case runs, and an answer of nullopt means that no
// usable record is expected.
struct AnswerCase {
    const char* what;
    std::function<std::vector<unsigned char>()> response;
    DnsType type;
    std::optional<std::string> answer;
};

const std::vector<AnswerCase> kAnswerCases = {
    {"one A record",
     [] {
         return Response(0, 1, 1).question("a.test", 1).record(1, {192, 0, 2, 7}).bytes;
     },
     DnsType::A, "192.0.2.7"},
    {"first of two A records",
     [] {
         return Response(0, 1, 2)
             .question("a.test", 1)
             .record(1, {198, 51, 100, 1})
             .record(1, {192, 0, 2, 1})
             .bytes;
     },
     DnsType::A, "198.51.100.1"},
    {"A after a CNAME",
     [] {
         // The CNAME comes first and has to be passed over. Both records carry alias.test as their
         // owner, since record() points to the question.
         return Response(0, 1, 2)
             .question("alias.test", 1)
             .record(5, labels("real.test"))
             .record(1, {203, 0, 113, 5})
             .bytes;
     },
     DnsType::A, "203.0.113.5"},
    {"AAAA record",
     [] {
         return Response(0, 1, 1)
             .question("a.test", 28)
             .record(28, {0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x02})
             .bytes;
     },
     DnsType::Aaaa, "2001:db8::2"},
    {"PTR with a compressed name",
     [] {
         Response r(0, 1, 1);
         // The name starts at 12 and its labels 5, 2, 0 and 192 take 2 + 2 + 2 + 4 bytes, so
         // "in-addr" starts at 22.
         r.question("5.2.0.192.in-addr.arpa", 12);
         // "host" and a pointer to "in-addr.arpa" in the question (offset 22)
         return r.record(12, {4, 'h', 'o', 's', 't', 0xc0, 22}).bytes;
     },
     DnsType::Ptr, "host.in-addr.arpa"},
    {"NXDOMAIN", [] { return Response(3, 1, 0).question("a.test", 1).bytes; }, DnsType::A,
     std::nullopt},
    {"no answer records", [] { return Response(0, 1, 0).question("a.test", 1).bytes; }, DnsType::A,
     std::nullopt},
    {"only an A record when AAAA is asked",
     [] {
         return Response(0, 1, 1).question("a.test", 28).record(1, {192, 0, 2, 7}).bytes;
     },
     DnsType::Aaaa, std::nullopt},
    {"record of another class is ignored",
     [] {
         // The record of the other class comes first, so ignoring the class would give 192.0.2.9.
         return Response(0, 1, 2)
             .question("a.test", 1)
             .record(1, {192, 0, 2, 9}, 3)
             .record(1, {192, 0, 2, 7})
             .bytes;
     },
     DnsType::A, "192.0.2.7"},
    {"A record of the wrong length",
     [] {
         // The length field says 3 as well, so the packet is consistent and only the size of the
         // address is wrong.
         return Response(0, 1, 1).question("a.test", 1).record(1, {192, 0, 2}).bytes;
     },
     DnsType::A, std::nullopt},
    {"cut in the middle of the record",
     [] {
         // The length field still says 4 after the cut, but two bytes of data are left.
         auto bytes = Response(0, 1, 1).question("a.test", 1).record(1, {192, 0, 2, 7}).bytes;
         // Two pops rather than a resize: GCC 12 sees a resize of this vector as an
         // out-of-bounds write under -O1 with the sanitizers (-Warray-bounds), which it is not.
         bytes.pop_back();
         bytes.pop_back();
         return bytes;
     },
     DnsType::A, std::nullopt},
    {"shorter than a header",
     [] {
         return std::vector<unsigned char>{0x12, 0x34, 0x81};
     },
     DnsType::A, std::nullopt},
    {"PTR name that points at itself",
     [] {
         Response r(0, 1, 0);
         r.question("5.2.0.192.in-addr.arpa", 12);
         // The record's data starts 12 bytes after its owner's 2-byte pointer.
         const int data = int(r.bytes.size()) + 12;
         // Raises the answer count from 0 to 1 to match the record added next. The question ends
         // at 40, so the data lies at 52 and holds a pointer to 52; following it without a limit
         // would not end.
         r.bytes[7] = 1;
         return r
             .record(12, {static_cast<unsigned char>(0xc0 | data >> 8),
                          static_cast<unsigned char>(data & 0xff)})
             .bytes;
     },
     DnsType::Ptr, std::nullopt},
};

TEST(DnsAnswer, TakesTheFirstRecordOfTheType) {
    for (const auto& c : kAnswerCases) {
        SCOPED_TRACE(c.what);
        const auto bytes = c.response();
        EXPECT_EQ(firstAnswer(bytes, c.type), c.answer);
    }
}

// IPv4 octets are reversed, while IPv6 is written out as 32 hex digits, lowest first, with the
// zeros behind "::" filled in. A zone such as %eth0 is left out, and text that is no address gives
// nullopt.
TEST(DnsAnswer, ReverseLookupNames) {
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
        {"192.0.2.5", "5.2.0.192.in-addr.arpa"},
        {"2001:db8::1", "1.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.8.b.d.0.1.0.0.2.ip6.arpa"},
        {"fe80::a%eth0",
         "a.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.8.e.f.ip6.arpa"},
        {"host.test", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [address, name] : cases) {
        SCOPED_TRACE(address);
        EXPECT_EQ(reverseLookupName(address), name);
    }
}

} // namespace

namespace {

// systemd-resolved's stub would answer from /etc/hosts; the servers behind it are read from
// the list it keeps, in the format of resolv.conf.
TEST(StubUpstream, ReadsTheNameServersOfAResolvConf) {
    // Indentation, a tab and a trailing comment must not matter, while a longer keyword, a
    // commented line and a keyword without an address must yield nothing. The last line has no
    // newline and still counts.
    const char* text =
        "# This is /run/systemd/resolve/resolv.conf managed by man:systemd-resolved(8).\n"
        "nameserver 192.0.2.53\n"
        "  nameserver\t2001:db8::53 # second\n"
        "nameserver fe80::1%eth0\n"
        "nameservers 198.51.100.1\n"
        "#nameserver 198.51.100.2\n"
        "nameserver\n"
        "search example.test\n"
        "nameserver 203.0.113.53";
    // The order of the file is kept, and so is the zone of a link-local address.
    EXPECT_EQ(nameServersOf(text), (std::vector<std::string>{"192.0.2.53", "2001:db8::53",
                                                             "fe80::1%eth0", "203.0.113.53"}));
    EXPECT_TRUE(nameServersOf("").empty());
}

TEST(StubUpstream, KnowsTheStubListeners) {
    for (const char* stub : {"127.0.0.53", "127.0.0.54"})
        EXPECT_TRUE(isResolvedStubAddress(stub)) << stub;
    for (const char* other : {"127.0.0.1", "127.0.0.5", "127.0.0.530", "::1", ""})
        EXPECT_FALSE(isResolvedStubAddress(other)) << other;
}

} // namespace
