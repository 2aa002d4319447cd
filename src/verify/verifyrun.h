#pragma once

#include "verify/verifyentry.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

class HostEntry;
class HostTable;
class RunReporter;

enum class VerifyMode { All = 0, UnresolvedOnly = 1 };

// Where a run waits for its lookups' answers: each answer wakes it, and so does Stop. Shared
// with the lookups, which may end after the run when Stop left them behind.
struct RunWakeup {
    std::mutex mutex;
    std::condition_variable changed;
};

// Lets the window stop a run and follow it: `verified` counts the entries done so far.
class RunControl {
public:
    // Ends the run at once: the answers it has are kept, the lookups still in flight are left
    // to finish in the background and their answers dropped, and the entries not reached keep
    // what they had.
    void requestStop();
    bool stopRequested() const { return stop.load(std::memory_order_relaxed); }

    // The run's own: where requestStop finds the run that is waiting.
    void attach(std::shared_ptr<RunWakeup> wakeup);
    void detach();

    // Set on its own (not through requestStop), it is seen at the next answer.
    std::atomic<bool> stop{false};

private:
    std::mutex m_mutex;
    std::shared_ptr<RunWakeup> m_wakeup;
};

// Everything a verification run works with. A run holds on to it until it returns, and runs
// are never joined: the objects it refers to must live until the process ends (allocate them
// once and never destroy them).
struct RunContext {
    HostTable& table;
    LookupContext lookup;
    // Batch mode: the program ends with the run, which keeps runLock so that nothing else
    // starts on the table.
    bool batchMode = false;
    // Most lookups in flight at once; 1 looks up one entry after the other on the run's
    // thread. The pool behind it adds threads only while answers are slow, so a server that
    // answers at once keeps one or two busy, and one that takes 20 ms keeps hundreds waiting.
    std::size_t lookupsInFlight = 256;
    RunControl* control = nullptr;
    // The window's review: a new address for an entry that has one is only proposed.
    NewAddressUse newAddresses = NewAddressUse::Take;
    // Where the run reports (RunReporter); may be null for a run nobody follows.
    RunReporter* reporter = nullptr;
};

// Verifies every entry (All) or the Unresolved ones (UnresolvedOnly) of the table, then asks
// for the HOSTS file to be written (saveWanted). Returns at once, reporting refused, when
// runLock is taken. In batch mode it keeps runLock.
void verifyRun(VerifyMode mode, const RunContext& context);

// Verifies the entries of `selected` (the rows selected when the command started), in table
// order.
void verifySelectedRun(const std::vector<HostEntry*>& selected, const RunContext& context);

// Start the runs on a thread of their own and return at once; the thread is detached. When no
// thread can be started the run does not happen and is reported refused.
void startVerifyRun(VerifyMode mode, const RunContext& context);
void startVerifySelectedRun(std::vector<HostEntry*> selected, const RunContext& context);
