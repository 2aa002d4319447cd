/*
 * Feeds a LookupPool quick and blocking jobs, and checks that queued jobs are carried out and how
 * many threads take part.
 */
#include "verify/lookuppool.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

using namespace std::chrono_literals;

namespace {

TEST(LookupPool, CarriesOutEveryQueuedJobBeforeItGoes) {
    std::atomic<int> done{0};
    {
        // The inner scope destroys the pool while jobs may still be queued, so a count of 50
        // afterwards shows that destruction waits for them. The counter is declared outside
        // because the jobs refer to it until then.
        LookupPool pool(3, 0ms);
        for (int i = 0; i < 50; ++i) {
            pool.post([&] {
                std::this_thread::sleep_for(200us);
                ++done;
            });
        }
        EXPECT_LE(pool.threadCount(), 3u);
    }
    EXPECT_EQ(done, 50);
}

TEST(LookupPool, QuickJobsKeepOneThreadBusyAndAnotherWatching) {
    std::atomic<int> done{0};
    LookupPool pool(32, 10s);
    for (int i = 0; i < 500; ++i)
        pool.post([&] { ++done; });
    while (done < 500)
        std::this_thread::yield();
    EXPECT_LE(pool.threadCount(), 2u);
}

TEST(LookupPool, SlowJobsBringInMoreThreads) {
    constexpr int count = 8;
    std::atomic<int> running{0};
    std::atomic<int> most{0};
    std::atomic<int> finished{0};
    LookupPool pool(count, 1ms);
    for (int i = 0; i < count; ++i) {
        pool.post([&] {
            const int now = ++running;
            int seen = most;
            while (now > seen && !most.compare_exchange_weak(seen, now)) {
            }
            // Blocks like a lookup without answer until all of them run at once.
            const auto until = std::chrono::steady_clock::now() + 10s;
            // most reaches 8 only if eight jobs overlap. The time limit turns a pool with too few
            // threads into a failed check instead of a hang.
            while (most < count && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(1ms);
            --running;
            ++finished;
        });
    }
    while (finished < count)
        std::this_thread::sleep_for(1ms);
    EXPECT_EQ(most, count);
}

} // namespace
