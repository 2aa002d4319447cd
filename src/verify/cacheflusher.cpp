/*
 * Flushes resolver caches after a write of the system's file, one background flush at a time.
 * afterWrite() either flushes in place or calls start(), whose completion callback clears
 * m_running and starts another run if m_again was set meanwhile.
 */
#include "verify/cacheflusher.h"

#include "verify/offthread.h"

#include <QStringList>

CacheFlusher::CacheFlusher(const CacheFlushSetup& setup, QObject* parent)
    : QObject(parent)
    , m_setup(setup) {}

void CacheFlusher::afterWrite(const std::optional<std::filesystem::path>& written) {
    if (!written || !isSystemHostsFile(*written, m_setup))
        return; // a file of the user's own: no resolver reads it
    if (m_onThisThread) {
        Q_EMIT flushed(flushResolverCaches(m_setup));
        return;
    }
    if (m_running) {
        // One flag stands for however many writes come during a flush: three of them lead to one
        // further flush.
        m_again = true;
        return;
    }
    start();
}

void CacheFlusher::start() {
    m_running = true;
    m_again = false;
    // A copy: the thread is never joined and may outlast the window.
    runOffThread(
        this, [setup = m_setup] { return flushResolverCaches(setup); },
        [this](const CacheFlushReport& report) {
            m_running = false;
            // Restarted before the signal goes out, so a slot that asks isFlushing() already sees
            // the follow-up run.
            if (m_again)
                start();
            Q_EMIT flushed(report);
        });
}

QString CacheFlusher::describe(const CacheFlushReport& report) {
    QStringList parts;
    auto join = [](const std::vector<std::string>& items) {
        QStringList list;
        for (const auto& item : items)
            list << QString::fromStdString(item);
        return list.join(QStringLiteral(", "));
    };
    if (!report.flushed.empty())
        parts << tr("resolver caches flushed: %1").arg(join(report.flushed));
    if (!report.failed.empty())
        parts << tr("not flushed: %1").arg(join(report.failed));
    return parts.join(QStringLiteral("; "));
}
