/*
 * Packs each signal of a reporter into a RunReport on the emitting thread, passes it through the
 * hand-off, and emits the matching signal again from deliver. The kinds all go through the same
 * hand-off, which is what keeps them in one sequence. A further signal needs a kind, a connection
 * in the constructor and a case in deliver.
 */
#include "verify/runreport.h"

namespace {

// Fields that a kind does not use keep their defaults; deliver reads just those that its kind has
// filled in.
RunReport report(RunReport::Kind kind) {
    RunReport r;
    r.kind = kind;
    return r;
}

} // namespace

RunReportRelay::RunReportRelay(RunReporter& reporter, QObject* parent)
    : QObject(parent)
    , m_handOff(this, [this](const RunReport& report) { deliver(report); }) {
    // Direct: the reports are taken on the run's thread, as it emits them. The connections
    // outlive this relay (the reporter lives on); once it is gone, what they put is dropped.
    const auto put = m_handOff.putter();
    // Each lambda holds its own copy of the putter and never captures this, because it can still
    // be called after the relay has been destroyed.
    connect(&reporter, &RunReporter::refused, [put] { put.put(report(RunReport::Refused)); });
    connect(&reporter, &RunReporter::started, [put](RunScope scope, std::size_t entries) {
        RunReport r = report(RunReport::Started);
        r.scope = scope;
        r.entries = entries;
        put.put(std::move(r));
    });
    connect(&reporter, &RunReporter::entryResults, [put](const EntryResults& results) {
        RunReport r = report(RunReport::Results);
        r.results = results;
        put.put(std::move(r));
    });
    connect(&reporter, &RunReporter::progress, [put](std::size_t done, std::size_t entries) {
        RunReport r = report(RunReport::Progress);
        r.done = done;
        r.entries = entries;
        put.put(std::move(r));
    });
    connect(&reporter, &RunReporter::saveWanted, [put] { put.put(report(RunReport::SaveWanted)); });
    connect(&reporter, &RunReporter::finished, [put](const RunCounts& counts) {
        RunReport r = report(RunReport::Finished);
        r.counts = counts;
        put.put(std::move(r));
    });
}

void RunReportRelay::deliver(const RunReport& r) {
    // Without a default case, a compiler that checks switches over enums can point out a kind that
    // was added but not handled.
    switch (r.kind) {
    case RunReport::Refused:
        Q_EMIT refused();
        break;
    case RunReport::Started:
        Q_EMIT started(r.scope, r.entries);
        break;
    case RunReport::Results:
        Q_EMIT entryResults(r.results);
        break;
    case RunReport::Progress:
        Q_EMIT progress(r.done, r.entries);
        break;
    case RunReport::SaveWanted:
        Q_EMIT saveWanted();
        break;
    case RunReport::Finished:
        Q_EMIT finished(r.counts);
        break;
    }
}
