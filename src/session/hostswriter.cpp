/*
 * Runs HOSTS file writes on one worker thread fed through a single slot: write() fills m_waiting
 * under m_mutex, and work() empties it, writes with the lock released and passes the result
 * through m_done to reportWritten(). m_changed serves both directions, waking the worker and
 * waitUntilIdle().
 */
#include "session/hostswriter.h"

HostsWriter::HostsWriter(HostsFile& file, QObject* parent)
    : QObject(parent)
    , m_file(file)
    , m_done(this, [this](const Done& done) { reportWritten(done); })
    , m_thread([this] { work(); }) {}

HostsWriter::~HostsWriter() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

quint64 HostsWriter::write(HostsSnapshot snapshot, MirrorList mirrors) {
    const quint64 number = ++m_requests;
    {
        std::lock_guard lock(m_mutex);
        // A replaced request reports nothing, so it is not counted twice: with 1 being written and
        // 2 waiting, request 3 leaves the count at 2.
        if (!m_waiting)
            ++m_resultsToCome;
        m_waiting = Request{std::move(snapshot), std::move(mirrors), number};
    }
    m_changed.notify_all();
    return number;
}

void HostsWriter::waitUntilIdle() {
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return !m_busy && !m_waiting; });
}

void HostsWriter::work() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return m_waiting || m_stopping; });
        if (!m_waiting)
            return; // stopping, and nothing left to write
        Request request = std::move(*m_waiting);
        m_waiting.reset();
        m_busy = true;
        lock.unlock();
        const HostsWriteResult result = m_file.writeHostsFile(request.snapshot, request.mirrors);
        // Put before m_busy is cleared, so waitUntilIdle() returns only once the result is handed
        // over.
        m_done.put({result, request.number});
        lock.lock();
        m_busy = false;
        m_changed.notify_all();
    }
}

void HostsWriter::reportWritten(const Done& done) {
    --m_resultsToCome;
    Q_EMIT written(done.result, done.request);
}
