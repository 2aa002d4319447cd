/*
 * Checks the verification of host entries from the inside out, against a resolver filled with
 * fixed records. resolveHost is run first on plain name and address strings, then the reasons for
 * passing an address without a lookup and for having no answer, and finally whole entries. Most
 * tests walk a table in which a row holds the input, the expected result and often the state
 * afterwards. The query log matters as much as the result, since it shows whether a name server
 * was asked at all and for what.
 */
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

// The records are chosen for their gaps. only-v4.test and only-v6.test exist in one family each,
// so a lookup that switched family would wrongly succeed. nowhere.test and gone.test are absent on
// purpose: a row that expects nowhere.test to be verified can only pass if the address was
// accepted without a lookup.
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
        // EXPECT does not leave the function, so a pattern that cannot be split fails the test
        // with its text shown, and the remaining patterns are still added.
        EXPECT_TRUE(splitPattern(text, pattern)) << text;
        list.append(pattern);
    }
}

// One call of resolveHost: the strings going in, the patterns to ignore, then the return value and
// both strings as the call leaves them. An empty queries list is a check of its own, namely that
// nothing was asked.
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
    {"a VPN's 10.8. is private", "far.test", "10.8.0.5", {}, true, "far.test", "10.8.0.5", {}},
    {"172.32. is not private",
     "far.test",
     "172.32.0.1",
     {},
     true,
     "far.test",
     "203.0.113.10",
     {"A far.test"}},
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
        // A new resolver and a new ignore list for each row keep queries and patterns of earlier
        // rows out of the comparison.
        FakeResolver dns;
        addRecords(dns);
        const LookupContext context{ignores, dns};

        // resolveHost changes both strings in place, so it works on copies and the table stays
        // usable for the comparison.
        std::string name = c.name;
        std::string address = c.address;
        EXPECT_EQ(resolveHost(name, address, context), c.verified);
        EXPECT_EQ(name, c.nameAfter);
        EXPECT_EQ(address, c.addressAfter);
        // The whole log is compared in order, so an extra, missing or differently typed lookup
        // fails the row even when name and address come out right.
        EXPECT_THAT(dns.queries(), ElementsAreArray(c.queries));
    }
}

// No name server's answer for a public name is ever such an address: asking would only
// replace the sinkhole of a block list, the machine's own names or an address that only means
// something on the local network or a VPN. The value counts, however it is spelt.
struct PassCase {
    const char* address;
    PassReason reason;
};

const PassCase kPassCases[] = {
    {"0.0.0.0", PassReason::BlockList},
    {"0.1.2.3", PassReason::BlockList},
    {"0", PassReason::BlockList},
    {"255.255.255.255", PassReason::BlockList},
    {"::", PassReason::BlockList},
    {"127.0.0.1", PassReason::Loopback},
    {"127.255.255.254", PassReason::Loopback},
    {"0x7f.1", PassReason::Loopback},
    {"0177.0.0.1", PassReason::Loopback},
    {"2130706433", PassReason::Loopback},
    {"::1", PassReason::Loopback},
    {"10.0.0.0", PassReason::Private},
    {"10.8.0.5", PassReason::Private},
    {"10.255.255.255", PassReason::Private},
    {"172.16.0.0", PassReason::Private},
    {"172.31.255.255", PassReason::Private},
    {"192.168.0.0", PassReason::Private},
    {"192.168.255.255", PassReason::Private},
    {"100.64.0.0", PassReason::Private},
    {"100.127.255.255", PassReason::Private},
    {"169.254.0.1", PassReason::Private},
    {"169.254.255.255", PassReason::Private},
    {"fc00::1", PassReason::Private},
    {"fd12:3456::1", PassReason::Private},
    {"fe80::1", PassReason::Private},
    {"fe80::1%eth0", PassReason::Private},
    {"febf::1", PassReason::Private},
    {"ff02::1", PassReason::Private},
    // The neighbours of each range are looked up.
    {"1.0.0.0", PassReason::None},
    {"9.255.255.255", PassReason::None},
    {"11.0.0.0", PassReason::None},
    {"126.255.255.255", PassReason::None},
    {"128.0.0.1", PassReason::None},
    {"172.15.255.255", PassReason::None},
    {"172.32.0.0", PassReason::None},
    {"192.167.255.255", PassReason::None},
    {"192.169.0.0", PassReason::None},
    {"100.63.255.255", PassReason::None},
    {"100.128.0.0", PassReason::None},
    {"169.253.255.255", PassReason::None},
    {"169.255.0.0", PassReason::None},
    {"255.255.255.254", PassReason::None},
    {"192.1680.1.1", PassReason::None},
    {"2001:db8::1", PassReason::None},
    {"3fff::1", PassReason::None},
    {"", PassReason::None},
    {"somehost", PassReason::None},
};

// ads.test has a record in both families, so resolveHost succeeds for every row, whether it asks
// or not. Only the number of queries tells the two apart: none for a passed address, one for the
// rest.
TEST(ResolveHost, PassesAddressesNoNameServerGivesWithoutALookup) {
    for (const auto& c : kPassCases) {
        SCOPED_TRACE(c.address);
        // passReasonOf is checked on its own first; the call of resolveHost below then shows that
        // the lookup follows the same judgement.
        EXPECT_EQ(passReasonOf(c.address), c.reason);
        IgnoreList ignores;
        FakeResolver dns;
        dns.add("ads.test", "203.0.113.66");
        dns.add("ads.test", "2001:db8::66");
        const LookupContext context{ignores, dns};
        std::string name = "ads.test";
        std::string address = c.address;
        const bool passed = c.reason != PassReason::None;
        EXPECT_TRUE(resolveHost(name, address, context));
        EXPECT_EQ(dns.queries().size(), passed ? 0u : 1u);
        // After a lookup the address can be the one from the record, so only a passed address must
        // be unchanged, down to its spelling: 0x7f.1 stays 0x7f.1.
        if (passed) {
            EXPECT_EQ(address, c.address);
        }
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
    // The first two rows have a name and fail in the forward lookup, one for want of a record and
    // one because the all-ones answer does not count. The last two have no name, so the address is
    // what would be asked; text that is no address ends as NotFound too, not as NoAnswer.
    const Case cases[] = {{"gone.test", "192.0.2.1", LookupFailure::NotFound},
                          {"broadcast.test", "192.0.2.1", LookupFailure::NotFound},
                          {"", "192.0.2.77", LookupFailure::NotFound},
                          {"", "not-a-number", LookupFailure::NotFound}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.address);
        std::string name = c.name;
        std::string address = c.address;
        // Starts with a value that no row expects, so a call that fails without setting the reason
        // is noticed.
        LookupFailure failure = LookupFailure::NoAnswer;
        EXPECT_FALSE(resolveHost(name, address, context, &failure));
        EXPECT_EQ(failure, c.failure);
    }
}

// An entry before and after one verification. The outcome is what the lookup found, while the
// state, status and address afterwards also depend on the chosen use of a new address.
struct EntryCase {
    const char* what;
    std::string hostName;
    std::string address;
    NewAddressUse use;
    HostState stateBefore;
    std::string statusBefore;
    LookupOutcome outcome;
    HostState stateAfter;
    std::string statusAfter;
    std::string addressAfter;
};

constexpr auto kTake = NewAddressUse::Take;
constexpr auto kPropose = NewAddressUse::Propose;

// Unknown and NoAnswer must stay apart: a name that does not exist turns the entry into
// InvalidHost, while silence leaves state and status as they were. Addresses are compared by
// value, so 2001:0db8:0::2 is confirmed by the record 2001:db8::2 and keeps its spelling. The
// all-ones answer, which resolveHost does write into its string, must not reach the entry.
const std::vector<EntryCase> kEntryCases = {
    // Passed over: the status says why, and claims no answer nobody was asked for.
    {"private unresolved entry", "nowhere.test", "192.168.1.5", kTake, HostState::Unresolved,
     "Unresolved", LookupOutcome::Passed, HostState::Ok, "Not asked: private", "192.168.1.5"},
    {"nothing to change", "nowhere.test", "10.0.0.1", kTake, HostState::Ok, "Not asked: private",
     LookupOutcome::Passed, HostState::Ok, "Not asked: private", "10.0.0.1"},
    {"never verified before", "nowhere.test", "10.0.0.1", kTake, HostState::Ok, "",
     LookupOutcome::Passed, HostState::Ok, "Not asked: private", "10.0.0.1"},
    {"once OK, now loopback", "nowhere.test", "127.0.0.2", kTake, HostState::Ok, "OK",
     LookupOutcome::Passed, HostState::Ok, "Not asked: loopback", "127.0.0.2"},
    {"moved host", "moved.test", "192.0.2.1", kTake, HostState::Ok, "OK", LookupOutcome::NewAddress,
     HostState::Ok, "OK", "198.51.100.7"},
    {"moved host, proposed only", "moved.test", "192.0.2.1", kPropose, HostState::Ok, "OK",
     LookupOutcome::NewAddress, HostState::Ok, "Other address in DNS", "192.0.2.1"},
    {"an entry without an address takes what is found", "moved.test", "", kPropose,
     HostState::Unresolved, "Unresolved", LookupOutcome::NewAddress, HostState::Ok, "OK",
     "198.51.100.7"},
    {"the same address spelt otherwise is no new one", "v6.test", "2001:0db8:0::2", kPropose,
     HostState::Ok, "", LookupOutcome::Confirmed, HostState::Ok, "OK", "2001:0db8:0::2"},
    {"lost host", "gone.test", "192.0.2.1", kTake, HostState::Ok, "OK", LookupOutcome::Unknown,
     HostState::InvalidHost, "Invalid Host", "192.0.2.1"},
    {"all-ones answer keeps the address", "broadcast.test", "192.0.2.1", kTake, HostState::Ok, "OK",
     LookupOutcome::Unknown, HostState::InvalidHost, "Invalid Host", "192.0.2.1"},
    {"no answer in time changes nothing", "silent.test", "192.0.2.1", kTake, HostState::Ok, "OK",
     LookupOutcome::NoAnswer, HostState::Ok, "OK", "192.0.2.1"},
    {"no answer leaves an unresolved entry waiting", "silent.test", "", kTake,
     HostState::Unresolved, "Unresolved", LookupOutcome::NoAnswer, HostState::Unresolved,
     "Unresolved", ""},
    {"first word only", "  moved.test second", "192.0.2.1", kTake, HostState::Unresolved,
     "Unresolved", LookupOutcome::NewAddress, HostState::Ok, "OK", "198.51.100.7"},
    {"invalid address entry verifies", "moved.test", "192.0.2.9", kTake, HostState::InvalidAddress,
     "Invalid IP Address in Hosts file", LookupOutcome::NewAddress, HostState::Ok, "OK",
     "198.51.100.7"},
    {"reverse lookup keeps the empty name", "", "192.0.2.5", kTake, HostState::InvalidHost,
     "Invalid Host", LookupOutcome::Confirmed, HostState::Ok, "OK", "192.0.2.5"},
    {"IPv6 entry stays IPv6", "only-v4.test", "2001:db8::1", kTake, HostState::Ok, "OK",
     LookupOutcome::Unknown, HostState::InvalidHost, "Invalid Host", "2001:db8::1"},
};

TEST(VerifyEntry, BringsTheEntryUpToDate) {
    for (const auto& c : kEntryCases) {
        SCOPED_TRACE(c.what);
        IgnoreList ignores;
        FakeResolver system;
        addRecords(system);
        // silent.test has no record either; this set is what makes it end as NoAnswer instead of
        // Unknown, which the two rows about missing answers depend on.
        system.silent.insert("silent.test");
        const LookupContext context{ignores, system};
        HostEntry entry(c.hostName, c.address, "", std::vector<std::string>{});
        entry.setState(c.stateBefore);
        entry.setStatusText(c.statusBefore);

        // The three steps go in this order: the lookup is made from the entry, run with only the
        // context at hand, and its outcome then brought into the entry. The second step is not
        // given the entry.
        EntryLookup lookup = lookupFor(entry);
        runLookup(lookup, context);
        const bool changed = applyLookup(entry, lookup, c.use);

        EXPECT_EQ(lookup.outcome, c.outcome);
        EXPECT_EQ(entry.state(), c.stateAfter);
        EXPECT_EQ(entry.statusText(), c.statusAfter);
        EXPECT_EQ(entry.address(), c.addressAfter);
        // The return value speaks of the address only. For gone.test the state changes from Ok to
        // InvalidHost, and the result is still false.
        EXPECT_EQ(changed, c.address != c.addressAfter);
        // The host name stays as typed, including leading blanks and further words, and an empty
        // one is not filled in from a reverse lookup.
        EXPECT_EQ(entry.hostName(), c.hostName);
    }
}

TEST(VerifyEntry, LooksUpOnlyTheFirstWordOfTheHostName) {
    IgnoreList ignores;
    FakeResolver system;
    addRecords(system);
    const LookupContext context{ignores, system};
    HostEntry entry("  moved.test second", "192.0.2.1", "", std::vector<std::string>{});
    verifyEntry(entry, context);
    // Leading blanks are skipped and the second word is dropped before the query is made. The log
    // proves it directly, where a correct address alone would not show what was asked.
    EXPECT_THAT(system.queries(), ElementsAreArray({"A moved.test"}));
}

} // namespace
