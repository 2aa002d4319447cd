#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// Threads that carry out the blocking lookups of one verification run, side by side when the
// name server is slow, so that a slow or dead server costs the run about one time-out instead
// of one per entry, without costing much when answers come at once.
//
// Waking a thread for each job costs more than a lookup that a local server answers at once,
// so threads join in only as the work shows a need: a thread that finishes a job goes on with
// the next one without sleeping; when nobody works, one thread starts; and one more joins only
// when no job has started for `patience` while jobs wait (everybody is stuck in a slow lookup),
// up to `maxThreads`. Answers that come at once are thus looked up by one thread that never
// sleeps between jobs, with a second one that only watches the clock.
class LookupPool {
public:
    explicit LookupPool(std::size_t maxThreads,
                        std::chrono::microseconds patience = std::chrono::milliseconds(1));
    // Carries out the jobs still queued and joins the threads.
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
    bool callHelper();

    const std::size_t m_maxThreads;
    const std::chrono::microseconds m_patience;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_jobs;
    std::vector<std::thread> m_threads;
    std::size_t m_running = 0;     // threads inside a job
    std::size_t m_looking = 0;     // threads between jobs, about to look at the queue
    std::size_t m_idle = 0;        // threads waiting
    bool m_watched = false;        // a waiting thread watches the clock
    Clock::time_point m_lastStart; // when the newest job started
    bool m_stopping = false;
};
