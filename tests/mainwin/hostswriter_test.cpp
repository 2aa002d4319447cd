// The HOSTS file is written on a thread of its own; the window only hands over the table's
// state and hears the result on its own thread.
#include "hosts/hosttable.h"
#include "session/hostswriter.h"
#include "support/eventwait.h"
#include "support/tempdir.h"

#include <QSignalSpy>
#include <QThread>
#include <gtest/gtest.h>

namespace {

struct WriterBench {
    TempDir dir;
    HostsFile file{dir.path()};
    HostTable table;

    WriterBench() {
        dir.write("hosts", "# mine\n192.0.2.1 a.test\n");
        file.readHostsFile(table, nullptr);
    }
};

TEST(HostsWriter, WritesOffTheWindowsThreadAndAnswersOnIt) {
    WriterBench bench;
    HostsWriter writer(bench.file);
    std::vector<QThread*> answeredOn;
    std::vector<HostsWriteResult> results;
    QObject::connect(&writer, &HostsWriter::written, &writer, [&](const HostsWriteResult& r) {
        answeredOn.push_back(QThread::currentThread());
        results.push_back(r);
    });
    MirrorList mirrors;
    mirrors.insert((bench.dir / "mirror").string());
    bench.table.at(0)->setHostName("b.test");
    writer.write(HostsSnapshot::of(bench.table), mirrors);
    ASSERT_TRUE(processEventsUntil([&] { return !results.empty(); }));
    EXPECT_TRUE(results.front().hosts.ok) << results.front().hosts.message;
    EXPECT_EQ(answeredOn.front(), QThread::currentThread());
    EXPECT_EQ(bench.dir.read("hosts"), "# mine\n192.0.2.1\tb.test\n");
    EXPECT_EQ(bench.dir.read("mirror"), bench.dir.read("hosts"));
    EXPECT_EQ(bench.dir.read("hosts.hkbak"), "# mine\n192.0.2.1 a.test\n");
}

// Many changes in a row: the newest state always wins, and the last one is on disk when the
// writer goes (the program's exit), whether or not its result was heard.
TEST(HostsWriter, TheNewestStateWinsAndIsOnDiskAtTheEnd) {
    WriterBench bench;
    int heard = 0;
    {
        HostsWriter writer(bench.file);
        QObject::connect(&writer, &HostsWriter::written, &writer,
                         [&](const HostsWriteResult& r) { heard += r.hosts.ok ? 1 : 0; });
        for (int i = 0; i < 50; ++i) {
            bench.table.at(0)->setHostName("n" + std::to_string(i) + ".test");
            writer.write(HostsSnapshot::of(bench.table), {});
        }
        writer.waitUntilIdle();
        EXPECT_EQ(bench.dir.read("hosts"), "# mine\n192.0.2.1\tn49.test\n");
        bench.table.at(0)->setHostName("last.test");
        writer.write(HostsSnapshot::of(bench.table), {});
    }
    EXPECT_EQ(bench.dir.read("hosts"), "# mine\n192.0.2.1\tlast.test\n");
    QCoreApplication::processEvents();
    EXPECT_LE(heard, 50) << "a newer request replaces one that waits";
}

// The window asks whether a change is saved only once every write it asked for has answered:
// a write done but not yet heard of still counts, and the last answer says none is left.
TEST(HostsWriter, SaysWhileAResultIsStillToCome) {
    WriterBench bench;
    HostsWriter writer(bench.file);
    std::vector<bool> toComeWhenHeard;
    QObject::connect(&writer, &HostsWriter::written, &writer, [&](const HostsWriteResult&) {
        toComeWhenHeard.push_back(writer.hasResultsToCome());
    });
    EXPECT_FALSE(writer.hasResultsToCome());
    for (int i = 0; i < 20; ++i) {
        bench.table.at(0)->setHostName("n" + std::to_string(i) + ".test");
        writer.write(HostsSnapshot::of(bench.table), {});
        EXPECT_TRUE(writer.hasResultsToCome());
    }
    writer.waitUntilIdle();
    EXPECT_TRUE(writer.hasResultsToCome()) << "written, but not heard of yet";
    ASSERT_TRUE(processEventsUntil([&] { return !writer.hasResultsToCome(); }));
    QCoreApplication::processEvents();
    ASSERT_FALSE(toComeWhenHeard.empty());
    EXPECT_FALSE(toComeWhenHeard.back());
    toComeWhenHeard.pop_back();
    for (bool toCome : toComeWhenHeard)
        EXPECT_TRUE(toCome) << "only the last answer leaves none to come";
}

TEST(HostsWriter, AFailedWriteIsReportedWithItsReason) {
    WriterBench bench;
    std::filesystem::remove(bench.dir / "hosts");
    std::filesystem::create_directory(bench.dir / "hosts");
    HostsWriter writer(bench.file);
    std::optional<HostsWriteResult> result;
    QObject::connect(&writer, &HostsWriter::written, &writer,
                     [&](const HostsWriteResult& r) { result = r; });
    writer.write(HostsSnapshot::of(bench.table), {});
    ASSERT_TRUE(processEventsUntil([&] { return result.has_value(); }));
    EXPECT_FALSE(result->hosts.ok);
    EXPECT_NE(result->hosts.message.find("hosts"), std::string::npos) << result->hosts.message;
}

} // namespace
