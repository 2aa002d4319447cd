/*
 * Checks what a hosts line becomes when it is parsed, how an entry's setters treat their texts,
 * how a table finds names, and which thread may take a TryLock. Entries are owned by a HostTable
 * or a unique_ptr, and the tests reach those in a table through plain pointers. Lookups go to a
 * FakeResolver that counts its forward calls, so a needless question shows up as well as a wrong
 * answer. The observer is one setting for the whole HostEntry class, so a test that sets it has to
 * clear it again.
 */
#include "hosts/hostentry.h"
#include "hosts/hostsfile.h"
#include "hosts/hosttable.h"
#include "support/fakeresolver.h"

#include <gtest/gtest.h>
#include <set>
#include <thread>

namespace {

std::unique_ptr<HostEntry> entry(const std::string& name, const std::string& address,
                                 std::vector<std::string> aliases = {}) {
    return std::make_unique<HostEntry>(name, address, "", aliases);
}

struct ReadLookupCase {
    const char* name;
    const char* address;
    bool resolve;
    std::string expectedAddress;
    HostState expectedState;
    const char* expectedStatus;
    // Forward calls the resolver must have counted; 0 shows it was not asked, which the right
    // address alone would not prove.
    int lookups;
};

class ReadLookup : public testing::TestWithParam<ReadLookupCase> {};

// Reading says nothing about the name service: a status comes only from a verification.

// The reader asks the lookup it is given about a line whose first field is a host name, and the
// entry takes the answer; any other first field the resolver refuses makes a line it does not
// read, and is not looked up.
TEST_P(ReadLookup, LooksUpOnlyAnAddressThatIsAName) {
    const auto& c = GetParam();
    FakeResolver dns;
    dns.add("known.test", "192.0.2.7");
    // As a lookup's answer this address gives InvalidAddress, though the entry still takes it;
    // written in the line itself, the same address is Ok.
    dns.add("broken.test", "255.255.255.255");
    HostTable table;
    const auto read = HostsFile::parseInto(table, std::string(c.address) + " " + c.name + "\n",
                                           c.resolve ? addressLookupThrough(dns) : AddressLookup());
    // Even a line that is not read yields an entry, in state NotRead, so each case expects one;
    // front() needs a vector that is not empty.
    ASSERT_EQ(read.size(), 1u);
    const HostEntry* e = read.front();
    EXPECT_EQ(e->address(), c.expectedAddress);
    EXPECT_EQ(e->state(), c.expectedState);
    EXPECT_EQ(e->statusText(), c.expectedStatus);
    EXPECT_EQ(dns.forwardCalls, c.lookups);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ReadLookup,
    testing::Values(
        ReadLookupCase{"known.test", "10.1.2.3", true, "10.1.2.3", HostState::Ok, "", 0},
        ReadLookupCase{"known.test", "::1", true, "::1", HostState::Ok, "", 0},
        // Spellings of an address that only the classic parser reads: not read, not looked up.
        ReadLookupCase{"known.test", "0x0a.1.2.3", true, "0x0a.1.2.3", HostState::NotRead,
                       StatusText::notRead, 0},
        ReadLookupCase{"known.test", "127.1", true, "127.1", HostState::NotRead,
                       StatusText::notRead, 0},
        ReadLookupCase{"known.test", "somewhere", false, "somewhere", HostState::NotRead,
                       StatusText::notRead, 0},
        // The broadcast address is one the resolver reads.
        ReadLookupCase{"known.test", "255.255.255.255", true, "255.255.255.255", HostState::Ok, "",
                       0},
        ReadLookupCase{"known.test", "somewhere", true, "192.0.2.7", HostState::Ok, "", 1},
        ReadLookupCase{"missing.test", "somewhere", true, "somewhere", HostState::InvalidHost,
                       "Invalid Host", 1},
        ReadLookupCase{"broken.test", "somewhere", true, "255.255.255.255",
                       HostState::InvalidAddress, "Invalid IP Address in Hosts file", 1}));

TEST(HostEntry, BuildsTheAliasTextWithATrailingSpaceEach) {
    EXPECT_EQ(entry("h", "1.2.3.4", {"a", "b"})->aliasesText(), "a b ");
    EXPECT_EQ(entry("h", "1.2.3.4")->aliasesText(), "");
}

TEST(HostEntry, SetAliasesTextCollapsesRunsOfSpaces) {
    auto e = entry("h", "1.2.3.4");
    e->setAliasesText("  a   b ");
    EXPECT_EQ(e->aliasesText(), "a b ");
    EXPECT_EQ(e->aliases(), (std::vector<std::string>{"a", "b"}));
    // A tab does not part aliases in this setter, unlike in a line of the file, so the text stays
    // one alias.
    e->setAliasesText("a\tb");
    EXPECT_EQ(e->aliases(), (std::vector<std::string>{"a\tb"}));
    e->setAliasesText("");
    EXPECT_EQ(e->aliasesText(), "");
    EXPECT_TRUE(e->aliases().empty());
}

TEST(HostEntry, StatusTextAndStateAreIndependent) {
    auto e = entry("h", "1.2.3.4");
    // Neither setter touches the other's value, so code that wants state and text to agree has to
    // set both.
    e->setStatusText("Unresolved");
    EXPECT_EQ(e->state(), HostState::Ok);
    e->setState(HostState::InvalidHost);
    EXPECT_EQ(e->statusText(), "Unresolved");
}

class RecordingObserver : public HostEntryObserver {
public:
    // Borrowed pointers with repeats kept, so the size counts notifications, not entries.
    std::vector<HostEntry*> changed;
    void entryChanged(HostEntry* e) override { changed.push_back(e); }
};

TEST(HostEntry, EverySetterNotifiesButPlainAccessorsDoNot) {
    RecordingObserver observer;
    HostEntry::setObserver(&observer);
    auto e = entry("h", "1.2.3.4");
    e->setStatusText("x");
    e->setHostName("y");
    e->setAddress("1.1.1.1");
    e->setComments("c");
    e->setAliasesText("a");
    e->setState(HostState::Unresolved);
    e->setRemoved(true);
    e->setRemoved(true); // no change, no notification
    // The observer is a local of this test; left set, it would be called after its end by the
    // setters of later entries.
    HostEntry::setObserver(nullptr);
    EXPECT_EQ(observer.changed.size(), 6u);
    for (auto* changed : observer.changed)
        EXPECT_EQ(changed, e.get());
}

TEST(HostEntry, TextsAreNeverSeenHalfWritten) {
    auto e = entry("h", "1.2.3.4");
    // The two texts differ in length and in letter, so a mix of old and new, or a wrong length,
    // equals neither.
    const std::string a(200, 'a'), b(300, 'b');
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        for (int i = 0; i < 20000; ++i)
            e->setHostName(i % 2 ? a : b);
        stop = true;
    });
    while (!stop) {
        const std::string seen = e->hostName();
        // "h" is the name from the constructor, which the reader may still see before the first
        // write.
        ASSERT_TRUE(seen == a || seen == b || seen == "h");
    }
    writer.join();
}

TEST(FirstWord, SkipsLeadingSpacesAndStopsAtTheNextSpace) {
    EXPECT_EQ(firstWord("  alpha beta"), "alpha");
    EXPECT_EQ(firstWord("alpha"), "alpha");
    // With no word to find, the text comes back as it is, not empty.
    EXPECT_EQ(firstWord("   "), "   ");
    EXPECT_EQ(firstWord(""), "");
    EXPECT_EQ(firstWord("a\tb c"), "a\tb");
}

struct HostExistsCase {
    const char* name;
    bool exists;
};

class HostExists : public testing::TestWithParam<HostExistsCase> {};

// ASCII letters in any case name the same host; removed entries and other bytes do not match.
TEST_P(HostExists, ComparesLettersInAnyCaseAndSkipsRemovedEntries) {
    HostTable table;
    table.append(entry("alpha.test", "192.0.2.1"));
    table.append(entry("Mixed.Case.TEST", "192.0.2.2"));
    // append() returns the entry now in the table; marking it removed leaves it there, so searches
    // and loops have to skip it.
    table.append(entry("gone.test", "192.0.2.3"))->setRemoved(true);
    table.append(entry("\xE4rger.test", "192.0.2.4")); // Latin-1 a umlaut
    EXPECT_EQ(table.hostExists(GetParam().name), GetParam().exists);
    EXPECT_EQ(table.at(1)->hostName(), "Mixed.Case.TEST") << "the entry keeps its letters";
    // The folded name as a set's key (as the import uses it) must agree.
    std::set<std::string> keys;
    // The loop also meets removed entries; without the check gone.test would become a key and its
    // two cases would fail.
    for (const auto& e : table) {
        if (!e->removed())
            keys.insert(foldHostName(e->hostName()));
    }
    EXPECT_EQ(keys.contains(foldHostName(GetParam().name)), GetParam().exists);
}

// Only whole names match: a trailing dot or a missing last letter is another name. Folding stops
// at ASCII, so byte C4 does not find the entry written with E4.
INSTANTIATE_TEST_SUITE_P(
    Table, HostExists,
    testing::Values(HostExistsCase{"alpha.test", true}, HostExistsCase{"ALPHA.test", true},
                    HostExistsCase{"Alpha.Test", true}, HostExistsCase{"mixed.case.test", true},
                    HostExistsCase{"MIXED.CASE.TEST", true}, HostExistsCase{"gone.test", false},
                    HostExistsCase{"GONE.TEST", false}, HostExistsCase{"alpha.test.", false},
                    HostExistsCase{"alpha.tes", false}, HostExistsCase{"", false},
                    HostExistsCase{"\xE4rger.test", true}, HostExistsCase{"\xC4rger.test", false}));

TEST(HostTable, HostExistsFollowsARename) {
    HostTable table;
    HostEntry* a = table.append(entry("alpha.test", "192.0.2.1"));
    // The rename goes through the pointer, past the table, so a search relying on names noted at
    // append() would still find alpha.test.
    a->setHostName("beta.test");
    EXPECT_TRUE(table.hostExists("Beta.test"));
    EXPECT_FALSE(table.hostExists("alpha.test"));
}

TEST(HostTable, PrependPutsTheEntryFirstAndKeepsPointers) {
    HostTable table;
    HostEntry* first = table.append(entry("a", "1.1.1.1"));
    HostEntry* added = table.prepend(entry("b", "2.2.2.2"));
    ASSERT_EQ(table.size(), 2u);
    EXPECT_EQ(table.at(0), added);
    EXPECT_EQ(table.at(1), first);
}

TEST(TryLock, IsRecursiveForItsOwnerAndRefusedToOthers) {
    TryLock lock;
    ASSERT_TRUE(lock.tryLock());
    ASSERT_TRUE(lock.tryLock());
    // Starts as true so that the false expected below can only come from the thread's own attempt.
    bool other = true;
    // Joining at once makes the thread's write to the variable visible here and keeps the attempts
    // in order.
    std::thread([&] { other = lock.tryLock(); }).join();
    EXPECT_FALSE(other);
    // Two successful calls took two levels; this gives back one, and only the second unlock()
    // frees the lock for others.
    lock.unlock();
    std::thread([&] { other = lock.tryLock(); }).join();
    EXPECT_FALSE(other) << "one level is still held";
    lock.unlock();
    // A thread that ends while holding the lock leaves it held, also for a later thread that
    // the system gives the same thread id.
    std::thread([&] { other = lock.tryLock(); }).join();
    EXPECT_TRUE(other);
    EXPECT_TRUE(lock.isHeld());
    // The owner is the ended thread, so this thread is refused too, although it held the lock
    // earlier.
    EXPECT_FALSE(lock.tryLock());
    // Twenty short threads in a row make a reused thread id likely, so a lock that knew its owner
    // by that id alone could wrongly let one in.
    for (int i = 0; i < 20; ++i) {
        std::thread([&] { other = lock.tryLock(); }).join();
        EXPECT_FALSE(other);
    }
}

} // namespace
