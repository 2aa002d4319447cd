// Lines whose address is no number get their address from the name service after reading,
// off the window's thread: the rows are there at once and fill in as the answers come.
#include "hosts/hosttable.h"
#include "mainwin/hosttablemodel.h"
#include "support/windowfixture.h"
#include "verify/startlookups.h"

#include <QTreeView>
#include <future>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

namespace {

std::string hostsWithNames(int count) {
    std::string text = "127.0.0.1 localhost\n";
    for (int i = 0; i < count; ++i)
        text += "gateway host" + std::to_string(i) + ".test\n";
    return text;
}

TEST(StartLookups, RowsComeAtOnceAndAddressesFollowOffTheWindowsThread) {
    constexpr int kNames = 40;
    WindowFixture f(hostsWithNames(kNames));
    static FakeResolver gated; // outlives lookup threads that the test would not wait for
    for (int i = 0; i < kNames; i += 2)
        gated.add("host" + std::to_string(i) + ".test", "198.51.100." + std::to_string(i));
    gated.add("host4.test", "255.255.255.255");
    // Held lookups give up waiting after a while, so that lookups made on the window's thread
    // show as a failure of the test rather than a test that never ends.
    gated.hold();
    App app(f.app->paths, CommandLine{}, gated, f.prompter);
    MainWindow window(app);
    QMetaObject::invokeMethod(&window, &MainWindow::startup, Qt::QueuedConnection);
    WindowFixture::process();

    // Every row is there while every lookup still waits.
    ASSERT_EQ(window.model()->rowCount(), kNames + 1);
    ASSERT_TRUE(WindowFixture::waitFor([] { return gated.heldBack() > 1; }))
        << "the lookups run side by side, not on the window's thread";
    EXPECT_EQ(app.table.at(1)->address(), "gateway");

    gated.release();
    // The lookups end in any order: wait until every one of them has been applied.
    ASSERT_TRUE(WindowFixture::waitFor([&] {
        for (int i = 0; i < kNames; ++i) {
            const HostEntry& entry = *app.table.at(i + 1);
            if (i % 2 == 0 ? entry.address() == "gateway" : entry.state() != HostState::InvalidHost)
                return false;
        }
        return true;
    }));
    for (int i = 0; i < kNames; ++i) {
        SCOPED_TRACE(i);
        const HostEntry& entry = *app.table.at(i + 1);
        if (i == 4) {
            EXPECT_EQ(entry.address(), "255.255.255.255");
            EXPECT_EQ(entry.state(), HostState::InvalidAddress);
        } else if (i % 2 == 0) {
            EXPECT_EQ(entry.address(), "198.51.100." + std::to_string(i));
            EXPECT_EQ(entry.state(), HostState::Ok);
        } else {
            EXPECT_EQ(entry.address(), "gateway");
            EXPECT_EQ(entry.state(), HostState::InvalidHost);
            EXPECT_EQ(entry.statusText(), "Invalid Host");
        }
    }
    // The view shows what the entries hold.
    EXPECT_EQ(window.model()->index(1, 2).data().toString(), "198.51.100.0");
    EXPECT_EQ(gated.forwardCalls, kNames);
}

// Block-list and macOS-style headers name the broadcast address: it is an address, not a name.
TEST(StartLookups, TheBroadcastAddressIsNoName) {
    HostEntry broadcast("broadcasthost", "255.255.255.255", "", std::vector<std::string>{});
    HostEntry named("host.test", "gateway", "", std::vector<std::string>{});
    const auto lookups = startLookupsFor({&broadcast, &named});
    ASSERT_EQ(lookups.size(), 1u);
    EXPECT_EQ(lookups[0].entry, &named);
}

TEST(StartLookups, AnEntryChangedMeanwhileKeepsTheChange) {
    HostEntry entry("host.test", "gateway", "", std::vector<std::string>{});
    auto lookups = startLookupsFor({&entry});
    ASSERT_EQ(lookups.size(), 1u);
    lookups[0].found = "198.51.100.1";
    entry.setAddress("192.0.2.7"); // the user changed it while the lookup was out
    EXPECT_FALSE(applyStartLookup(lookups[0]));
    EXPECT_EQ(entry.address(), "192.0.2.7");

    entry.setAddress("gateway");
    // A verification run has the entry: its outcome wins.
    std::promise<void> taken, done;
    std::thread run([&] {
        entry.entryLock.tryLock();
        taken.set_value();
        done.get_future().wait();
        entry.entryLock.unlock();
    });
    taken.get_future().wait();
    EXPECT_FALSE(applyStartLookup(lookups[0]));
    done.set_value();
    run.join();
    EXPECT_TRUE(applyStartLookup(lookups[0]));
    EXPECT_EQ(entry.address(), "198.51.100.1");
}

} // namespace
