#include "verify/verifyrun.h"

#include "hosts/hostentry.h"
#include "hosts/hosttable.h"
#include "verify/lookuppool.h"
#include "verify/runui.h"

#include <algorithm>
#include <atomic>
#include <deque>
#include <memory>
#include <optional>
#include <system_error>
#include <thread>
#include <unordered_set>

namespace {

constexpr const char* kDoneVerifying = "Done Verifying";
constexpr const char* kVerifyingSelected = "Verifying selected...";

struct Counts {
    int invalidHost = 0;
    int invalidAddress = 0;
    int other = 0;

    void add(HostState state) {
        if (state == HostState::InvalidHost)
            ++invalidHost;
        else if (state == HostState::InvalidAddress)
            ++invalidAddress;
        else
            ++other;
    }
    bool failures() const { return invalidHost > 0 || invalidAddress > 0; }
};

// One entry's lookup, carried out by a thread of the pool.
struct Lookup {
    explicit Lookup(EntryLookup lookup)
        : data(std::move(lookup)) {}
    EntryLookup data;
    // Not made: the run was stopped before the lookup's turn came.
    bool skipped = false;
    std::atomic<bool> done{false};

    void run(const LookupContext& context) {
        try {
            runLookup(data, context);
        } catch (...) {
            // A lookup that could not be made (out of memory) has no answer.
            data.verified = false;
        }
        finished();
    }
    void skip() {
        skipped = true;
        finished();
    }

private:
    void finished() {
        done.store(true, std::memory_order_release);
        done.notify_all();
    }
};

// Takes the table's elements in order and has their entries looked up ahead of time on a pool
// (at most `lookupsInFlight` lookups at once), while everything that can be seen (the progress
// arm, the entries' changes, the release of their locks) still happens one element after the
// other in table order, as if each lookup had been made in its turn.
//
// Up to four windows of elements may wait for their turn, so that an entry whose lookup waits
// for a time-out holds up neither the lookups behind it nor the pool.
class OrderedWalk {
public:
    explicit OrderedWalk(const RunContext& context)
        : m_context(context)
        , m_window(context.lookupsInFlight > 0 ? context.lookupsInFlight : 1)
        , m_maxPending(4 * m_window) {
        if (m_window > 1)
            m_pool.emplace(m_window);
    }

    // The next table element. `entry`: the entry to verify, whose entryLock this thread has
    // taken, or null when the element is skipped. `tick`: where the progress arm goes at this
    // element, or -1 for a run without progress display.
    void element(HostEntry* entry, int tick) {
        if (!m_pool) {
            if (tick >= 0)
                m_context.ui.moveProgressArm(tick);
            if (entry != nullptr) {
                EntryLookup lookup = lookupFor(*entry);
                runLookup(lookup, m_context.lookup);
                finishEntry(*entry, lookup);
            }
            return;
        }
        Pending pending{entry, tick, nullptr};
        if (entry != nullptr) {
            pending.lookup = std::make_shared<Lookup>(lookupFor(*entry));
            // Sinkhole, private and ignored addresses need no answer: deciding them here
            // spares the pool a hand-over per entry, which on a block list is nearly all.
            if (decideWithoutLookup(pending.lookup->data, m_context.lookup))
                pending.lookup->done.store(true, std::memory_order_relaxed);
            else
                m_pool->post([lookup = pending.lookup, &context = m_context.lookup,
                              control = m_context.control] {
                    // Stop ends the run after the lookups in flight: one still queued is not
                    // made, and its entry keeps what it has.
                    if (control && control->stop.load(std::memory_order_relaxed))
                        lookup->skip();
                    else
                        lookup->run(context);
                });
        }
        m_pending.push_back(std::move(pending));
        retireReady();
        if (m_pending.size() >= m_maxPending)
            waitAndRetire();
    }

    // Waits for the lookups still in flight and applies them.
    void finish() {
        while (!m_pending.empty())
            waitAndRetire();
    }

    const Counts& counts() const { return m_counts; }

private:
    struct Pending {
        HostEntry* entry;
        int tick;
        std::shared_ptr<Lookup> lookup;
    };

    static bool ready(const Pending& pending) {
        return !pending.lookup || pending.lookup->done.load(std::memory_order_acquire);
    }
    static void wait(const Pending& pending) {
        if (pending.lookup)
            pending.lookup->done.wait(false, std::memory_order_acquire);
    }

    // Waits for a window's worth of answers (answers come in about the order of the
    // questions), then applies what is ready: one wake-up for many answers.
    void waitAndRetire() {
        wait(m_pending[std::min(m_window, m_pending.size()) - 1]);
        wait(m_pending.front());
        retireReady();
    }

    void retireReady() {
        while (!m_pending.empty() && ready(m_pending.front())) {
            Pending pending = std::move(m_pending.front());
            m_pending.pop_front();
            if (pending.tick >= 0)
                m_context.ui.moveProgressArm(pending.tick);
            if (pending.entry == nullptr)
                continue;
            if (pending.lookup->skipped)
                pending.entry->entryLock.unlock();
            else
                finishEntry(*pending.entry, pending.lookup->data);
        }
    }

    void finishEntry(HostEntry& entry, const EntryLookup& lookup) {
        applyLookup(entry, lookup);
        entry.entryLock.unlock();
        m_counts.add(entry.state());
        if (m_context.control)
            m_context.control->verified.fetch_add(1, std::memory_order_relaxed);
    }

    const RunContext& m_context;
    const std::size_t m_window;
    const std::size_t m_maxPending;
    std::deque<Pending> m_pending;
    Counts m_counts;
    std::optional<LookupPool> m_pool; // last: its threads are joined before the rest goes
};

bool stopped(const RunContext& context) {
    return context.control && context.control->stop.load(std::memory_order_relaxed);
}

} // namespace

int progressTick(int ticks, std::int32_t position, std::size_t count) {
    if (count == 0)
        return 0;
    const float quotient = static_cast<float>(position) / static_cast<float>(count);
    int tick = static_cast<int>(static_cast<float>(ticks) * quotient);
    if (tick > 0)
        --tick;
    return tick;
}

void verifyRun(VerifyMode mode, const RunContext& context) {
    HostTable& table = context.table;
    RunUi& ui = context.ui;
    if (!table.runLock.tryLock()) {
        ui.beep();
        return;
    }
    const bool all = mode == VerifyMode::All;
    ui.disableQuickAdd();
    const std::size_t count = table.size();
    std::int32_t position = 1;
    if (all)
        ui.showProgressSlider();
    ui.disableMenuItems();
    if (context.started)
        context.started();

    Counts counts;
    {
        OrderedWalk walk(context);
        for (std::size_t i = 0; i < count && !stopped(context); ++i) {
            HostEntry* entry = table.at(i);
            int tick = -1;
            if (all)
                tick = progressTick(kProgressTicks, position++, count);
            // An entry switched off is kept for later, not checked; a line the resolver does
            // not read is nothing the machine uses.
            const bool verify =
                !entry->removed() && !entry->disabled() && entry->state() != HostState::NotRead &&
                (all || entry->state() == HostState::Unresolved) && entry->entryLock.tryLock();
            walk.element(verify ? entry : nullptr, tick);
        }
        walk.finish();
        counts = walk.counts();
    }
    if (context.walked)
        context.walked();

    if (!context.batchMode) {
        ui.setStatusLine(kDoneVerifying);
        if (all)
            ui.showStatusLine();
        ui.postSaveHosts();
        if (all && counts.failures())
            ui.showMessage(RunMessage::SomeNotVerified);
        ui.enableMenuItems();
        table.runLock.unlock();
    } else {
        // The program ends: runLock stays taken and the menu stays greyed out.
        ui.postSaveHosts();
        if (context.soundEnabled)
            ui.playSound();
        else
            ui.showMessage(RunMessage::HostsUpdated);
        ui.postCloseRequest();
    }
    ui.enableQuickAdd();
}

void verifySelectedRun(const std::vector<HostEntry*>& selected, const RunContext& context) {
    HostTable& table = context.table;
    RunUi& ui = context.ui;
    if (!table.runLock.tryLock()) {
        ui.beep();
        return;
    }
    ui.disableMenuItems();
    ui.setStatusLine(kVerifyingSelected);
    ui.disableQuickAdd();

    if (context.started)
        context.started();
    const std::unordered_set<const HostEntry*> chosen(selected.begin(), selected.end());
    {
        OrderedWalk walk(context);
        for (std::size_t i = 0, count = table.size(); i < count && !stopped(context); ++i) {
            HostEntry* entry = table.at(i);
            if (entry->removed() || entry->disabled() || entry->state() == HostState::NotRead ||
                !chosen.contains(entry) || !entry->entryLock.tryLock())
                continue;
            walk.element(entry, -1);
        }
        walk.finish();
    }
    if (context.walked)
        context.walked();

    ui.setStatusLine(kDoneVerifying);
    ui.postSaveHosts();
    ui.enableQuickAdd();
    ui.enableMenuItems();
    table.runLock.unlock();
}

void startVerifyRun(VerifyMode mode, const RunContext& context) {
    try {
        std::thread([mode, context] { verifyRun(mode, context); }).detach();
    } catch (const std::system_error&) {
        context.ui.beep();
    }
}

void startVerifySelectedRun(std::vector<HostEntry*> selected, const RunContext& context) {
    try {
        std::thread([selected = std::move(selected), context] {
            verifySelectedRun(selected, context);
        }).detach();
    } catch (const std::system_error&) {
        context.ui.beep();
    }
}
