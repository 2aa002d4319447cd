// The HOSTS file's write on a full disk: whichever step runs out of room (the backup taken
// first, or the new text itself), the write fails as one of kind NoSpace, and the file stays
// as it was.
#include "hosts/childprocess.h"
#include "hosts/hostsfile.h"
#include "hosts/hosttable.h"
#include "support/resultprinters.h"
#include "support/tempdir.h"

#include <fstream>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

const std::string kOld = "192.0.2.1 old.test\n";

struct FullDiskCase {
    const char* name;
    bool backupFirst; // the backup is on disk before the disk fills up
    // The failure's message, in the directory `etc`.
    std::string (*says)(const std::string& etc);
};

class HostsFileFullDisk : public testing::TestWithParam<FullDiskCase> {};

TEST_P(HostsFileFullDisk, TheWriteSaysNoSpace) {
    const FullDiskCase& c = GetParam();
    TempDir dir;
    const std::string heard = inChild([&] {
        if (auto skip = privateMounts(); !skip.empty())
            return skip;
        if (::mount("tmpfs", dir.path().c_str(), "tmpfs", 0, "size=64k,nr_inodes=64"))
            return std::string("skip: cannot mount a tmpfs");
        std::ofstream(dir / "hosts", std::ios::binary) << kOld;
        std::string said;
        {
            // Scoped so the backup writer's thread is joined before the child ends.
            HostsFile hosts(dir.path());
            HostTable table;
            hosts.readHostsFile(table, nullptr, c.backupFirst);
            if (c.backupFirst && !hosts.backupTaken())
                return std::string("no backup before the disk filled up");
            fillUp(dir.path(), false);
            table.at(0)->setHostName("new.test");
            const Result written = hosts.writeHostsFile(table, {}).hosts;
            said = std::string(kindName(written.kind)) + ": " + written.message;
        }
        std::ifstream in(dir / "hosts", std::ios::binary);
        const std::string now((std::istreambuf_iterator<char>(in)), {});
        return said + (now == kOld ? "" : " (the file changed)");
    });
    if (heard.starts_with("skip: "))
        GTEST_SKIP() << heard.substr(6);
    EXPECT_EQ(heard, "NoSpace: " + c.says(dir.path().string()));
}

INSTANTIATE_TEST_SUITE_P(
    Steps, HostsFileFullDisk,
    testing::Values(FullDiskCase{"TheNewText", true,
                                 [](const std::string& etc) {
                                     return "cannot write " + etc +
                                            "/hosts: No space left on device";
                                 }},
                    // Told within "not writing ...": still a full disk.
                    FullDiskCase{"TheBackup", false,
                                 [](const std::string& etc) {
                                     return "not writing " + etc +
                                            "/hosts: its backup could not be made: cannot write " +
                                            etc + "/hosts.hkbak: No space left on device";
                                 }}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
