// HandOff and runOffThread: values from worker threads reach the receiver's thread in order,
// none after the receiver is gone, and none overtakes another when a delivery runs the event
// loop.
#include "support/eventwait.h"
#include "verify/handoff.h"
#include "verify/offthread.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <thread>
#include <vector>

namespace {

QCoreApplication& app() {
    static int argc = 1;
    static char name[] = "handoff_test";
    static char* argv[] = {name, nullptr};
    static auto* application =
        QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    (void)application;
    return *QCoreApplication::instance();
}

TEST(HandOff, ValuesFromThreadsArriveInOrderOnTheReceiversThread) {
    app();
    QObject receiver;
    std::vector<int> got;
    bool otherThread = false;
    HandOff<int> handOff(&receiver, [&](int value) {
        otherThread = otherThread || QThread::currentThread() != receiver.thread();
        got.push_back(value);
    });
    constexpr int kValues = 20000;
    std::thread worker([put = handOff.putter()] {
        for (int i = 0; i < kValues; ++i)
            put.put(i);
    });
    ASSERT_TRUE(processEventsUntil([&] { return got.size() == kValues; }));
    worker.join();
    for (int i = 0; i < kValues; ++i)
        ASSERT_EQ(got[static_cast<std::size_t>(i)], i);
    EXPECT_FALSE(otherThread);

    // On the receiver's own thread a value is delivered at once.
    handOff.put(-1);
    EXPECT_EQ(got.back(), -1);
}

TEST(HandOff, NothingArrivesOnceTheReceiverIsGone) {
    app();
    auto receiver = std::make_unique<QObject>();
    auto delivered = std::make_shared<int>(0);
    HandOff<int> handOff(receiver.get(), [delivered](int) { ++*delivered; });
    const auto put = handOff.putter();
    std::thread([put] { put.put(1); }).join(); // waiting, not yet delivered
    receiver.reset();
    std::thread([put] { put.put(2); }).join(); // after the receiver: dropped
    QCoreApplication::processEvents();
    EXPECT_EQ(*delivered, 0);
}

// A delivery that opens a dialog runs the event loop; the values put meanwhile come after it.
TEST(HandOff, AValuePutDuringADeliveryWaitsForIt) {
    app();
    QObject receiver;
    std::vector<int> got;
    HandOff<int>* self = nullptr;
    HandOff<int> handOff(&receiver, [&](int value) {
        got.push_back(value);
        if (value != 1)
            return;
        std::thread([put = self->putter()] { put.put(2); }).join();
        QEventLoop nested;
        QTimer::singleShot(50, &nested, &QEventLoop::quit);
        nested.exec();
        got.push_back(-1); // the end of the first delivery
    });
    self = &handOff;
    std::thread([put = handOff.putter()] { put.put(1); }).join();
    ASSERT_TRUE(processEventsUntil([&] { return got.size() == 3; }));
    EXPECT_EQ(got, (std::vector<int>{1, -1, 2}));
}

TEST(RunOffThread, TheResultComesOnTheContextsThreadAndNotAfterItIsGone) {
    app();
    QObject context;
    std::thread::id workedOn;
    int result = 0;
    runOffThread(
        &context,
        [&workedOn] {
            workedOn = std::this_thread::get_id();
            return 42;
        },
        [&](int value) {
            EXPECT_EQ(QThread::currentThread(), context.thread());
            result = value;
        });
    ASSERT_TRUE(processEventsUntil([&] { return result == 42; }));
    EXPECT_NE(workedOn, std::this_thread::get_id());

    auto gone = std::make_unique<QObject>();
    auto release = std::make_shared<std::atomic<bool>>(false);
    bool called = false;
    runOffThread(
        gone.get(),
        [release] {
            while (!release->load())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return 1;
        },
        [&called](int) { called = true; });
    gone.reset();
    *release = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    QCoreApplication::processEvents();
    EXPECT_FALSE(called);
}

} // namespace
