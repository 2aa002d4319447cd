#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// A few threads that carry out blocking lookups for one verification run, so that a slow or
// dead name server costs the run about one time-out instead of one per entry.
//
// Waking a thread for each job would cost more than a lookup that a local server answers at
// once, so threads join in only when the work shows a need: a thread that finishes a job goes
// on with the next one without sleeping, and one more thread joins only when no job has
// started for `patience` while jobs wait (every thread is stuck in a slow lookup). Answers that
// come at once are thus handled by one thread that never sleeps between jobs; slow ones bring
// in a thread per `patience` until `maxThreads` lookups wait side by side. The destructor
// finishes the queued jobs and joins the threads.
class LookupPool {
public:
    explicit LookupPool(std::size_t maxThreads,
                        std::chrono::microseconds patience = std::chrono::milliseconds(1));
    ~LookupPool();
    LookupPool(const LookupPool&) = delete;
    LookupPool& operator=(const LookupPool&) = delete;

    // Queues `job`; runs it on the calling thread when no thread can be started at all.
    void post(std::function<void()> job);

    std::size_t threadCount() const;

private:
    using Clock = std::chrono::steady_clock;

    void work();
    // With the mutex held: wakes a waiting thread, or starts one; false when neither can be.
    bool callHelper(std::unique_lock<std::mutex>& lock);
    bool startThread();

    const std::size_t m_maxThreads;
    const std::chrono::microseconds m_patience;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_jobs;
    std::vector<std::thread> m_threads;
    std::size_t m_running = 0;     // threads inside a job
    std::size_t m_looking = 0;     // threads between jobs, about to look at the queue
    std::size_t m_idle = 0;        // threads waiting for work
    bool m_watched = false;        // an idle thread waits for the patience to run out
    Clock::time_point m_lastStart; // when the newest job started
    bool m_stopping = false;
};
