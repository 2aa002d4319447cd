#include "verify/verifyrun.h"

#include "hosts/address.h"
#include "hosts/hostentry.h"
#include "hosts/hosttable.h"
#include "verify/lookuppool.h"
#include "verify/runreport.h"

#include <algorithm>
#include <atomic>
#include <deque>
#include <memory>
#include <system_error>
#include <thread>
#include <unordered_set>

namespace {

bool stopped(const RunContext& context) {
    return context.control && context.control->stopRequested();
}

// Counts what the run did and tells its reporter, if it has one.
class Report {
public:
    Report(const RunContext& context, RunScope scope, std::size_t entries, std::size_t notRead)
        : m_reporter(context.reporter)
        , m_step(std::max<std::size_t>(1, entries / 100)) {
        m_counts.scope = scope;
        m_counts.entries = entries;
        m_counts.notRead = notRead;
        if (m_reporter)
            Q_EMIT m_reporter->started(scope, entries);
    }

    // One entry decided; `result` when the run asked about it or changed it.
    void entry(const EntryLookup& lookup, bool taken, EntryResult* result) {
        RunCounts& c = m_counts;
        ++c.done;
        switch (lookup.outcome) {
        case LookupOutcome::Passed:
            switch (lookup.passed) {
            case PassReason::BlockList:
                ++c.blockList;
                break;
            case PassReason::Loopback:
                ++c.loopback;
                break;
            case PassReason::Private:
                ++c.privateRange;
                break;
            case PassReason::Ignored:
            case PassReason::None:
                ++c.ignored;
                break;
            }
            break;
        case LookupOutcome::Confirmed:
            ++c.confirmed;
            break;
        case LookupOutcome::NewAddress:
            ++(taken ? c.changed : c.proposed);
            break;
        case LookupOutcome::Unknown:
            ++c.unknown;
            break;
        case LookupOutcome::NoAnswer:
            ++c.noAnswer;
            break;
        }
        if (lookup.outcome != LookupOutcome::Passed)
            ++c.asked;
        if (!m_reporter)
            return;
        if (result)
            m_results.push_back(std::move(*result));
        // A block list has hundreds of thousands of entries: results and progress go in steps.
        if (c.done >= m_nextProgress) {
            m_nextProgress = c.done + m_step;
            sendResults();
            m_toldDone = c.done;
            Q_EMIT m_reporter->progress(c.done, c.entries);
        }
    }

    // The run's changes are made: the file may be written, and the run's end told.
    void finish(bool wasStopped) {
        m_counts.stopped = wasStopped;
        if (!m_reporter)
            return;
        sendResults();
        if (m_toldDone != m_counts.done)
            Q_EMIT m_reporter->progress(m_counts.done, m_counts.entries);
        Q_EMIT m_reporter->saveWanted();
        Q_EMIT m_reporter->finished(m_counts);
    }

    bool reports() const { return m_reporter != nullptr; }

private:
    void sendResults() {
        if (m_results.isEmpty())
            return;
        Q_EMIT m_reporter->entryResults(m_results);
        m_results.clear();
    }

    RunReporter* const m_reporter;
    EntryResults m_results;
    RunCounts m_counts;
    const std::size_t m_step;
    std::size_t m_nextProgress = 1;
    std::size_t m_toldDone = SIZE_MAX;
};

// One entry's lookup, carried out by a thread of the pool. Stop may leave it behind: it then
// ends on its own and its answer goes nowhere.
struct Lookup {
    explicit Lookup(EntryLookup lookup)
        : data(std::move(lookup)) {}
    EntryLookup data;
    std::atomic<bool> done{false};
};

// Takes the table's elements in order and has their entries looked up ahead of time on a pool
// (at most `lookupsInFlight` lookups at once), while everything that can be seen (the progress
// arm, the entries' changes, the release of their locks, the reports) still happens one element
// after the other in table order, as if each lookup had been made in its turn.
//
// Up to four windows of elements may wait for their turn, so that an entry whose lookup waits
// for a time-out holds up neither the lookups behind it nor the pool.
class OrderedWalk {
public:
    OrderedWalk(const RunContext& context, Report& report)
        : m_context(context)
        , m_report(report)
        , m_window(context.lookupsInFlight > 0 ? context.lookupsInFlight : 1)
        , m_maxPending(4 * m_window)
        , m_wakeup(std::make_shared<RunWakeup>())
        , m_abandoned(std::make_shared<std::atomic<bool>>(false)) {
        if (m_window > 1)
            m_pool = std::make_unique<LookupPool>(m_window);
        if (m_context.control)
            m_context.control->attach(m_wakeup);
    }
    ~OrderedWalk() {
        if (m_context.control)
            m_context.control->detach();
        abandon();
    }
    OrderedWalk(const OrderedWalk&) = delete;
    OrderedWalk& operator=(const OrderedWalk&) = delete;

    // The next entry to verify, whose entryLock this thread has taken.
    void element(HostEntry& entry) {
        if (!m_pool) {
            EntryLookup lookup = lookupFor(entry);
            runLookup(lookup, m_context.lookup);
            finishEntry(entry, lookup);
            return;
        }
        Pending pending{&entry, std::make_shared<Lookup>(lookupFor(entry))};
        // Sinkhole, private and ignored addresses need no answer: deciding them here
        // spares the pool a hand-over per entry, which on a block list is nearly all.
        if (decideWithoutLookup(pending.lookup->data, m_context.lookup))
            pending.lookup->done.store(true, std::memory_order_relaxed);
        else
            m_pool->post([lookup = pending.lookup, context = m_context.lookup,
                          abandoned = m_abandoned, wakeup = m_wakeup] {
                // A lookup still queued when the run was stopped is not made.
                if (!abandoned->load(std::memory_order_acquire)) {
                    try {
                        runLookup(lookup->data, context);
                    } catch (...) {
                        // A lookup that could not be made (out of memory) has no answer.
                        lookup->data.outcome = LookupOutcome::NoAnswer;
                    }
                }
                {
                    std::lock_guard lock(wakeup->mutex);
                    lookup->done.store(true, std::memory_order_release);
                }
                wakeup->changed.notify_all();
            });
        m_pending.push_back(std::move(pending));
        retireReady();
        if (m_pending.size() >= m_maxPending)
            waitAndRetire();
    }

    // Waits for the lookups still in flight and applies them; after Stop, applies the answers
    // that are in and leaves the rest.
    void finish() {
        while (!m_pending.empty() && !stopped(m_context))
            waitAndRetire();
        abandon();
    }

private:
    struct Pending {
        HostEntry* entry;
        std::shared_ptr<Lookup> lookup;
    };

    static bool ready(const Pending& pending) {
        return pending.lookup->done.load(std::memory_order_acquire);
    }

    // Waits for a window's worth of answers (answers come in about the order of the
    // questions), or for Stop, then applies what is ready: one wake-up for many answers.
    void waitAndRetire() {
        const Pending& last = m_pending[std::min(m_window, m_pending.size()) - 1];
        const Pending& first = m_pending.front();
        {
            std::unique_lock lock(m_wakeup->mutex);
            m_wakeup->changed.wait(
                lock, [&] { return stopped(m_context) || (ready(first) && ready(last)); });
        }
        retireReady();
    }

    void retireReady() {
        while (!m_pending.empty() && ready(m_pending.front())) {
            Pending pending = std::move(m_pending.front());
            m_pending.pop_front();
            finishEntry(*pending.entry, pending.lookup->data);
        }
    }

    // Stop: the answers that are in count, the entries whose answers are not keep what they
    // had, and the lookups in flight end in the background, where nobody waits for them.
    void abandon() {
        if (m_pending.empty())
            return; // no lookup in flight: the pool's threads are idle
        m_abandoned->store(true, std::memory_order_release);
        for (const Pending& pending : m_pending) {
            if (ready(pending))
                finishEntry(*pending.entry, pending.lookup->data);
            else
                pending.entry->entryLock.unlock();
        }
        m_pending.clear();
        if (!m_pool)
            return;
        try {
            std::thread([pool = std::move(m_pool)]() mutable { pool.reset(); }).detach();
        } catch (const std::system_error&) {
            // No thread to leave them to: the pool is joined here, once they have answered.
        }
    }

    void finishEntry(HostEntry& entry, const EntryLookup& lookup) {
        const bool reports = m_report.reports();
        EntryResult result;
        if (reports) {
            result.before = entry.texts();
            result.stateBefore = entry.state();
        }
        const bool taken = applyLookup(entry, lookup, m_context.newAddresses);
        if (reports) {
            result.entry = &entry;
            result.outcome = lookup.outcome;
            result.texts = entry.texts();
            result.state = entry.state();
            result.found = lookup.found;
            result.taken = taken;
        }
        entry.entryLock.unlock();
        const bool told = reports && (result.asked() || result.changed());
        m_report.entry(lookup, taken, told ? &result : nullptr);
    }

    const RunContext& m_context;
    Report& m_report;
    const std::size_t m_window;
    const std::size_t m_maxPending;
    std::deque<Pending> m_pending;
    const std::shared_ptr<RunWakeup> m_wakeup;
    const std::shared_ptr<std::atomic<bool>> m_abandoned;
    std::unique_ptr<LookupPool> m_pool;
};

// An entry switched off is kept for later, not checked. A line the resolver does not read is
// nothing the machine uses, and is not checked either; but for one whose first field is a host
// name, where the address found for that name is what would make it an entry the resolver
// reads: the review proposes it, batch mode takes it.
bool verifiable(const HostEntry& entry) {
    return !entry.removed() && !entry.disabled() &&
           (entry.state() != HostState::NotRead || addressIsAName(entry.address()));
}

bool passedAsNotRead(const HostEntry& entry) {
    return !entry.removed() && !entry.disabled() && entry.state() == HostState::NotRead &&
           !addressIsAName(entry.address());
}

template <typename Wanted> std::size_t countEntries(const HostTable& table, Wanted wanted) {
    std::size_t n = 0;
    for (std::size_t i = 0, count = table.size(); i < count; ++i)
        n += wanted(*table.at(i)) ? 1 : 0;
    return n;
}

} // namespace

void RunControl::requestStop() {
    stop.store(true, std::memory_order_relaxed);
    std::shared_ptr<RunWakeup> wakeup;
    {
        std::lock_guard lock(m_mutex);
        wakeup = m_wakeup;
    }
    if (!wakeup)
        return;
    {
        // Taken once, so that a run about to wait sees the flag or gets the notification.
        std::lock_guard lock(wakeup->mutex);
    }
    wakeup->changed.notify_all();
}

void RunControl::attach(std::shared_ptr<RunWakeup> wakeup) {
    std::lock_guard lock(m_mutex);
    m_wakeup = std::move(wakeup);
}

void RunControl::detach() {
    std::lock_guard lock(m_mutex);
    m_wakeup.reset();
}

namespace {

// A run over the table's entries that `wanted` picks, in table order; `notRead` picks those it
// passes over as lines the resolver does not read, which are only counted.
template <typename Wanted, typename NotRead>
void runOver(const RunContext& context, RunScope scope, Wanted wanted, NotRead notRead) {
    HostTable& table = context.table;
    if (!table.runLock.tryLock()) {
        if (context.reporter)
            Q_EMIT context.reporter->refused();
        return;
    }
    Report report(context, scope, countEntries(table, wanted), countEntries(table, notRead));
    {
        OrderedWalk walk(context, report);
        for (std::size_t i = 0, count = table.size(); i < count && !stopped(context); ++i) {
            HostEntry* entry = table.at(i);
            if (wanted(*entry) && entry->entryLock.tryLock())
                walk.element(*entry);
        }
        walk.finish();
    }
    // Before runLock goes: the next run's reports come after this one's end.
    report.finish(stopped(context));
    // A batch run ends the program: runLock stays taken.
    if (!context.batchMode)
        table.runLock.unlock();
}

} // namespace

void verifyRun(VerifyMode mode, const RunContext& context) {
    const bool all = mode == VerifyMode::All;
    auto wanted = [all](const HostEntry& entry) {
        return verifiable(entry) && (all || entry.state() == HostState::Unresolved);
    };
    // Never Unresolved: only a run of all entries meets them.
    auto notRead = [all](const HostEntry& entry) { return all && passedAsNotRead(entry); };
    runOver(context, all ? RunScope::All : RunScope::UnresolvedOnly, wanted, notRead);
}

void verifySelectedRun(const std::vector<HostEntry*>& selected, const RunContext& context) {
    const std::unordered_set<const HostEntry*> chosen(selected.begin(), selected.end());
    auto wanted = [&chosen](const HostEntry& entry) {
        return chosen.contains(&entry) && verifiable(entry);
    };
    auto notRead = [&chosen](const HostEntry& entry) {
        return chosen.contains(&entry) && passedAsNotRead(entry);
    };
    runOver(context, RunScope::Selected, wanted, notRead);
}

void startVerifyRun(VerifyMode mode, const RunContext& context) {
    try {
        std::thread([mode, context] { verifyRun(mode, context); }).detach();
    } catch (const std::system_error&) {
        if (context.reporter)
            Q_EMIT context.reporter->refused();
    }
}

void startVerifySelectedRun(std::vector<HostEntry*> selected, const RunContext& context) {
    try {
        std::thread([selected = std::move(selected), context] {
            verifySelectedRun(selected, context);
        }).detach();
    } catch (const std::system_error&) {
        if (context.reporter)
            Q_EMIT context.reporter->refused();
    }
}
