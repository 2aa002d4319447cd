#pragma once

#include "hosts/hostentry.h"
#include "verify/verifyentry.h"

#include <QObject>
#include <cstddef>
#include <string>

// Which entries a run looks at.
enum class RunScope { All, UnresolvedOnly, Selected };

// What a run found for one entry it asked the name service about.
struct EntryResult {
    HostEntry* entry = nullptr;
    LookupOutcome outcome = LookupOutcome::Unknown;
    // The entry's texts once the run has brought it up to date: where a change found later
    // finds its entry again, also on another reading of the file.
    HostEntry::Texts texts;
    // NewAddress: the address the name service gives; `taken` when the entry took it (it had
    // no address of its own, or the run takes new addresses).
    std::string found;
    bool taken = false;
};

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

// How a run reports: one such object per window (or other listener) that every run it starts
// is handed. The run emits on its own thread; a receiver on another thread gets each signal
// queued, in the order emitted. A run's signals all come between its started and its finished;
// finished comes before the run lets go of runLock, so the next run's come after it.
//
// Runs are never joined: the object must live until the process ends.
class RunReporter final : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

Q_SIGNALS:
    // The run holds runLock and is about to look at `entries` entries.
    void started(std::size_t entries);
    // `done` of them are decided; emitted about every hundredth part and at the end.
    void progress(std::size_t done, std::size_t entries);
    // An entry the run asked about (one it passed over is only counted).
    void entryResult(const EntryResult& result);
    void finished(const RunCounts& counts);
};
