#include "verify/lookuppool.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace {

TEST(LookupPool, FinishesEveryQueuedJobBeforeItGoes) {
    std::atomic<int> done{0};
    {
        LookupPool pool(3);
        for (int i = 0; i < 50; ++i) {
            pool.post([&] {
                std::this_thread::sleep_for(std::chrono::microseconds(200));
                ++done;
            });
        }
        EXPECT_LE(pool.threadCount(), 3u);
    }
    EXPECT_EQ(done, 50);
}

} // namespace
