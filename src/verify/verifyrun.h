#pragma once

#include "verify/verifyentry.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

class HostEntry;
class HostTable;
class RunUi;

enum class VerifyMode { All = 0, UnresolvedOnly = 1 };

// Lets the window stop a run and follow it: `stop` ends the run after the lookups in flight
// (the entries not reached keep what they had), `verified` counts the entries done so far.
struct RunControl {
    std::atomic<bool> stop{false};
    std::atomic<std::size_t> verified{0};
};

// Everything a verification run works with. A run holds on to it until it returns, and runs
// are never joined: the objects it refers to must live until the process ends (allocate them
// once and never destroy them).
struct RunContext {
    HostTable& table;
    LookupContext lookup;
    RunUi& ui;
    bool batchMode = false;
    bool soundEnabled = false;
    // Most lookups in flight at once; 1 looks up one entry after the other on the run's
    // thread. The pool behind it adds threads only while answers are slow, so a server that
    // answers at once keeps one or two busy, and one that takes 20 ms keeps hundreds waiting.
    std::size_t lookupsInFlight = 256;
    RunControl* control = nullptr;
    // Called on the run's thread: `started` once the run holds runLock, before its first
    // entry; `walked` after its last entry, before it reports its end. What a large table
    // costs to look at (the window's record for undo) is paid there, not on the window's thread.
    std::function<void()> started = {};
    std::function<void()> walked = {};
};

// Where the progress slider's arm stands at table position `position` (1 to `count`):
// single-precision ticks * position / count, truncated, less one when above 0.
int progressTick(int ticks, std::int32_t position, std::size_t count);

// Verifies every entry (All) or the Unresolved ones (UnresolvedOnly) of the table, then has
// the HOSTS file written. Returns at
// once, after a beep, when runLock is taken. In batch mode it ends with the notice and the
// close request and keeps runLock.
void verifyRun(VerifyMode mode, const RunContext& context);

// Verifies the entries of `selected` (the rows selected when the command started), in table
// order.
void verifySelectedRun(const std::vector<HostEntry*>& selected, const RunContext& context);

// Start the runs on a thread of their own and return at once; the thread is detached. When no
// thread can be started the run does not happen and the busy beep says so.
void startVerifyRun(VerifyMode mode, const RunContext& context);
void startVerifySelectedRun(std::vector<HostEntry*> selected, const RunContext& context);
