#include "hosts/hostentry.h"
#include "hosts/hosttable.h"
#include "hosts/lists.h"
#include "recordingrunui.h"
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

// What a run reported, seen from its own thread: started, each result and finished go into the
// window's log, where their order among the window's calls shows.
class RecordedReports {
public:
    RecordedReports(RunReporter& reporter, RecordingRunUi& ui, const HostTable& table) {
        QObject::connect(&reporter, &RunReporter::started,
                         [&ui](std::size_t n) { ui.record("started " + std::to_string(n)); });
        QObject::connect(&reporter, &RunReporter::progress, [this](std::size_t done, std::size_t) {
            std::lock_guard lock(m_mutex);
            m_progress.push_back(done);
        });
        QObject::connect(&reporter, &RunReporter::entryResult, [this, &ui](const EntryResult& r) {
            ui.record("result " + r.texts.hostName + " " + outcomeWord(r.outcome));
            std::lock_guard lock(m_mutex);
            m_results.push_back(r);
        });
        QObject::connect(&reporter, &RunReporter::finished,
                         [this, &ui, &table](const RunCounts& counts) {
                             ui.record("finished");
                             std::lock_guard lock(m_mutex);
                             m_counts = counts;
                             m_lockHeldAtFinish = table.runLock.isHeld();
                         });
    }
    RunCounts counts() const {
        std::lock_guard lock(m_mutex);
        return m_counts;
    }
    std::vector<EntryResult> results() const {
        std::lock_guard lock(m_mutex);
        return m_results;
    }
    std::vector<std::size_t> progress() const {
        std::lock_guard lock(m_mutex);
        return m_progress;
    }
    bool lockHeldAtFinish() const {
        std::lock_guard lock(m_mutex);
        return m_lockHeldAtFinish;
    }

private:
    mutable std::mutex m_mutex;
    RunCounts m_counts;
    std::vector<EntryResult> m_results;
    std::vector<std::size_t> m_progress;
    bool m_lockHeldAtFinish = false;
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
        // it afterwards). Each call notes it if the file is not as it was at that moment.
        ui.note = [this] { return moved() ? " moved" : ""; };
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

    RunContext context(bool batch = false, bool sound = false, std::size_t window = 32) {
        RunContext c{table, LookupContext{ignores, resolver}, ui, batch, sound, window};
        c.reporter = &reporter;
        return c;
    }

    bool moved() const { return !dir.exists("hosts") || dir.read("hosts") != "original\n"; }

    TempDir dir;
    IgnoreList ignores;
    FakeResolver resolver;
    RecordingRunUi ui;
    HostTable table;
    RunReporter reporter;
    RecordedReports reports{reporter, ui, table};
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
    bool sound;
    std::vector<Row> rows;
    std::vector<std::string> calls;
    std::vector<std::string> queries;
    bool runLockKept;
};

const std::vector<OrderCase> kOrderCases = {
    {"all, interactive, with a failure",
     VerifyMode::All,
     false,
     false,
     kThreeRows,
     {"quick-add off", "slider in", "menu off", "started 3", "arm 2", "result moved.test new",
      "arm 5", "arm 9", "result gone.test unknown", "status Done Verifying", "slider out", "save",
      "menu on", "finished", "quick-add on"},
     {"A moved.test", "A gone.test"},
     false},
    {"all, interactive, private and ignored only",
     VerifyMode::All,
     false,
     false,
     {{"nowhere.test", "192.168.0.9"}, {"x.test", "203.0.113.5"}},
     {"quick-add off", "slider in", "menu off", "started 2", "arm 4", "arm 9",
      "status Done Verifying", "slider out", "save", "menu on", "finished", "quick-add on"},
     {},
     false},
    {"unresolved only",
     VerifyMode::UnresolvedOnly,
     false,
     false,
     {{"gone.test", "", HostState::Unresolved},
      {"moved.test", "192.0.2.1", HostState::Ok},
      {"far.test", "", HostState::Unresolved}},
     {"quick-add off", "menu off", "started 2", "result gone.test unknown", "result far.test new",
      "status Done Verifying", "save", "menu on", "finished", "quick-add on"},
     {"A gone.test", "A far.test"},
     false},
    {"batch with sound",
     VerifyMode::All,
     true,
     true,
     kThreeRows,
     {"quick-add off", "slider in", "menu off", "started 3", "arm 2", "result moved.test new",
      "arm 5", "arm 9", "result gone.test unknown", "save", "finished", "sound", "close",
      "quick-add on"},
     {"A moved.test", "A gone.test"},
     true},
    {"batch without sound",
     VerifyMode::All,
     true,
     false,
     kThreeRows,
     {"quick-add off", "slider in", "menu off", "started 3", "arm 2", "result moved.test new",
      "arm 5", "arm 9", "result gone.test unknown", "save", "finished", "message 1388", "close",
      "quick-add on"},
     {"A moved.test", "A gone.test"},
     true},
    {"batch over an empty table",
     VerifyMode::All,
     true,
     false,
     {},
     {"quick-add off", "slider in", "menu off", "started 0", "save", "finished", "message 1388",
      "close", "quick-add on"},
     {},
     true},
    {"interactive over an empty table",
     VerifyMode::All,
     false,
     false,
     {},
     {"quick-add off", "slider in", "menu off", "started 0", "status Done Verifying", "slider out",
      "save", "menu on", "finished", "quick-add on"},
     {},
     false},
};

TEST(VerifyRun, TalksToTheWindowInOrder) {
    for (const auto& c : kOrderCases) {
        for (std::size_t window : {1u, 32u}) {
            SCOPED_TRACE(std::string(c.what) + ", lookups in flight " + std::to_string(window));
            RunBench bench;
            bench.fill(c.rows);
            // A copy left by an older version's crash is start-up's business, not a run's.
            bench.dir.write("hosts.HKB", "stale\n");
            bool lockHeldWhileWaiting = false;
            bench.ui.whileWaiting = [&] {
                for (const auto& entry : bench.table)
                    lockHeldWhileWaiting = lockHeldWhileWaiting || entry->entryLock.isHeld();
            };
            const RunContext context = bench.context(c.batch, c.sound, window);
            onOtherThread([&] { verifyRun(c.mode, context); });

            EXPECT_THAT(bench.ui.calls(), ElementsAreArray(c.calls));
            EXPECT_THAT(bench.resolver.queries(), testing::UnorderedElementsAreArray(c.queries));
            EXPECT_FALSE(lockHeldWhileWaiting);
            EXPECT_EQ(bench.table.runLock.isHeld(), c.runLockKept);
            EXPECT_EQ(bench.dir.read("hosts"), "original\n");
            EXPECT_EQ(bench.dir.read("hosts.HKB"), "stale\n");
            // Its end is told while the run still holds the table: a next run's reports come
            // after it.
            EXPECT_TRUE(bench.reports.lockHeldAtFinish());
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

TEST(VerifyRun, BusyRunLockOnlyBeeps) {
    for (const auto& c : kBusyCases) {
        SCOPED_TRACE(c.what);
        RunBench bench;
        bench.fill({{"moved.test", "192.0.2.1", HostState::Unresolved},
                    {"gone.test", "192.0.2.2", HostState::Unresolved}});
        ASSERT_TRUE(bench.table.runLock.tryLock()); // an Add dialog is open
        const RunContext context = bench.context();
        onOtherThread([&] { c.start(context, bench.table); });
        bench.table.runLock.unlock();

        EXPECT_THAT(bench.ui.calls(), ElementsAre("beep"));
        EXPECT_THAT(bench.resolver.queries(), IsEmpty());
        EXPECT_EQ(bench.table.at(0)->state(), HostState::Unresolved);
    }
}

TEST(VerifyRun, BatchRunKeepsRunLockSoALaterRunBeeps) {
    RunBench bench;
    bench.fill(kThreeRows);
    const RunContext context = bench.context(true, true);
    onOtherThread([&] { verifyRun(VerifyMode::All, context); });
    const auto before = bench.ui.calls().size();
    // From this thread, which lives on: a thread started now could be given the ended run
    // thread's id, which the lock would take for its owner.
    verifyRun(VerifyMode::All, bench.context());
    const auto calls = bench.ui.calls();
    ASSERT_EQ(calls.size(), before + 1);
    EXPECT_EQ(calls.back(), "beep");
}

TEST(ProgressTick, SinglePrecisionFormula) {
    const std::vector<std::pair<std::size_t, std::vector<int>>> cases = {
        {20, {0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9}},
        {3, {2, 5, 9}},
        {1, {9}},
        {10, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {7, {0, 1, 3, 4, 6, 7, 9}},
    };
    for (const auto& [count, ticks] : cases) {
        SCOPED_TRACE(count);
        std::vector<int> got;
        for (std::int32_t position = 1; position <= std::int32_t(count); ++position)
            got.push_back(progressTick(kProgressTicks, position, count));
        EXPECT_EQ(got, ticks);
    }
}

TEST(VerifyRun, RemovedEntryAdvancesTheArmButIsNotVerified) {
    RunBench bench;
    bench.fill({{"moved.test", "192.0.2.1"},
                {"far.test", "192.0.2.8", HostState::InvalidHost, true},
                {"gone.test", "192.0.2.2"}});
    bench.table.at(1)->setStatusText(StatusText::invalidHost);
    onOtherThread([&] { verifyRun(VerifyMode::All, bench.context()); });
    std::vector<std::string> arms;
    for (const auto& call : bench.ui.calls()) {
        if (call.starts_with("arm "))
            arms.push_back(call);
    }
    EXPECT_THAT(arms, ElementsAre("arm 2", "arm 5", "arm 9"));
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
        onOtherThread([&] { verifyRun(VerifyMode::All, bench.context(false, false, window)); });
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

// Records entry changes into the same log as the window calls.
class LoggingObserver final : public HostEntryObserver {
public:
    explicit LoggingObserver(RecordingRunUi& ui)
        : m_ui(ui) {}
    void entryChanged(HostEntry* entry) override {
        const auto t = entry->texts();
        m_ui.record("entry " + t.hostName + " " + t.statusText + " " + t.address);
    }

private:
    RecordingRunUi& m_ui;
};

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

std::vector<std::string> loggedRun(std::size_t window) {
    RunBench bench;
    bench.ui.note = nullptr;
    bench.fill(mixedRows(60));
    // Later lookups answer sooner, so in flight they complete out of table order.
    bench.resolver.during = [](const std::string& query) {
        std::this_thread::sleep_for(std::chrono::microseconds(3000 - 40 * query.size() * 7 % 2900));
    };
    EXPECT_TRUE(bench.table.at(7)->entryLock.tryLock());
    LoggingObserver observer(bench.ui);
    HostEntry::setObserver(&observer);
    onOtherThread([&] { verifyRun(VerifyMode::All, bench.context(false, false, window)); });
    HostEntry::setObserver(nullptr);
    bench.table.at(7)->entryLock.unlock();
    if (window > 1) {
        EXPECT_GT(bench.resolver.maxInFlight(), 1);
    }
    return bench.ui.calls();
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
        onOtherThread([&] { verifyRun(VerifyMode::All, bench.context(false, false, window)); });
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
    onOtherThread([&] { verifyRun(VerifyMode::All, bench.context(false, false, 4)); });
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
    onOtherThread([&] {
        verifySelectedRun({t.at(3), t.at(2), t.at(1)}, bench.context(false, false, 1));
    });

    EXPECT_THAT(bench.ui.calls(),
                ElementsAre("menu off", "status Verifying selected...", "quick-add off",
                            "started 2", "result gone.test unknown", "result far.test new",
                            "status Done Verifying", "save", "quick-add on", "menu on",
                            "finished"));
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
        onOtherThread([&] { verifyRun(VerifyMode::All, bench.context(false, false, window)); });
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
    RunContext context = bench.context(false, false, 1); // one lookup at a time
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
    EXPECT_EQ(control.verified, 1u);
    const auto calls = bench.ui.calls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "save"), 1);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "menu on"), 1);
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
            RunContext context = bench.context(false, false, window);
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

            const auto results = bench.reports.results();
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
        RunContext context = bench.context(false, false, 32);
        context.newAddresses = use;
        onOtherThread([&] { verifyRun(VerifyMode::All, context); });

        const auto& t = bench.table;
        EXPECT_THAT(bench.resolver.queries(),
                    testing::UnorderedElementsAre("A nas.test", "A gone.test"));
        const RunCounts c = bench.reports.counts();
        EXPECT_EQ(c.entries, 2u);
        EXPECT_EQ(c.notRead, 1u);
        const auto results = bench.reports.results();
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

// A block list is counted, not reported entry by entry, and its progress comes in steps.
TEST(VerifyRun, ReportsABlockListInSteps) {
    RunBench bench;
    bench.fill(std::vector<Row>(1000, Row{"ads.test", "0.0.0.0"}));
    onOtherThread([&] { verifyRun(VerifyMode::All, bench.context()); });
    EXPECT_TRUE(bench.reports.results().empty());
    EXPECT_EQ(bench.reports.counts().blockList, 1000u);
    const auto progress = bench.reports.progress();
    EXPECT_LE(progress.size(), 102u);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_EQ(progress.back(), 1000u);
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
        RunContext context = bench.context(false, false, 32);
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
        const auto calls = bench.ui.calls();
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "save"), 1);
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "menu on"), 1);
        EXPECT_EQ(calls.back(), selected ? "finished" : "quick-add on");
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
