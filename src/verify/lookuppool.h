#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// A few threads that carry out blocking lookups for one verification run, so that a slow or
// dead name server costs the run about one time-out instead of one per entry. Threads are
// started only as jobs need them, up to `maxThreads`; the destructor finishes the queued jobs
// and joins the threads.
class LookupPool {
public:
    explicit LookupPool(std::size_t maxThreads);
    ~LookupPool();
    LookupPool(const LookupPool&) = delete;
    LookupPool& operator=(const LookupPool&) = delete;

    // Runs `job` on a pool thread; on the calling thread when no thread can be started.
    void post(std::function<void()> job);

    std::size_t threadCount() const;

private:
    void work();

    const std::size_t m_maxThreads;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_jobs;
    std::vector<std::thread> m_threads;
    std::size_t m_idle = 0;
    bool m_stopping = false;
};
