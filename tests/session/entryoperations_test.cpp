// The entry operations that every front door calls: what each one decides, and how changes
// planned on one reading of the file are made again on another.
#include "hosts/hostsfile.h"
#include "session/hostssession.h"
#include "support/fakeresolver.h"
#include "support/tempdir.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Debian's stock file, with a switched-off entry and a block-list line.
const std::string kStock = "127.0.0.1\tlocalhost\n"
                           "127.0.1.1\tdebian.example\tdebian\n"
                           "# 192.0.2.5 off.test\n"
                           "0.0.0.0 ads.test # blocked\n"
                           "\n"
                           "# The following lines are desirable for IPv6 capable hosts\n"
                           "::1     localhost ip6-localhost ip6-loopback\n"
                           "ff02::1 ip6-allnodes\n"
                           "ff02::2 ip6-allrouters\n";

// A session over HOSTS text, without files: the operations decide on the table alone.
struct TableSession {
    FakeResolver dns;
    HostsSession session{AppPaths{}, dns};

    explicit TableSession(const std::string& text) { read(text); }
    void read(const std::string& text) {
        session.table.retireAll();
        HostsFile::parseInto(session.table, text, nullptr);
    }
    // Every entry that is not removed, as "ADDRESS NAME ALIASES|#COMMENT", "-" before one
    // switched off.
    std::vector<std::string> entries() const {
        std::vector<std::string> out;
        for (const auto& entry : session.table) {
            if (entry->removed())
                continue;
            const auto t = entry->texts();
            out.push_back((entry->disabled() ? "-" : "") + t.address + " " + t.hostName + " " +
                          t.aliasesText + "|" + t.comments);
        }
        return out;
    }
};

struct SetCase {
    const char* name;
    EntryFields fields;
    std::size_t changes;           // entries the set touches
    std::vector<std::string> want; // the entries afterwards, in table order
};

class SetHost : public testing::TestWithParam<SetCase> {};

TEST_P(SetHost, MakesTheNameHaveExactlyThatEntryInItsFamily) {
    const SetCase& c = GetParam();
    TableSession t(kStock);
    const ChangeSet changes = t.session.setHost(c.fields);
    EXPECT_EQ(changes.size(), c.changes);
    t.session.apply(changes);
    EXPECT_EQ(t.entries(), c.want);
    // Taken back, the table is as it was read.
    t.session.apply(changes, false);
    TableSession fresh(kStock);
    EXPECT_EQ(t.entries(), fresh.entries());
}

const std::vector<std::string> kStockEntries = {
    "127.0.0.1 localhost |",
    "127.0.1.1 debian.example debian |",
    "-192.0.2.5 off.test |",
    "0.0.0.0 ads.test | blocked",
    "::1 localhost ip6-localhost ip6-loopback |",
    "ff02::1 ip6-allnodes |",
    "ff02::2 ip6-allrouters |",
};

std::vector<std::string> stockWith(std::size_t index, const std::string& entry) {
    auto out = kStockEntries;
    if (index == out.size())
        out.push_back(entry);
    else
        out[index] = entry;
    return out;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SetHost,
    testing::Values(
        SetCase{"AlreadySo", {"127.0.0.1", "localhost", {}, "", false}, 0, kStockEntries},
        SetCase{"SameAddressOtherSpelling",
                {"0:0:0:0:0:0:0:1", "localhost", {"ip6-localhost", "ip6-loopback"}, "", false},
                0,
                kStockEntries},
        SetCase{"NewName",
                {"192.0.2.7", "nas.test", {"nas"}, "shelf", false},
                1,
                stockWith(7, "192.0.2.7 nas.test nas | shelf")},
        SetCase{"OtherAddressKeepsAliasesGiven",
                {"192.0.2.9", "debian.example", {"debian"}, "", false},
                1,
                stockWith(1, "192.0.2.9 debian.example debian |")},
        // The IPv6 line changes; the IPv4 line of the same name stays.
        SetCase{"OnlyTheFamilyOfTheAddress",
                {"fe80::1", "LOCALHOST", {"ip6-localhost"}, "", false},
                1,
                stockWith(4, "fe80::1 LOCALHOST ip6-localhost |")},
        SetCase{"SwitchedOffEntryComesBack",
                {"192.0.2.5", "off.test", {}, "", false},
                1,
                stockWith(2, "192.0.2.5 off.test |")},
        // Without a comment given, the entry keeps its own.
        SetCase{"KeepsItsComment",
                {"0.0.0.1", "ads.test", {}, "", false},
                1,
                stockWith(3, "0.0.0.1 ads.test | blocked")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EntryOperations, AddPutsTheEntryLastAndRemovedUntilApplied) {
    TableSession t(kStock);
    const ChangeSet changes = t.session.addEntry({"192.0.2.8", "new.test", {}, "", false});
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_TRUE(changes.front().adds());
    EXPECT_EQ(t.entries(), kStockEntries);
    t.session.apply(changes);
    EXPECT_EQ(t.entries().back(), "192.0.2.8 new.test |");
    EXPECT_EQ(t.session.table.at(t.session.table.size() - 1), changes.front().entry);
    // Without an address it waits for its lookup.
    const ChangeSet named = t.session.addEntry({"", "later.test", {}, "", false});
    EXPECT_EQ(named.front().after.state, HostState::Unresolved);
}

TEST(EntryOperations, RemoveAndSwitchLeaveOutWhatIsAlreadySo) {
    TableSession t(kStock);
    const auto localhost = t.session.entriesNamed("LocalHost");
    ASSERT_EQ(localhost.size(), 2u); // one line per address family
    const auto off = t.session.entriesNamed("off.test");
    EXPECT_TRUE(t.session.switchEntries(off, false).empty());
    EXPECT_EQ(t.session.switchEntries(off, true).size(), 1u);
    EXPECT_EQ(t.session.switchEntries(localhost, false).size(), 2u);
    const ChangeSet removed = t.session.removeEntries(localhost);
    t.session.apply(removed);
    EXPECT_TRUE(t.session.removeEntries(localhost).empty());
    EXPECT_TRUE(t.session.entriesNamed("localhost").empty());
}

TEST(EntryOperations, MergeImportedPassesOverHostsThereInAnyCaseOrState) {
    TableSession t(kStock);
    const std::vector<ImportedSite> sites = {
        {"new.test", "", "", {}},
        {"LOCALHOST", "", "", {}}, // there
        {"off.test", "", "", {}},  // there, switched off
        {"New.Test", "", "", {}},  // earlier in the list
        {"other.test", "192.0.2.4", "", {}},
    };
    std::vector<bool> added;
    const ChangeSet changes = t.session.mergeImported(sites, &added);
    EXPECT_EQ(added, (std::vector<bool>{true, false, false, false, true}));
    ASSERT_EQ(changes.size(), 2u);
    for (const auto& change : changes)
        EXPECT_EQ(change.after.state, HostState::Unresolved);
}

// An alias is a name of its line: the session finds it, passes it over at import, and takes only
// it off a line that has other names.
TEST(EntryOperations, AliasesAreNamesOfTheirLine) {
    TableSession t(kStock);
    const auto debian = t.session.entriesNamed("DEBIAN");
    ASSERT_EQ(debian.size(), 1u);
    EXPECT_EQ(debian[0]->hostName(), "debian.example");
    EXPECT_TRUE(t.session.table.hostExists("ip6-loopback"));

    std::vector<bool> added;
    t.session.mergeImported({{"ip6-LOOPBACK", "", "", {}}, {"debian", "", "", {}}}, &added);
    EXPECT_EQ(added, (std::vector<bool>{false, false}));

    struct Case {
        std::vector<std::string> names;
        std::vector<std::string> want; // the IPv6 localhost line afterwards; empty: gone
    };
    for (const Case& c : {Case{{"ip6-localhost"}, {"::1 localhost ip6-loopback |"}},
                          Case{{"localhost"}, {"::1 ip6-localhost ip6-loopback |"}},
                          Case{{"ip6-loopback", "ip6-localhost"}, {"::1 localhost |"}},
                          Case{{"localhost", "ip6-loopback", "IP6-localhost"}, {}}}) {
        TableSession s(kStock);
        const ChangeSet changes = s.session.removeNames(c.names);
        s.session.apply(changes);
        std::vector<std::string> six;
        for (const auto& entry : s.entries())
            if (entry.starts_with("::1 "))
                six.push_back(entry);
        EXPECT_EQ(six, c.want) << c.names.front();
        // The IPv4 localhost line loses the name with it.
        const bool localhostGone =
            std::find(c.names.begin(), c.names.end(), "localhost") != c.names.end();
        EXPECT_EQ(s.session.entriesNamed("localhost").size(), localhostGone ? 0u : 2u);
        // Undone, it is the file as it was.
        s.session.apply(changes, false);
        EXPECT_EQ(HostsFile::formatTable(s.session.table), kStock);
    }
}

// A line the resolver does not read is found by its names, never answers for them, and turns
// into an entry when it is given an address the resolver reads.
TEST(EntryOperations, ALineNotReadIsFoundButAnswersNothing) {
    TableSession t(kStock + "127.1 short.test\n");
    const auto named = t.session.entriesNamed("short.test");
    ASSERT_EQ(named.size(), 1u);
    EXPECT_EQ(named[0]->state(), HostState::NotRead);
    EXPECT_EQ(t.session.table.answeringEntry("short.test", "127.0.0.1"), nullptr);
    const ChangeSet set = t.session.setHost({"127.0.0.1", "short.test", {}, "", false});
    ASSERT_EQ(set.size(), 1u);
    EXPECT_TRUE(set[0].adds()) << "a line of its own, beside the one not read";
    EXPECT_TRUE(t.session.switchEntries(named, false).empty())
        << "behind a comment sign it would be prose, not an entry switched off";
    const ChangeSet changed =
        t.session.changeEntry(*named[0], {"127.0.0.1", "short.test", {}, "", false});
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0].after.state, HostState::Ok);
    EXPECT_EQ(changed[0].after.texts.statusText, "") << "an entry now, not verified yet";
}

// Changes planned on the file as it was are made on the file as another program left it.
struct ReplayCase {
    const char* name;
    std::string theirs; // what the other program left
    std::size_t applied;
    std::size_t passedOver;
    std::vector<std::string> want;
};

class Replay : public testing::TestWithParam<ReplayCase> {};

const std::string kOurs = "127.0.0.1 localhost\n192.0.2.1 a.test\n192.0.2.2 b.test\n";

TEST_P(Replay, MakesEachChangeWhereItsEntryIsStillAsItWas) {
    const ReplayCase& c = GetParam();
    TableSession t(kOurs);
    // Ours: a.test gets a new address, b.test goes, c.test comes.
    ChangeSet planned = t.session.setHost({"192.0.2.11", "a.test", {}, "", false});
    for (auto& change : t.session.removeEntries(t.session.entriesNamed("b.test")))
        planned.push_back(change);
    for (auto& change : t.session.addEntry({"192.0.2.3", "c.test", {}, "", false}))
        planned.push_back(change);
    t.session.apply(planned);

    t.read(c.theirs);
    const ReplayOutcome outcome = t.session.replay(planned);
    EXPECT_EQ(outcome.applied.size(), c.applied);
    EXPECT_EQ(outcome.passedOver.size(), c.passedOver);
    EXPECT_EQ(t.entries(), c.want);
    // What was made can be taken back on the new table.
    t.session.apply(outcome.applied, false);
    TableSession theirs(c.theirs);
    EXPECT_EQ(t.entries(), theirs.entries());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Replay,
    testing::Values(
        ReplayCase{"TheyAppendedALine",
                   kOurs + "198.51.100.1 vpn.test\n",
                   3,
                   0,
                   {"127.0.0.1 localhost |", "192.0.2.11 a.test |", "198.51.100.1 vpn.test |",
                    "192.0.2.3 c.test |"}},
        // Their change of a.test stays; ours of it is passed over.
        ReplayCase{"TheyChangedOurEntry",
                   "127.0.0.1 localhost\n203.0.113.1 a.test\n192.0.2.2 b.test\n",
                   2,
                   1,
                   {"127.0.0.1 localhost |", "203.0.113.1 a.test |", "192.0.2.3 c.test |"}},
        ReplayCase{"TheyRemovedWhatWeRemove",
                   "127.0.0.1 localhost\n192.0.2.1 a.test\n",
                   2,
                   1,
                   {"127.0.0.1 localhost |", "192.0.2.11 a.test |", "192.0.2.3 c.test |"}},
        ReplayCase{"TheyAddedOurLine",
                   kOurs + "192.0.2.3 c.test\n",
                   2,
                   1,
                   {"127.0.0.1 localhost |", "192.0.2.11 a.test |", "192.0.2.3 c.test |"}}),
    [](const auto& info) { return std::string(info.param.name); });

// A program that takes no lock writes into the file in the last moment before it is replaced:
// its line is not lost with the old file; the change is made again on its text.
TEST(WriteChanges, ALateWriteOfAnotherProgramIsKept) {
    TempDir dir;
    std::filesystem::create_directory(dir / "etc");
    dir.write("etc/hosts", kStock);
    FakeResolver dns;
    AppPaths paths;
    paths.etcDir = dir / "etc";
    paths.workDir = dir.path();
    HostsSession session(paths, dns);
    session.readHosts();
    const ChangeSet added = session.addEntry({"192.0.2.7", "nas.test", {}, "", false});
    session.apply(added);
    int writes = 0;
    session.hostsFile.setAfterComparison([&] {
        if (writes++ == 0)
            std::ofstream(dir / "etc/hosts", std::ios::app) << "10.8.0.1\tvpn.test\n";
    });
    const auto outcome = session.writeChanges(added);
    EXPECT_TRUE(outcome.write.hosts.ok) << outcome.write.hosts.message;
    EXPECT_TRUE(outcome.reread);
    EXPECT_TRUE(outcome.passedOver.empty());
    EXPECT_EQ(dir.read("etc/hosts"), kStock + "10.8.0.1\tvpn.test\n192.0.2.7\tnas.test\n");
}

// An edit that began on an earlier reading finds its entry again only where that line is still
// as it was: by host name and address, then every field written in the file.
TEST(EntryOperations, FindEntryFindsTheLineAsItWasOnAnotherReading) {
    TableSession t(kStock);
    const EntryState debian = EntryState::of(*t.session.entriesNamed("debian.example").front());
    const EntryState off = EntryState::of(*t.session.entriesNamed("off.test").front());
    struct Case {
        std::string theirs;
        bool debianFound;
    };
    for (const Case& c : {
             Case{"10.8.0.1\tvpn.test\n" + kStock, true},
             Case{"127.0.1.1\tdebian.example\tdebian other\n", false},
             Case{"# 127.0.1.1\tdebian.example\tdebian\n", false},
             Case{"127.0.1.2\tdebian.example\tdebian\n", false},
             Case{"127.0.0.1\tlocalhost\n", false},
         }) {
        SCOPED_TRACE(c.theirs);
        t.read(c.theirs);
        HostEntry* found = t.session.findEntry(debian);
        ASSERT_EQ(found != nullptr, c.debianFound);
        if (found) {
            EXPECT_EQ(found->hostName(), "debian.example");
            EXPECT_FALSE(found->removed());
        }
    }
    t.read(kStock);
    HostEntry* again = t.session.findEntry(off);
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(again->disabled()) << "a switched-off line is found as switched off";
}

} // namespace
