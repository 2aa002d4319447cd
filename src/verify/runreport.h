#pragma once

#include "hosts/hostentry.h"
#include "verify/handoff.h"
#include "verify/verifyentry.h"

#include <QList>
#include <QObject>
#include <cstddef>
#include <string>

// Which entries a run looks at.
enum class RunScope { All, UnresolvedOnly, Selected };

// What a run did to one entry: one it asked the name service about, or one whose state or
// status it changed without asking (a block-list line becomes "Not asked: block list").
struct EntryResult {
    HostEntry* entry = nullptr;
    LookupOutcome outcome = LookupOutcome::Unknown;
    // The entry's texts and state before the run decided it, and once it had: the window's
    // undo step for the run, and where a change found later finds its entry again, also on
    // another reading of the file.
    HostEntry::Texts before;
    HostState stateBefore = HostState::Ok;
    HostEntry::Texts texts;
    HostState state = HostState::Ok;
    // NewAddress: the address the name service gives; `taken` when the entry took it (it had
    // no address of its own, or the run takes new addresses).
    std::string found;
    bool taken = false;

    bool asked() const { return outcome != LookupOutcome::Passed; }
    bool changed() const { return state != stateBefore || texts != before; }
};

// Results travel in batches: a block list has hundreds of thousands of entries. Implicitly
// shared, so that handing a batch to another thread copies no entry.
using EntryResults = QList<EntryResult>;

// What a whole run did, entry by entry counted once.
struct RunCounts {
    RunScope scope = RunScope::All;
    std::size_t entries = 0; // the entries the run was to look at
    std::size_t done = 0;    // of those, the ones it decided
    std::size_t asked = 0;   // names (or, without a host name, addresses) asked about
    std::size_t confirmed = 0;
    std::size_t changed = 0;  // addresses the run changed itself
    std::size_t proposed = 0; // new addresses left for the user to take or not
    std::size_t unknown = 0;
    std::size_t noAnswer = 0;
    // Passed over without asking, by reason.
    std::size_t blockList = 0;
    std::size_t loopback = 0;
    std::size_t privateRange = 0;
    std::size_t ignored = 0;
    // Lines the system's resolver does not read: nothing the machine uses, so nothing to ask.
    std::size_t notRead = 0;
    bool stopped = false;

    std::size_t passedOver() const {
        return blockList + loopback + privateRange + ignored + notRead;
    }
};

// How a run reports, and the only way it does: one such object per window (or other listener)
// that every run it starts is handed. The run emits on its own thread; a receiver on another
// thread gets each signal queued, in the order emitted. A run's signals all come between its
// started and its finished (or are one refused); finished comes before the run lets go of
// runLock, so the next run's come after it.
//
// Runs are never joined: the object must live until the process ends.
class RunReporter final : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

Q_SIGNALS:
    // Another run, or a command that changes the set of entries, holds the table: the run did
    // nothing (the window beeps).
    void refused();
    // The run holds runLock and is about to look at `entries` entries.
    void started(RunScope scope, std::size_t entries);
    // The entries decided since the last report that the run asked about or changed, in table
    // order; emitted before each progress.
    void entryResults(const EntryResults& results);
    // `done` of them are decided; emitted about every hundredth part and at the end.
    void progress(std::size_t done, std::size_t entries);
    // The run's changes are all made: the HOSTS file may be written.
    void saveWanted();
    void finished(const RunCounts& counts);
};

// One report of a run, as it waits in a RunReportRelay.
struct RunReport {
    enum Kind { Refused, Started, Results, Progress, SaveWanted, Finished } kind = Refused;
    RunScope scope = RunScope::All;
    std::size_t done = 0;
    std::size_t entries = 0;
    EntryResults results;
    RunCounts counts;
};

// Repeats a reporter's signals on the thread this object lives on (the window's), in the order
// the run emitted them. The reports wait under a lock of ours (HandOff): Qt's own queued
// hand-over of a signal's arguments is invisible to ThreadSanitizer, which would take every
// argument for a race.
class RunReportRelay final : public QObject {
    Q_OBJECT
public:
    // `reporter` must outlive the runs, as it always does; this relay may go before them.
    explicit RunReportRelay(RunReporter& reporter, QObject* parent = nullptr);

Q_SIGNALS:
    void refused();
    void started(RunScope scope, std::size_t entries);
    void entryResults(const EntryResults& results);
    void progress(std::size_t done, std::size_t entries);
    void saveWanted();
    void finished(const RunCounts& counts);

private:
    void deliver(const RunReport& report);
    HandOff<RunReport> m_handOff;
};
