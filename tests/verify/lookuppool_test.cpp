#include "verify/lookuppool.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

using namespace std::chrono_literals;

namespace {

TEST(LookupPool, FinishesEveryQueuedJobBeforeItGoes) {
    std::atomic<int> done{0};
    {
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

TEST(LookupPool, QuickJobsDoNotWakeMoreThreads) {
    LookupPool pool(32, 10s);
    std::atomic<int> done{0};
    for (int i = 0; i < 200; ++i)
        pool.post([&] { ++done; });
    while (done < 200)
        std::this_thread::yield();
    // One thread works through the queue; a second one watches it.
    EXPECT_LE(pool.threadCount(), 2u);
}

TEST(LookupPool, JobsThatWaitBringInMoreThreads) {
    constexpr int count = 8;
    std::atomic<int> running{0};
    std::atomic<int> most{0};
    {
        LookupPool pool(count, 1ms);
        for (int i = 0; i < count; ++i) {
            pool.post([&] {
                const int now = ++running;
                int seen = most;
                while (now > seen && !most.compare_exchange_weak(seen, now)) {
                }
                // Blocks like a lookup without answer until all of them run at once.
                const auto until = std::chrono::steady_clock::now() + 10s;
                while (most < count && std::chrono::steady_clock::now() < until)
                    std::this_thread::sleep_for(1ms);
                --running;
            });
        }
    }
    EXPECT_EQ(most, count);
}

} // namespace
