#include "verify/lookuppool.h"

#include <system_error>

LookupPool::LookupPool(std::size_t maxThreads, std::chrono::microseconds patience)
    : m_maxThreads(maxThreads > 0 ? maxThreads : 1)
    , m_patience(patience)
    , m_lastStart(Clock::now()) {}

LookupPool::~LookupPool() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    // Threads may start others for the queued jobs meanwhile: each is taken out of the list
    // under the lock before it is joined.
    for (std::size_t i = 0;; ++i) {
        std::thread thread;
        {
            std::lock_guard lock(m_mutex);
            if (i >= m_threads.size())
                break;
            thread = std::move(m_threads[i]);
        }
        thread.join();
    }
}

bool LookupPool::callHelper() {
    if (m_idle > 0) {
        m_wake.notify_one();
        return true;
    }
    if (m_threads.size() >= m_maxThreads)
        return false;
    try {
        m_threads.emplace_back([this] { work(); });
    } catch (const std::system_error&) {
        return false;
    }
    ++m_looking;
    return true;
}

void LookupPool::post(std::function<void()> job) {
    std::unique_lock lock(m_mutex);
    m_jobs.push_back(std::move(job));
    // A thread between jobs will see it; otherwise somebody must take it when nobody works,
    // or watch the clock.
    if (m_looking > 0 || (m_running > 0 && m_watched))
        return;
    if (callHelper() || !m_threads.empty())
        return;
    // Not a single thread: the caller does the job itself.
    auto only = std::move(m_jobs.back());
    m_jobs.pop_back();
    lock.unlock();
    only();
}

std::size_t LookupPool::threadCount() const {
    std::lock_guard lock(m_mutex);
    return m_threads.size();
}

void LookupPool::work() {
    std::unique_lock lock(m_mutex);
    bool watching = false;
    bool justWorked = false;
    const auto stopWatching = [&] {
        if (watching) {
            watching = false;
            m_watched = false;
        }
    };
    for (;;) {
        if (!m_jobs.empty() && (justWorked || m_running == 0 || m_stopping ||
                                Clock::now() - m_lastStart >= m_patience)) {
            stopWatching();
            auto job = std::move(m_jobs.front());
            m_jobs.pop_front();
            --m_looking;
            ++m_running;
            m_lastStart = Clock::now();
            // The jobs behind this one need a watcher.
            if (!m_jobs.empty() && !m_watched && m_looking == 0)
                callHelper();
            lock.unlock();
            job();
            job = nullptr; // its captures go before the lock is taken again
            lock.lock();
            --m_running;
            ++m_looking;
            justWorked = true;
            continue;
        }
        justWorked = false;
        if (m_stopping && m_jobs.empty()) {
            stopWatching();
            --m_looking;
            return;
        }
        --m_looking;
        ++m_idle;
        if (!m_jobs.empty() && (!m_watched || watching)) {
            watching = true;
            m_watched = true;
            m_wake.wait_until(lock, m_lastStart + m_patience);
        } else {
            stopWatching();
            m_wake.wait(lock);
        }
        --m_idle;
        ++m_looking;
    }
}
