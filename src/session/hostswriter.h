#pragma once

#include "hosts/hostsfile.h"
#include "verify/handoff.h"

#include <QObject>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

// Writes the HOSTS file on a thread of its own, so that a large file never stalls the window,
// and hands each result back on the window's thread. At most one write waits behind the one
// in progress: a newer request replaces it, since it writes the same table, only newer.
//
// Only this writer uses the HostsFile while it lives, except after waitUntilIdle().
class HostsWriter final : public QObject {
    Q_OBJECT
public:
    HostsWriter(HostsFile& file, QObject* parent = nullptr);
    // Finishes the write in progress and the one waiting, so that the last change is on disk.
    ~HostsWriter() override;

    // Takes the table's state now (on the thread that changes the table) and writes it soon.
    // Returns the request's number, which its result carries: the numbers grow with each
    // request, so a result tells which changes the file holds.
    quint64 write(HostsSnapshot snapshot, MirrorList mirrors);
    // Blocks until nothing is being written or waiting. Results still arrive as signals.
    void waitUntilIdle();
    // Whether a write asked for has not reported its result yet (a request replaced by a newer
    // one reports none). On the thread that asks for the writes.
    bool hasResultsToCome() const { return m_resultsToCome > 0; }

Q_SIGNALS:
    // On the thread that asks for the writes, in the order they were made.
    void written(const HostsWriteResult& result, quint64 request);

private:
    struct Done {
        HostsWriteResult result;
        quint64 request = 0;
    };
    void reportWritten(const Done& done);
    struct Request {
        HostsSnapshot snapshot;
        MirrorList mirrors;
        quint64 number = 0;
    };
    void work();

    HostsFile& m_file;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::optional<Request> m_waiting;
    bool m_busy = false;
    bool m_stopping = false;
    int m_resultsToCome = 0; // only on the asking thread
    quint64 m_requests = 0;  // only on the asking thread
    // The writer's thread hands each result to the asking thread: queued, also when that is
    // this object's thread, since the count of results to come belongs to it.
    HandOff<Done> m_done;
    std::thread m_thread; // last: it starts when everything else is ready
};
