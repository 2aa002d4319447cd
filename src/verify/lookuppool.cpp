#include "verify/lookuppool.h"

#include <system_error>

LookupPool::LookupPool(std::size_t maxThreads)
    : m_maxThreads(maxThreads > 0 ? maxThreads : 1) {}

LookupPool::~LookupPool() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    for (auto& thread : m_threads)
        thread.join();
}

void LookupPool::post(std::function<void()> job) {
    std::unique_lock lock(m_mutex);
    m_jobs.push_back(std::move(job));
    if (m_jobs.size() > m_idle && m_threads.size() < m_maxThreads) {
        try {
            m_threads.emplace_back([this] { work(); });
            return;
        } catch (const std::system_error&) {
            // Out of threads: the ones there are will get to it, or the caller does it.
            if (m_threads.empty()) {
                auto inline_job = std::move(m_jobs.back());
                m_jobs.pop_back();
                lock.unlock();
                inline_job();
                return;
            }
        }
    }
    lock.unlock();
    m_wake.notify_one();
}

std::size_t LookupPool::threadCount() const {
    std::lock_guard lock(m_mutex);
    return m_threads.size();
}

void LookupPool::work() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        if (m_jobs.empty()) {
            if (m_stopping)
                return;
            ++m_idle;
            m_wake.wait(lock, [this] { return !m_jobs.empty() || m_stopping; });
            --m_idle;
            continue;
        }
        auto job = std::move(m_jobs.front());
        m_jobs.pop_front();
        lock.unlock();
        job();
        lock.lock();
    }
}
