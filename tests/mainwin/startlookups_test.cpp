// Lines whose first field is a name: not read by the resolver, and looked up only where a run
// applies what it finds without asking.
#include "hosts/hostsfile.h"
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

// The window asks the name service about no line at its start: a line whose first field is a
// name is shown as not read by the resolver, and its address is for a run's review to propose.
TEST(StartLookups, TheWindowLooksNothingUpAtItsStart) {
    constexpr int kNames = 4;
    WindowFixture f(hostsWithNames(kNames));
    static FakeResolver dns; // outlives any lookup thread
    for (int i = 0; i < kNames; ++i)
        dns.add("host" + std::to_string(i) + ".test", "198.51.100." + std::to_string(i));
    App app(f.app->paths, dns, f.prompter);
    MainWindow window(app);
    QMetaObject::invokeMethod(&window, &MainWindow::startup, Qt::QueuedConnection);
    WindowFixture::process();

    ASSERT_EQ(window.model()->rowCount(), kNames + 1);
    WindowFixture::process();
    for (int i = 0; i < kNames; ++i) {
        const HostEntry& entry = *app.table.at(i + 1);
        EXPECT_EQ(entry.address(), "gateway");
        EXPECT_EQ(entry.state(), HostState::NotRead);
    }
    EXPECT_EQ(window.model()->index(1, 1).data().toString(),
              QStringLiteral("Not read by the resolver"));
    EXPECT_EQ(dns.forwardCalls, 0);
}

// The hook batch mode and the command line use: the lookups of such lines, side by side.
TEST(StartLookups, LooksUpLinesWhoseFirstFieldIsANameSideBySide) {
    constexpr int kNames = 40;
    HostTable table;
    const auto read =
        HostsFile::parseInto(table, hostsWithNames(kNames) + "127.1 short.test\n", nullptr);
    FakeResolver dns;
    for (int i = 0; i < kNames; i += 2)
        dns.add("host" + std::to_string(i) + ".test", "198.51.100." + std::to_string(i));
    dns.add("host4.test", "255.255.255.255");
    dns.add("short.test", "192.0.2.1");
    auto lookups = startLookupsFor(read);
    ASSERT_EQ(lookups.size(), static_cast<std::size_t>(kNames)) << "127.1 is no name to look up";
    runStartLookups(lookups, dns);
    for (const auto& lookup : lookups)
        EXPECT_TRUE(applyStartLookup(lookup));
    for (int i = 0; i < kNames; ++i) {
        SCOPED_TRACE(i);
        const HostEntry& entry = *table.at(i + 1);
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
    EXPECT_EQ(table.at(kNames + 1)->state(), HostState::NotRead);
    EXPECT_EQ(dns.forwardCalls, kNames);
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
