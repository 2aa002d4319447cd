#include "hosts/hostentry.h"
#include "hosts/hosttable.h"
#include "hosts/lists.h"
#include "support/fakeresolver.h"
#include "support/tempdir.h"
#include "verify/runreport.h"
#include "verify/verifyrun.h"

#include <algorithm>
#include <chrono>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::IsEmpty;

namespace {

struct Row {
    std::string name;
    std::string address;
    HostState state = HostState::Ok;
    bool removed = false;
};

const char* outcomeWord(LookupOutcome outcome) {
    switch (outcome) {
    case LookupOutcome::Passed:
        return "passed";
    case LookupOutcome::Confirmed:
        return "confirmed";
    case LookupOutcome::NewAddress:
        return "new";
    case LookupOutcome::Unknown:
        return "unknown";
    case LookupOutcome::NoAnswer:
        return "no answer";
    }
    return "";
}

const char* scopeWord(RunScope scope) {
    switch (scope) {
    case RunScope::All:
        return "all";
    case RunScope::UnresolvedOnly:
        return "unresolved";
    case RunScope::Selected:
        return "selected";
    }
    return "";
}

// What a run reported, seen from its own thread, as short texts in order ("started all 3",
// "result moved.test new", "progress 1", "save", "finished"). `note` adds what the test wants
// to see at the moment of each report (" moved" while the HOSTS file is not in its place).
class RecordedReports {
public:
    RecordedReports(RunReporter& reporter, const HostTable& table) {
        QObject::connect(&reporter, &RunReporter::refused, [this] { record("refused"); });
        QObject::connect(&reporter, &RunReporter::started, [this](RunScope scope, std::size_t n) {
            record(std::string("started ") + scopeWord(scope) + " " + std::to_string(n));
        });
        QObject::connect(&reporter, &RunReporter::entryResults, [this](const EntryResults& rs) {
            for (const EntryResult& r : rs)
                record("result " + r.texts.hostName + " " + outcomeWord(r.outcome));
            std::lock_guard lock(m_mutex);
            m_results.append(rs);
            ++m_batches;
        });
        QObject::connect(&reporter, &RunReporter::progress, [this](std::size_t done, std::size_t) {
            record("progress " + std::to_string(done));
            std::lock_guard lock(m_mutex);
            m_progress.push_back(done);
        });
        QObject::connect(&reporter, &RunReporter::saveWanted, [this] {
            if (onSave)
                onSave();
            record("save");
        });
        QObject::connect(&reporter, &RunReporter::finished,
                         [this, &table](const RunCounts& counts) {
                             bool entryLockHeld = false;
                             for (const auto& entry : table)
                                 entryLockHeld = entryLockHeld || entry->entryLock.isHeld();
                             record("finished");
                             std::lock_guard lock(m_mutex);
                             m_counts = counts;
                             m_lockHeldAtFinish = table.runLock.isHeld();
                             m_entryLockHeldAtFinish = entryLockHeld;
                         });
    }
    std::function<std::string()> note;
    // What the receiver of saveWanted does (the window writes the file), before it is recorded.
    std::function<void()> onSave;

    std::vector<std::string> calls() const {
        std::lock_guard lock(m_mutex);
        return m_calls;
    }
    RunCounts counts() const {
        std::lock_guard lock(m_mutex);
        return m_counts;
    }
    std::vector<EntryResult> results() const {
        std::lock_guard lock(m_mutex);
        return {m_results.begin(), m_results.end()};
    }
    // Only those the run asked the name service about.
    std::vector<EntryResult> asked() const {
        std::vector<EntryResult> all = results();
        std::erase_if(all, [](const EntryResult& r) { return !r.asked(); });
        return all;
    }
    int batches() const {
        std::lock_guard lock(m_mutex);
        return m_batches;
    }
    std::vector<std::size_t> progress() const {
        std::lock_guard lock(m_mutex);
        return m_progress;
    }
    bool lockHeldAtFinish() const {
        std::lock_guard lock(m_mutex);
        return m_lockHeldAtFinish;
    }
    bool entryLockHeldAtFinish() const {
        std::lock_guard lock(m_mutex);
        return m_entryLockHeldAtFinish;
    }

private:
    void record(const std::string& call) {
        const std::string noted = note ? call + note() : call;
        std::lock_guard lock(m_mutex);
        m_calls.push_back(noted);
    }

    mutable std::mutex m_mutex;
    std::vector<std::string> m_calls;
    RunCounts m_counts;
    EntryResults m_results;
    int m_batches = 0;
    std::vector<std::size_t> m_progress;
    bool m_lockHeldAtFinish = false;
    bool m_entryLockHeldAtFinish = false;
};

// One table, its HOSTS directory and the fakes a run talks to.
class RunBench {
public:
    RunBench() {
        dir.write("hosts", "original\n");
        resolver.add("moved.test", "198.51.100.7");
        resolver.add("far.test", "203.0.113.10");
        IgnorePattern pattern;
        splitPattern("203.0.113.*", pattern);
        ignores.append(pattern);
        // The HOSTS file is the machine's: a run never moves or changes it (the window writes
        // it afterwards). Each report notes it if the file is not as it was at that moment.
        reports.note = [this] { return moved() ? " moved" : ""; };
    }

    void fill(const std::vector<Row>& rows) {
        for (const auto& row : rows) {
            auto* entry = table.append(
                std::make_unique<HostEntry>(row.name, row.address, "", std::vector<std::string>{}));
            entry->setState(row.state);
            if (row.state == HostState::Unresolved)
                entry->setStatusText(StatusText::unresolved);
            entry->setRemoved(row.removed);
        }
    }

    RunContext context(bool batch = false, std::size_t window = 32) {
        RunContext c{table, LookupContext{ignores, resolver}, batch, window};
        c.reporter = &reporter;
        return c;
    }

    bool moved() const { return !dir.exists("hosts") || dir.read("hosts") != "original\n"; }

    TempDir dir;
    IgnoreList ignores;
    FakeResolver resolver;
    HostTable table;
    RunReporter reporter;
    RecordedReports reports{reporter, table};
};

template <typename Fn> void onOtherThread(Fn fn) {
    std::thread(fn).join();
}

// Until `done` holds, or five seconds have passed (false then).
template <typename Pred> bool waitUntil(Pred done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

const std::vector<Row> kThreeRows = {
    {"moved.test", "192.0.2.1"},
    {"nowhere.test", "192.168.0.9"},
    {"gone.test", "192.0.2.2"},
};

struct OrderCase {
    const char* what;
    VerifyMode mode;
    bool batch;
    std::vector<Row> rows;
    std::vector<std::string> calls;
    std::vector<std::string> queries;
    bool runLockKept;
};

const std::vector<std::string> kThreeRowsReported = {
    "started all 3", "result moved.test new",    "progress 1", "result nowhere.test passed",
    "progress 2",    "result gone.test unknown", "progress 3", "save",
    "finished"};

const std::vector<OrderCase> kOrderCases = {
    {"all, interactive, with a failure",
     VerifyMode::All,
     false,
     kThreeRows,
     kThreeRowsReported,
     {"A moved.test", "A gone.test"},
     false},
    {"all, interactive, private and ignored only",
     VerifyMode::All,
     false,
     {{"nowhere.test", "192.168.0.9"}, {"x.test", "203.0.113.5"}},
     {"started all 2", "result nowhere.test passed", "progress 1", "result x.test passed",
      "progress 2", "save", "finished"},
     {},
     false},
    {"unresolved only",
     VerifyMode::UnresolvedOnly,
     false,
     {{"gone.test", "", HostState::Unresolved},
      {"moved.test", "192.0.2.1", HostState::Ok},
      {"far.test", "", HostState::Unresolved}},
     {"started unresolved 2", "result gone.test unknown", "progress 1", "result far.test new",
      "progress 2", "save", "finished"},
     {"A gone.test", "A far.test"},
     false},
    {"batch",
     VerifyMode::All,
     true,
     kThreeRows,
     kThreeRowsReported,
     {"A moved.test", "A gone.test"},
     true},
    {"batch over an empty table",
     VerifyMode::All,
     true,
     {},
     {"started all 0", "progress 0", "save", "finished"},
     {},
     true},
    {"interactive over an empty table",
     VerifyMode::All,
     false,
     {},
     {"started all 0", "progress 0", "save", "finished"},
     {},
     false},
};

TEST(VerifyRun, ReportsInOrder) {
    for (const auto& c : kOrderCases) {
        for (std::size_t window : {1u, 32u}) {
            SCOPED_TRACE(std::string(c.what) + ", lookups in flight " + std::to_string(window));
            RunBench bench;
            bench.fill(c.rows);
            // A copy left by an older version's crash is start-up's business, not a run's.
            bench.dir.write("hosts.HKB", "stale\n");
            const RunContext context = bench.context(c.batch, window);
            onOtherThread([&] { verifyRun(c.mode, context); });

            EXPECT_THAT(bench.reports.calls(), ElementsAreArray(c.calls));
            EXPECT_THAT(bench.resolver.queries(), testing::UnorderedElementsAreArray(c.queries));
            EXPECT_EQ(bench.table.runLock.isHeld(), c.runLockKept);
            EXPECT_EQ(bench.dir.read("hosts"), "original\n");
            EXPECT_EQ(bench.dir.read("hosts.HKB"), "stale\n");
            // Its end is told while the run still holds the table, so a next run's reports come
            // after it; but no entry: whoever hears it may ask the user (batch mode) and must not
            // keep an entry from the window meanwhile.
            EXPECT_TRUE(bench.reports.lockHeldAtFinish());
            EXPECT_FALSE(bench.reports.entryLockHeldAtFinish());
        }
    }
}

TEST(VerifyRun, AppliesTheOutcomeToEachEntry) {
    RunBench bench;
    bench.fill({{"moved.test", "192.0.2.1", HostState::Unresolved},
                {"gone.test", "192.0.2.2", HostState::Ok},
                {"x.test", "203.0.113.5", HostState::InvalidHost}});
    onOtherThread([&] { verifyRun(VerifyMode::All, bench.context()); });
    const auto& t = bench.table;
    EXPECT_EQ(t.at(0)->state(), HostState::Ok);
    EXPECT_EQ(t.at(0)->address(), "198.51.100.7");
    EXPECT_EQ(t.at(0)->statusText(), "OK");
    EXPECT_EQ(t.at(1)->state(), HostState::InvalidHost);
    EXPECT_EQ(t.at(1)->statusText(), "Invalid Host");
    EXPECT_EQ(t.at(1)->address(), "192.0.2.2");
    EXPECT_EQ(t.at(2)->state(), HostState::Ok);
    EXPECT_EQ(t.at(2)->statusText(), "Not asked: ignored");
}

struct BusyCase {
    const char* what;
    std::function<void(const RunContext&, HostTable&)> start;
};

const std::vector<BusyCase> kBusyCases = {
    {"verify all", [](const RunContext& c, HostTable&) { verifyRun(VerifyMode::All, c); }},
    {"verify unresolved",
     [](const RunContext& c, HostTable&) { verifyRun(VerifyMode::UnresolvedOnly, c); }},
    {"verify selected",
     [](const RunContext& c, HostTable& t) {
         verifySelectedRun({t.at(0), t.at(1)}, c);
     }},
};

TEST(VerifyRun, BusyRunLockIsOnlyReportedRefused) {
    for (const auto& c : kBusyCases) {
        SCOPED_TRACE(c.what);
        RunBench bench;
        bench.fill({{"moved.test", "192.0.2.1", HostState::Unresolved},
                    {"gone.test", "192.0.2.2", HostState::Unresolved}});
        ASSERT_TRUE(bench.table.runLock.tryLock()); // an Add dialog is open
        const RunContext context = bench.context();
        onOtherThread([&] { c.start(context, bench.table); });
        bench.table.runLock.unlock();

        EXPECT_THAT(bench.reports.calls(), ElementsAre("refused"));
        EXPECT_THAT(bench.resolver.queries(), IsEmpty());
        EXPECT_EQ(bench.table.at(0)->state(), HostState::Unresolved);
    }
}

TEST(VerifyRun, BatchRunKeepsRunLockSoALaterRunIsRefused) {
    RunBench bench;
    bench.fill(kThreeRows);
    const RunContext context = bench.context(true);
    onOtherThread([&] { verifyRun(VerifyMode::All, context); });
    const auto before = bench.reports.calls().size();
    // From this thread, which lives on: a thread started now could be given the ended run
    // thread's id, which the lock would take for its owner.
    verifyRun(VerifyMode::All, bench.context());
    const auto calls = bench.reports.calls();
    ASSERT_EQ(calls.size(), before + 1);
    EXPECT_EQ(calls.back(), "refused");
}

TEST(VerifyRun, RemovedEntryIsNeitherVerifiedNorCounted) {
    RunBench bench;
    bench.fill({{"moved.test", "192.0.2.1"},
                {"far.test", "192.0.2.8", HostState::InvalidHost, true},
                {"gone.test", "192.0.2.2"}});
    bench.table.at(1)->setStatusText(StatusText::invalidHost);
    onOtherThread([&] { verifyRun(VerifyMode::All, bench.context()); });
    EXPECT_EQ(bench.reports.counts().entries, 2u);
    EXPECT_THAT(bench.reports.progress(), ElementsAre(1u, 2u));
    EXPECT_THAT(bench.resolver.queries(),
                testing::UnorderedElementsAre("A moved.test", "A gone.test"));
    EXPECT_EQ(bench.table.at(1)->address(), "192.0.2.8");
    EXPECT_EQ(bench.table.at(1)->statusText(), "Invalid Host");
}

// An entry switched off is kept as it is for later: no run looks it up or changes it.
TEST(VerifyRun, EntrySwitchedOffIsNeverVerified) {
    for (bool selected : {false, true}) {
        SCOPED_TRACE(selected);
        RunBench bench;
        bench.fill({{"moved.test", "192.0.2.1"}, {"far.test", "192.0.2.8"}});
        bench.table.at(0)->setDisabled(true);
        const auto& t = bench.table;
        onOtherThread([&] {
            if (selected)
                verifySelectedRun({t.at(0), t.at(1)}, bench.context());
            else
                verifyRun(VerifyMode::All, bench.context());
        });
        EXPECT_THAT(bench.resolver.queries(), ElementsAre("A far.test"));
        EXPECT_EQ(t.at(0)->address(), "192.0.2.1");
        EXPECT_EQ(t.at(0)->statusText(), "") << "never verified";
        EXPECT_EQ(t.at(1)->address(), "203.0.113.10");
    }
}

TEST(VerifyRun, EntryOpenInAChangeDialogIsSkippedAndNotCounted) {
    for (std::size_t window : {1u, 32u}) {
        SCOPED_TRACE(window);
        RunBench bench;
        bench.fill({{"gone.test", "192.0.2.2"}, {"moved.test", "192.0.2.1"}});
        HostEntry* open = bench.table.at(0);
        ASSERT_TRUE(open->entryLock.tryLock()); // the Change dialog, on this thread
        onOtherThread([&] { verifyRun(VerifyMode::All, bench.context(false, window)); });
        open->entryLock.unlock();

        EXPECT_EQ(open->state(), HostState::Ok);
        EXPECT_EQ(open->statusText(), "");
        EXPECT_EQ(bench.table.at(1)->address(), "198.51.100.7");
        EXPECT_THAT(bench.resolver.queries(), ElementsAre("A moved.test"));
        // gone.test would have been unknown: it is not counted.
        const RunCounts counts = bench.reports.counts();
        EXPECT_EQ(counts.entries, 2u);
        EXPECT_EQ(counts.done, 1u);
        EXPECT_EQ(counts.unknown, 0u);
        EXPECT_EQ(counts.changed, 1u);
    }
}

std::vector<Row> mixedRows(int count) {
    std::vector<Row> rows;
    for (int i = 0; i < count; ++i) {
        const std::string n = std::to_string(i);
        switch (i % 6) {
        case 0:
            rows.push_back({"moved.test", "192.0.2." + n, HostState::Unresolved});
            break;
        case 1:
            rows.push_back({"gone" + n + ".test", "192.0.2." + n});
            break;
        case 2:
            rows.push_back({"p" + n + ".test", "10.0.0." + n, HostState::Unresolved});
            break;
        case 3:
            rows.push_back({"far.test", "198.51.100." + n, HostState::Ok, i % 4 == 3});
            break;
        case 4:
            rows.push_back({"ign" + n + ".test", "203.0.113." + n, HostState::InvalidHost});
            break;
        default:
            rows.push_back({"", "192.0.2." + n});
            break;
        }
    }
    return rows;
}

// What a run reports of each entry, in the order reported: the texts it left.
std::vector<std::string> loggedRun(std::size_t window) {
    RunBench bench;
    bench.reports.note = nullptr;
    bench.fill(mixedRows(60));
    // Later lookups answer sooner, so in flight they complete out of table order.
    bench.resolver.during = [](const std::string& query) {
        std::this_thread::sleep_for(std::chrono::microseconds(3000 - 40 * query.size() * 7 % 2900));
    };
    EXPECT_TRUE(bench.table.at(7)->entryLock.tryLock());
    onOtherThread([&] { verifyRun(VerifyMode::All, bench.context(false, window)); });
    bench.table.at(7)->entryLock.unlock();
    if (window > 1) {
        EXPECT_GT(bench.resolver.maxInFlight(), 1);
    }
    std::vector<std::string> log = bench.reports.calls();
    for (const EntryResult& r : bench.reports.results()) {
        const HostEntry::Texts& t = r.texts;
        log.push_back("entry " + t.hostName + " " + t.statusText + " " + t.address);
    }
    return log;
}

TEST(VerifyRun, LookupsInFlightChangeNothingThatCanBeSeen) {
    const auto oneByOne = loggedRun(1);
    const auto inFlight = loggedRun(32);
    EXPECT_GT(std::count_if(oneByOne.begin(), oneByOne.end(),
                            [](const std::string& s) { return s.starts_with("entry "); }),
              20);
    EXPECT_EQ(oneByOne, inFlight);
}

TEST(VerifyRun, KeepsTheNumberOfLookupsInFlightBounded) {
    for (std::size_t window : {1u, 4u, 16u}) {
        SCOPED_TRACE(window);
        RunBench bench;
        std::vector<Row> rows(64, Row{"gone.test", "192.0.2.1"});
        bench.fill(rows);
        // Every lookup waits until the window has been full once (or ten seconds pass), so
        // the run must really have `window` lookups going at the same time.
        std::atomic<bool> full{false};
        bench.resolver.during = [&](const std::string&) {
            if (bench.resolver.inFlight() >= int(window))
                full = true;
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (!full && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        };
        onOtherThread([&] { verifyRun(VerifyMode::All, bench.context(false, window)); });
        EXPECT_EQ(bench.resolver.maxInFlight(), int(window));
        EXPECT_EQ(bench.resolver.queries().size(), 64u);
    }
}

TEST(VerifyRun, ALookupWaitingForATimeOutDoesNotHoldUpTheOthers) {
    RunBench bench;
    bench.fill({{"dead.test", "192.0.2.1"}});
    std::vector<Row> rows(9, Row{"moved.test", "192.0.2.2"});
    bench.fill(rows);
    // The first lookup waits until the nine behind it are done (or ten seconds pass).
    std::atomic<bool> waitedInVain{false};
    bench.resolver.during = [&](const std::string& query) {
        if (query != "A dead.test")
            return;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (bench.resolver.queries().size() < 10 || bench.resolver.inFlight() > 1) {
            if (std::chrono::steady_clock::now() > until) {
                waitedInVain = true;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    };
    onOtherThread([&] { verifyRun(VerifyMode::All, bench.context(false, 4)); });
    EXPECT_FALSE(waitedInVain);
    EXPECT_EQ(bench.table.at(9)->address(), "198.51.100.7");
}

TEST(VerifySelectedRun, VerifiesTheSelectionInTableOrderWithTheFileInPlace) {
    RunBench bench;
    bench.fill({{"moved.test", "192.0.2.1"},
                {"gone.test", "192.0.2.2"},
                {"far.test", "192.0.2.3", HostState::Ok, true},
                {"far.test", "192.0.2.4"}});
    std::vector<std::string> fileDuringLookups;
    bench.resolver.during = [&](const std::string&) {
        fileDuringLookups.push_back(bench.moved() ? "moved" : "in place");
    };
    const auto& t = bench.table;
    onOtherThread([&] { verifySelectedRun({t.at(3), t.at(2), t.at(1)}, bench.context(false, 1)); });

    EXPECT_THAT(bench.reports.calls(),
                ElementsAre("started selected 2", "result gone.test unknown", "progress 1",
                            "result far.test new", "progress 2", "save", "finished"));
    EXPECT_EQ(bench.reports.counts().scope, RunScope::Selected);
    EXPECT_THAT(bench.resolver.queries(),
                testing::UnorderedElementsAre("A gone.test", "A far.test"));
    EXPECT_THAT(fileDuringLookups, ElementsAre("in place", "in place"));
    EXPECT_EQ(t.at(0)->address(), "192.0.2.1"); // not selected
    EXPECT_EQ(t.at(1)->state(), HostState::InvalidHost);
    EXPECT_EQ(t.at(2)->address(), "192.0.2.3"); // removed
    EXPECT_EQ(t.at(3)->address(), "203.0.113.10");
    EXPECT_FALSE(t.runLock.isHeld());
}

// Block lists: a run decides 0.0.0.0 and 127.x entries without asking, whatever else the
// table holds, so the file's sinkholes survive Verify All.
TEST(VerifyRun, LeavesSinkholeAndLoopbackEntriesAsTheyAre) {
    for (std::size_t window : {1u, 32u}) {
        SCOPED_TRACE(window);
        RunBench bench;
        bench.resolver.add("ads.test", "198.51.100.66");
        bench.resolver.add("localhost", "198.51.100.67");
        bench.fill({{"localhost", "127.0.0.1"},
                    {"ads.test", "0.0.0.0", HostState::InvalidHost},
                    {"moved.test", "192.0.2.1"}});
        onOtherThread([&] { verifyRun(VerifyMode::All, bench.context(false, window)); });
        EXPECT_THAT(bench.resolver.queries(), ElementsAre("A moved.test"));
        EXPECT_EQ(bench.table.at(0)->address(), "127.0.0.1");
        EXPECT_EQ(bench.table.at(0)->state(), HostState::Ok);
        EXPECT_EQ(bench.table.at(1)->address(), "0.0.0.0");
        EXPECT_EQ(bench.table.at(1)->statusText(), "Not asked: block list");
        EXPECT_EQ(bench.table.at(0)->statusText(), "Not asked: loopback");
        EXPECT_EQ(bench.table.at(2)->address(), "198.51.100.7");
    }
}

} // namespace

namespace {

// Stopping ends the walk: the entries done keep their result, the others keep theirs, and the
// run still ends as usual (the file written once, the menus restored).
struct StopCase {
    const char* what;
    bool selected;
};

class StopRun : public testing::TestWithParam<StopCase> {};

TEST_P(StopRun, KeepsWhatIsDoneAndLeavesTheRest) {
    RunBench bench;
    bench.fill(
        {{"moved.test", "192.0.2.1"}, {"gone.test", "192.0.2.2"}, {"far.test", "192.0.2.3"}});
    RunControl control;
    // The first question stops the run: its answer still counts.
    bench.resolver.during = [&](const std::string&) { control.stop = true; };
    RunContext context = bench.context(false, 1); // one lookup at a time
    context.control = &control;
    onOtherThread([&] {
        if (GetParam().selected)
            verifySelectedRun({bench.table.at(0), bench.table.at(1), bench.table.at(2)}, context);
        else
            verifyRun(VerifyMode::All, context);
    });
    const auto& t = bench.table;
    EXPECT_EQ(t.at(0)->address(), "198.51.100.7") << "the entry asked about is finished";
    EXPECT_EQ(t.at(1)->state(), HostState::Ok) << "gone.test was never asked about";
    EXPECT_EQ(t.at(2)->address(), "192.0.2.3");
    EXPECT_EQ(bench.reports.counts().done, 1u);
    EXPECT_TRUE(bench.reports.counts().stopped);
    const auto calls = bench.reports.calls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "save"), 1);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "finished"), 1);
}

INSTANTIATE_TEST_SUITE_P(Runs, StopRun,
                         testing::Values(StopCase{"All", false}, StopCase{"Selected", true}),
                         [](const testing::TestParamInfo<StopCase>& info) {
                             return std::string(info.param.what);
                         });

} // namespace

namespace {

// What a run did, counted entry by entry: names asked apart from addresses passed over, new
// addresses taken apart from those only proposed, unknown names apart from those without an
// answer in time.
TEST(VerifyRun, CountsAndReportsWhatItDid) {
    for (const NewAddressUse use : {NewAddressUse::Take, NewAddressUse::Propose}) {
        for (std::size_t window : {1u, 32u}) {
            const bool propose = use == NewAddressUse::Propose;
            SCOPED_TRACE(std::string(propose ? "propose" : "take") + ", window " +
                         std::to_string(window));
            RunBench bench;
            bench.resolver.add("stays.test", "198.51.100.8");
            bench.resolver.add("new.test", "198.51.100.9");
            bench.resolver.add("intranet.corp", "198.51.100.50");
            bench.resolver.add("broadcasthost", "198.51.100.51");
            bench.resolver.silent.insert("silent.test");
            bench.fill({{"localhost", "127.0.0.1"},
                        {"ads.test", "0.0.0.0"},
                        {"broadcasthost", "255.255.255.255"},
                        {"intranet.corp", "10.8.0.5"},
                        {"printer.lan", "192.168.1.20"},
                        {"ign.test", "203.0.113.5"},
                        {"moved.test", "192.0.2.1"},
                        {"stays.test", "198.51.100.8"},
                        {"gone.test", "192.0.2.2"},
                        {"silent.test", "192.0.2.3", HostState::InvalidHost},
                        {"new.test", "", HostState::Unresolved},
                        {"off.test", "192.0.2.4"},
                        {"notread.test", "127.1", HostState::NotRead}});
            bench.table.at(9)->setStatusText(StatusText::invalidHost);
            bench.table.at(11)->setDisabled(true);
            RunContext context = bench.context(false, window);
            context.newAddresses = use;
            onOtherThread([&] { verifyRun(VerifyMode::All, context); });

            const RunCounts c = bench.reports.counts();
            EXPECT_EQ(c.scope, RunScope::All);
            EXPECT_EQ(c.entries, 11u);
            EXPECT_EQ(c.done, 11u);
            EXPECT_EQ(c.asked, 5u);
            EXPECT_EQ(c.confirmed, 1u);
            EXPECT_EQ(c.changed, propose ? 1u : 2u);
            EXPECT_EQ(c.proposed, propose ? 1u : 0u);
            EXPECT_EQ(c.unknown, 1u);
            EXPECT_EQ(c.noAnswer, 1u);
            EXPECT_EQ(c.blockList, 2u);
            EXPECT_EQ(c.loopback, 1u);
            EXPECT_EQ(c.privateRange, 2u);
            EXPECT_EQ(c.ignored, 1u);
            EXPECT_EQ(c.notRead, 1u);
            EXPECT_EQ(c.passedOver(), 7u);
            EXPECT_FALSE(c.stopped);
            EXPECT_EQ(bench.reports.progress().back(), 11u);

            const auto& t = bench.table;
            EXPECT_THAT(bench.resolver.queries(),
                        // Asked in parallel when the window is wider than one: in any order.
                        testing::UnorderedElementsAre("A moved.test", "A stays.test", "A gone.test",
                                                      "A silent.test", "A new.test"));
            EXPECT_EQ(t.at(2)->address(), "255.255.255.255");
            EXPECT_EQ(t.at(3)->address(), "10.8.0.5");
            EXPECT_EQ(t.at(6)->address(), propose ? "192.0.2.1" : "198.51.100.7");
            EXPECT_EQ(t.at(6)->statusText(), propose ? "Other address in DNS" : "OK");
            EXPECT_EQ(t.at(8)->state(), HostState::InvalidHost);
            // No answer in time says nothing: the entry keeps its address, state and status.
            EXPECT_EQ(t.at(9)->address(), "192.0.2.3");
            EXPECT_EQ(t.at(9)->state(), HostState::InvalidHost);
            EXPECT_EQ(t.at(9)->statusText(), "Invalid Host");
            EXPECT_EQ(t.at(10)->address(), "198.51.100.9");
            EXPECT_EQ(t.at(10)->state(), HostState::Ok);
            EXPECT_EQ(t.at(11)->statusText(), "");

            const auto results = bench.reports.asked();
            ASSERT_EQ(results.size(), 5u);
            EXPECT_EQ(results[0].entry, t.at(6));
            EXPECT_EQ(results[0].outcome, LookupOutcome::NewAddress);
            EXPECT_EQ(results[0].found, "198.51.100.7");
            EXPECT_EQ(results[0].taken, !propose);
            EXPECT_EQ(results[0].texts.address, propose ? "192.0.2.1" : "198.51.100.7");
            EXPECT_EQ(results[1].outcome, LookupOutcome::Confirmed);
            EXPECT_EQ(results[2].outcome, LookupOutcome::Unknown);
            EXPECT_EQ(results[3].outcome, LookupOutcome::NoAnswer);
            EXPECT_EQ(results[4].entry, t.at(10));
            EXPECT_TRUE(results[4].taken) << "an entry without an address takes what is found";
            // Each result holds the entry before and after, which the window's undo step for
            // the run is made of.
            EXPECT_EQ(results[0].before.address, "192.0.2.1");
            EXPECT_EQ(results[4].before.address, "");
            EXPECT_EQ(results[4].stateBefore, HostState::Unresolved);
            EXPECT_EQ(results[4].state, HostState::Ok);
            for (const EntryResult& r : bench.reports.results()) {
                SCOPED_TRACE(r.texts.hostName);
                EXPECT_EQ(r.texts.address, r.entry->address());
                EXPECT_EQ(r.texts.statusText, r.entry->statusText());
                EXPECT_EQ(r.state, r.entry->state());
            }
            // Passed over and changed (their status says why), or asked: the disabled entry
            // and the line the resolver does not read are neither.
            EXPECT_EQ(bench.reports.results().size(), 11u);
        }
    }
}

// A line whose first field is a host name is no line the resolver reads. Its name is looked up
// and the address found proposed like any other new address (the review applies it); a run that
// takes new addresses makes it an entry. What else is found leaves it a line not read, and a
// line the resolver refuses for another reason is passed over.
TEST(VerifyRun, ProposesAnAddressForALineWhoseFirstFieldIsAName) {
    for (const NewAddressUse use : {NewAddressUse::Take, NewAddressUse::Propose}) {
        const bool propose = use == NewAddressUse::Propose;
        SCOPED_TRACE(propose ? "propose" : "take");
        RunBench bench;
        bench.resolver.add("nas.test", "192.0.2.9");
        bench.fill({{"nas.test", "nas-box", HostState::NotRead},
                    {"gone.test", "gone-box", HostState::NotRead},
                    {"short.test", "127.1", HostState::NotRead}});
        RunContext context = bench.context(false, 32);
        context.newAddresses = use;
        onOtherThread([&] { verifyRun(VerifyMode::All, context); });

        const auto& t = bench.table;
        EXPECT_THAT(bench.resolver.queries(),
                    testing::UnorderedElementsAre("A nas.test", "A gone.test"));
        const RunCounts c = bench.reports.counts();
        EXPECT_EQ(c.entries, 2u);
        EXPECT_EQ(c.notRead, 1u);
        const auto results = bench.reports.asked();
        ASSERT_EQ(results.size(), 2u);
        EXPECT_EQ(results[0].entry, t.at(0));
        EXPECT_EQ(results[0].outcome, LookupOutcome::NewAddress);
        EXPECT_EQ(results[0].found, "192.0.2.9");
        EXPECT_EQ(results[0].taken, !propose);
        EXPECT_EQ(t.at(0)->address(), propose ? "nas-box" : "192.0.2.9");
        EXPECT_EQ(t.at(0)->state(), propose ? HostState::NotRead : HostState::Ok);
        EXPECT_EQ(results[1].outcome, LookupOutcome::Unknown);
        EXPECT_EQ(t.at(1)->state(), HostState::NotRead);
        EXPECT_EQ(t.at(1)->address(), "gone-box");
        EXPECT_EQ(t.at(2)->state(), HostState::NotRead);
    }
}

// A block list's results and progress come in steps, not entry by entry; a second run, which
// changes nothing, reports no entry at all.
TEST(VerifyRun, ReportsABlockListInSteps) {
    RunBench bench;
    bench.fill(std::vector<Row>(1000, Row{"ads.test", "0.0.0.0"}));
    onOtherThread([&] { verifyRun(VerifyMode::All, bench.context()); });
    const auto results = bench.reports.results();
    EXPECT_EQ(results.size(), 1000u);
    EXPECT_TRUE(std::all_of(results.begin(), results.end(), [](const EntryResult& r) {
        return !r.asked() && r.texts.statusText == "Not asked: block list";
    }));
    EXPECT_LE(bench.reports.batches(), 101);
    EXPECT_EQ(bench.reports.counts().blockList, 1000u);
    const auto progress = bench.reports.progress();
    EXPECT_LE(progress.size(), 102u);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_EQ(progress.back(), 1000u);

    RunBench again;
    again.fill(std::vector<Row>(1000, Row{"ads.test", "0.0.0.0"}));
    for (const auto& entry : again.table)
        entry->setStatusText(StatusText::notAskedBlockList);
    onOtherThread([&] { verifyRun(VerifyMode::All, again.context()); });
    EXPECT_TRUE(again.reports.results().empty());
    EXPECT_EQ(again.reports.counts().blockList, 1000u);
}

// Stop ends a run at once, while its lookups still wait for a name server: the run's end comes
// without them, their entries keep what they had, and their answers, when they come, go nowhere.
TEST(VerifyRun, StopEndsTheRunWithoutWaitingForTheLookupsInFlight) {
    for (bool selected : {false, true}) {
        SCOPED_TRACE(selected);
        RunBench bench;
        bench.fill(
            {{"moved.test", "192.0.2.1"}, {"far.test", "192.0.2.3"}, {"gone.test", "192.0.2.2"}});
        bench.resolver.hold();
        RunControl control;
        RunContext context = bench.context(false, 32);
        context.control = &control;
        const auto& t = bench.table;
        std::thread run([&] {
            if (selected)
                verifySelectedRun({t.at(0), t.at(1), t.at(2)}, context);
            else
                verifyRun(VerifyMode::All, context);
        });
        ASSERT_TRUE(waitUntil([&] { return bench.resolver.heldBack() == 3; }));
        control.requestStop();
        run.join();
        // Joined while the name server still holds every answer back.
        EXPECT_EQ(bench.resolver.heldBack(), 3);
        const RunCounts counts = bench.reports.counts();
        EXPECT_TRUE(counts.stopped);
        EXPECT_EQ(counts.done, 0u);
        EXPECT_EQ(counts.entries, 3u);
        const auto calls = bench.reports.calls();
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "save"), 1);
        EXPECT_EQ(calls.back(), "finished");
        EXPECT_FALSE(t.runLock.isHeld());

        bench.resolver.release();
        ASSERT_TRUE(waitUntil([&] { return bench.resolver.busy() == 0; }));
        for (std::size_t i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            HostEntry* entry = t.at(i);
            EXPECT_EQ(entry->address(), i == 0 ? "192.0.2.1" : i == 1 ? "192.0.2.3" : "192.0.2.2");
            EXPECT_EQ(entry->state(), HostState::Ok);
            EXPECT_EQ(entry->statusText(), "");
            EXPECT_TRUE(entry->entryLock.tryLock()) << "the run let go of it";
            entry->entryLock.unlock();
        }
    }
}

} // namespace
