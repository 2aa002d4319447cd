#pragma once

#include "verify/resolvercaches.h"

#include <QObject>
#include <QString>
#include <filesystem>
#include <optional>

// After each successful write of the system's HOSTS file, flushes the local resolver caches
// on a thread of its own (a tool may take a while, or hang until its time-out) and reports on
// the window's thread. Writes that come while a flush runs are served by one more flush after
// it, not one each.
class CacheFlusher final : public QObject {
    Q_OBJECT
public:
    // `setup` is the program's, and outlives this object.
    explicit CacheFlusher(const CacheFlushSetup& setup, QObject* parent = nullptr);

    void afterWrite(const std::optional<std::filesystem::path>& written);
    // From now on a flush runs before afterWrite returns: for the write at the program's end,
    // which a thread of its own would not outlive.
    void flushOnThisThread() { m_onThisThread = true; }
    bool isFlushing() const { return m_running; }

    // The status line's words for a flush; empty when no cache was there.
    static QString describe(const CacheFlushReport& report);

Q_SIGNALS:
    void flushed(const CacheFlushReport& report);

private:
    void start();

    const CacheFlushSetup& m_setup;
    bool m_onThisThread = false;
    bool m_running = false;
    bool m_again = false;
};
