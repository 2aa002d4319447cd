#include "hosts/hostentry.h"
#include "hosts/lists.h"
#include "support/fakeresolver.h"
#include "support/tempdir.h"
#include "verify/verifyentry.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <memory>

using testing::ElementsAreArray;
using testing::IsEmpty;

namespace {

void addRecords(FakeResolver& r) {
    r.add("moved.test", "198.51.100.7");
    r.add("far.test", "203.0.113.10");
    r.add("broadcast.test", "255.255.255.255");
    r.add("v6.test", "2001:db8::2");
    r.add("only-v4.test", "192.0.2.44");
    r.add("only-v6.test", "2001:db8::66");
    r.addReverse("192.0.2.5", "named.test");
    r.addReverse("2001:db8::5", "six.test");
}

void fillIgnoreList(IgnoreList& list, const std::vector<std::string>& texts) {
    for (const auto& text : texts) {
        IgnorePattern pattern;
        EXPECT_TRUE(splitPattern(text, pattern)) << text;
        list.append(pattern);
    }
}

struct ResolveCase {
    const char* what;
    std::string name;
    std::string address;
    std::vector<std::string> ignore;
    bool verified;
    std::string nameAfter;
    std::string addressAfter;
    std::vector<std::string> queries;
};

const std::vector<ResolveCase> kResolveCases = {
    {"private 192.168.",
     "nowhere.test",
     "192.168.1.5",
     {},
     true,
     "nowhere.test",
     "192.168.1.5",
     {}},
    {"private 10.0.", "nowhere.test", "10.0.3.4", {}, true, "nowhere.test", "10.0.3.4", {}},
    {"10.10. is not private",
     "far.test",
     "10.10.3.4",
     {},
     true,
     "far.test",
     "203.0.113.10",
     {"A far.test"}},
    {"172.16. is not private",
     "nowhere.test",
     "172.16.0.1",
     {},
     false,
     "nowhere.test",
     "172.16.0.1",
     {"A nowhere.test"}},
    {"192.168 without its dot is not private",
     "nowhere.test",
     "192.1680.1.1",
     {},
     false,
     "nowhere.test",
     "192.1680.1.1",
     {"A nowhere.test"}},
    {"ignored by the first part",
     "nowhere.test",
     "203.0.113.9",
     {"203.*.*.*"},
     true,
     "nowhere.test",
     "203.0.113.9",
     {}},
    {"fourth part takes the rest",
     "nowhere.test",
     "1.2.3.4.5",
     {"1.2.3.*"},
     true,
     "nowhere.test",
     "1.2.3.4.5",
     {}},
    {"later pattern matches",
     "nowhere.test",
     "198.51.100.1",
     {"192.0.2.*", "198.51.*.1"},
     true,
     "nowhere.test",
     "198.51.100.1",
     {}},
    {"parts compare as text",
     "moved.test",
     "192.0.2.1",
     {"192.0.2.01"},
     true,
     "moved.test",
     "198.51.100.7",
     {"A moved.test"}},
    {"an address without dots matches no pattern",
     "moved.test",
     "somehost",
     {"*.*.*.*"},
     true,
     "moved.test",
     "198.51.100.7",
     {"A moved.test"}},
    {"moved host",
     "moved.test",
     "192.0.2.1",
     {},
     true,
     "moved.test",
     "198.51.100.7",
     {"A moved.test"}},
    {"no answer keeps the address",
     "gone.test",
     "192.0.2.1",
     {},
     false,
     "gone.test",
     "192.0.2.1",
     {"A gone.test"}},
    {"all-ones answer",
     "broadcast.test",
     "192.0.2.1",
     {},
     false,
     "broadcast.test",
     "255.255.255.255",
     {"A broadcast.test"}},
    {"reverse lookup", "", "192.0.2.5", {}, true, "named.test", "192.0.2.5", {"PTR 192.0.2.5"}},
    {"reverse lookup of a classic number form",
     "",
     "0xc0.0.2.5",
     {},
     true,
     "named.test",
     "0xc0.0.2.5",
     {"PTR 192.0.2.5"}},
    {"reverse lookup without answer",
     "",
     "192.0.2.99",
     {},
     false,
     "",
     "192.0.2.99",
     {"PTR 192.0.2.99"}},
    {"private only counts with a name",
     "",
     "192.168.1.1",
     {},
     false,
     "",
     "192.168.1.1",
     {"PTR 192.168.1.1"}},
    {"empty name and address", "", "", {}, false, "", "", {}},
    {"empty name and no number", "", "somehost", {}, false, "", "somehost", {}},
    {"IPv6 loopback", "nowhere.test", "::1", {}, true, "nowhere.test", "::1", {}},
    {"IPv6 link-local with zone",
     "nowhere.test",
     "fe80::1%eth0",
     {},
     true,
     "nowhere.test",
     "fe80::1%eth0",
     {}},
    {"IPv6 fe00::0", "nowhere.test", "fe00::0", {}, true, "nowhere.test", "fe00::0", {}},
    {"IPv6 multicast", "nowhere.test", "ff02::1", {}, true, "nowhere.test", "ff02::1", {}},
    {"IPv6 unique-local fd",
     "nowhere.test",
     "fd12:3456::1",
     {},
     true,
     "nowhere.test",
     "fd12:3456::1",
     {}},
    {"IPv6 unique-local fc", "nowhere.test", "fc00::1", {}, true, "nowhere.test", "fc00::1", {}},
    {"IPv6 global looked up as IPv6",
     "v6.test",
     "2001:db8::1",
     {},
     true,
     "v6.test",
     "2001:db8::2",
     {"AAAA v6.test"}},
    {"IPv6 entry keeps its family",
     "only-v4.test",
     "2001:db8::1",
     {},
     false,
     "only-v4.test",
     "2001:db8::1",
     {"AAAA only-v4.test"}},
    {"IPv4 entry keeps its family",
     "only-v6.test",
     "192.0.2.1",
     {},
     false,
     "only-v6.test",
     "192.0.2.1",
     {"A only-v6.test"}},
    {"IPv6 reverse lookup",
     "",
     "2001:db8::5",
     {},
     true,
     "six.test",
     "2001:db8::5",
     {"PTR 2001:db8::5"}},
};

TEST(ResolveHost, FollowsTheRulesOfEachCase) {
    for (const auto& c : kResolveCases) {
        SCOPED_TRACE(c.what);
        IgnoreList ignores;
        fillIgnoreList(ignores, c.ignore);
        FakeResolver dns;
        addRecords(dns);
        const LookupContext context{ignores, dns};

        std::string name = c.name;
        std::string address = c.address;
        EXPECT_EQ(resolveHost(name, address, context), c.verified);
        EXPECT_EQ(name, c.nameAfter);
        EXPECT_EQ(address, c.addressAfter);
        EXPECT_THAT(dns.queries(), ElementsAreArray(c.queries));
    }
}

// Block lists point names at 0.0.0.0, and the machine's own names sit on 127.x: no name
// server's answer for a name is ever such an address, so asking would only undo the file.
// The value counts, however the classic parser spells it; the two private prefixes stay text.
TEST(ResolveHost, NeverLooksUpSinkholeOrLoopbackAddresses) {
    struct Case {
        const char* address;
        bool lookedUp;
    };
    const Case cases[] = {
        {"0.0.0.0", false},    {"0.1.2.3", false},
        {"0", false},          {"127.0.0.1", false},
        {"127.0.1.1", false},  {"127.255.255.254", false},
        {"0x7f.1", false},     {"0177.0.0.1", false},
        {"2130706433", false}, {"128.0.0.1", true},
        {"1.0.0.0", true},     {"126.255.255.255", true},
        {"10.1.2.3", true},    {"", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        IgnoreList ignores;
        FakeResolver dns;
        dns.add("ads.test", "203.0.113.66");
        const LookupContext context{ignores, dns};
        std::string name = "ads.test";
        std::string address = c.address;
        EXPECT_TRUE(resolveHost(name, address, context));
        EXPECT_EQ(dns.queries().size(), c.lookedUp ? 1u : 0u);
        EXPECT_EQ(address, c.lookedUp ? "203.0.113.66" : c.address);
    }
}

TEST(ResolveHost, SaysWhyThereIsNoAnswer) {
    IgnoreList ignores;
    FakeResolver dns;
    addRecords(dns);
    const LookupContext context{ignores, dns};
    struct Case {
        const char* name;
        const char* address;
        LookupFailure failure;
    };
    const Case cases[] = {{"gone.test", "192.0.2.1", LookupFailure::NotFound},
                          {"broadcast.test", "192.0.2.1", LookupFailure::NotFound},
                          {"", "192.0.2.77", LookupFailure::NotFound},
                          {"", "not-a-number", LookupFailure::NotFound}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.address);
        std::string name = c.name;
        std::string address = c.address;
        LookupFailure failure = LookupFailure::NoAnswer;
        EXPECT_FALSE(resolveHost(name, address, context, &failure));
        EXPECT_EQ(failure, c.failure);
    }
}

class CountingObserver final : public HostEntryObserver {
public:
    void entryChanged(HostEntry*) override { ++changes; }
    int changes = 0;
};

struct EntryCase {
    const char* what;
    std::string hostName;
    std::string address;
    HostState stateBefore;
    std::string statusBefore;
    HostState stateAfter;
    std::string statusAfter;
    std::string addressAfter;
    int changes; // setter notifications
};

const std::vector<EntryCase> kEntryCases = {
    {"private unresolved entry", "nowhere.test", "192.168.1.5", HostState::Unresolved, "Unresolved",
     HostState::Ok, "OK", "192.168.1.5", 1},
    {"nothing to change", "nowhere.test", "10.0.0.1", HostState::Ok, "OK", HostState::Ok, "OK",
     "10.0.0.1", 0},
    {"moved host", "moved.test", "192.0.2.1", HostState::Ok, "OK", HostState::Ok, "OK",
     "198.51.100.7", 1},
    {"lost host", "gone.test", "192.0.2.1", HostState::Ok, "OK", HostState::InvalidHost,
     "Invalid Host", "192.0.2.1", 2},
    {"all-ones answer", "broadcast.test", "192.0.2.1", HostState::Ok, "OK", HostState::InvalidHost,
     "Invalid Host", "255.255.255.255", 2},
    {"first word only", "  moved.test second", "192.0.2.1", HostState::Unresolved, "Unresolved",
     HostState::Ok, "OK", "198.51.100.7", 2},
    {"invalid address entry verifies", "moved.test", "255.255.255.255", HostState::InvalidAddress,
     "Invalid IP Address in Hosts file", HostState::Ok, "OK", "198.51.100.7", 2},
    {"reverse lookup keeps the empty name", "", "192.0.2.5", HostState::InvalidHost, "Invalid Host",
     HostState::Ok, "OK", "192.0.2.5", 1},
    {"IPv6 entry stays IPv6", "only-v4.test", "2001:db8::1", HostState::Ok, "OK",
     HostState::InvalidHost, "Invalid Host", "2001:db8::1", 2},
};

TEST(VerifyEntry, BringsTheEntryUpToDate) {
    for (const auto& c : kEntryCases) {
        SCOPED_TRACE(c.what);
        IgnoreList ignores;
        FakeResolver system;
        addRecords(system);
        const LookupContext context{ignores, system};
        HostEntry entry(c.hostName, c.address, "", std::vector<std::string>{});
        entry.setState(c.stateBefore);
        entry.setStatusText(c.statusBefore);

        CountingObserver observer;
        HostEntry::setObserver(&observer);
        verifyEntry(entry, context);
        HostEntry::setObserver(nullptr);

        EXPECT_EQ(entry.state(), c.stateAfter);
        EXPECT_EQ(entry.statusText(), c.statusAfter);
        EXPECT_EQ(entry.address(), c.addressAfter);
        EXPECT_EQ(entry.hostName(), c.hostName);
        EXPECT_EQ(observer.changes, c.changes);
    }
}

TEST(VerifyEntry, LooksUpOnlyTheFirstWordOfTheHostName) {
    IgnoreList ignores;
    FakeResolver system;
    addRecords(system);
    const LookupContext context{ignores, system};
    HostEntry entry("  moved.test second", "192.0.2.1", "", std::vector<std::string>{});
    verifyEntry(entry, context);
    EXPECT_THAT(system.queries(), ElementsAreArray({"A moved.test"}));
}

} // namespace
