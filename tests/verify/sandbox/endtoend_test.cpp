// Real lookups through glibc and dnsmasq, with real files in the sandbox's /etc. The sandbox
// serves the records listed in tests/verify/extra.cmake; names in slow.test never get an answer.
#include "../recordingrunui.h"
#include "hosts/hostentry.h"
#include "hosts/hostsfile.h"
#include "hosts/hosttable.h"
#include "hosts/lists.h"
#include "hosts/setaside.h"
#include "nullrunui.h"
#include "sandboxguard.h"
#include "verify/dnsresolver.h"
#include "verify/systemresolver.h"
#include "verify/verifyrun.h"

#include <chrono>
#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace fs = std::filesystem;

namespace {

const fs::path kEtc = "/etc";
const fs::path kHosts = "/etc/hosts";
const fs::path kAside = "/etc/hosts.HKB";

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

bool onDisk(const fs::path& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

// Each test starts from a HOSTS file of its own and no set-aside copy.
class Sandbox : public testing::Test {
protected:
    void SetUp() override {
        std::error_code ec;
        fs::remove(kAside, ec);
        fs::remove(kEtc / "hosts.hkbak", ec);
        writeFile(kHosts, "192.0.2.30 infile.test\n");
    }

    SystemResolver system;
    DnsResolver dns;
};

// The arguments of the sandbox's dnsmasq (the PID namespace holds only the sandbox's
// processes).
std::vector<std::string> dnsmasqArguments() {
    for (const auto& process : fs::directory_iterator("/proc")) {
        std::ifstream in(process.path() / "cmdline", std::ios::binary);
        std::vector<std::string> args;
        for (std::string arg; std::getline(in, arg, '\0');)
            args.push_back(arg);
        if (!args.empty() && fs::path(args[0]).filename() == "dnsmasq")
            return args;
    }
    return {};
}

TEST_F(Sandbox, IsSealed) {
    EXPECT_EQ(sandboxProblem(), "");
    EXPECT_THAT(readFile("/etc/nsswitch.conf"), testing::HasSubstr("hosts: files dns"));
    EXPECT_STREQ(std::getenv("ETC"), "/etc");
    // dnsmasq reads no other server list and forwards only to loopback.
    const auto args = dnsmasqArguments();
    ASSERT_FALSE(args.empty());
    EXPECT_THAT(args, testing::Contains("--no-resolv"));
    EXPECT_THAT(args, testing::Contains("--listen-address=127.0.0.1"));
    for (const auto& arg : args) {
        if (arg.starts_with("--server=")) {
            EXPECT_THAT(arg, testing::MatchesRegex("--server=/[a-z.]+/127\\.0\\.0\\.1#[0-9]+"));
        }
    }
}

struct AnswerCase {
    const char* query;
    std::function<std::optional<std::string>(const Resolver&)> ask;
    std::optional<std::string> systemAnswer;
    std::optional<std::string> dnsAnswer;
};

const std::vector<AnswerCase> kAnswerCases = {
    {"A moved.test",
     [](const Resolver& r) { return r.addressOf("moved.test", AddressFamily::IPv4); },
     "198.51.100.10", "198.51.100.10"},
    {"AAAA v6moved.test",
     [](const Resolver& r) { return r.addressOf("v6moved.test", AddressFamily::IPv6); },
     "2001:db8::99", "2001:db8::99"},
    {"A of a name with only AAAA",
     [](const Resolver& r) { return r.addressOf("v6only.test", AddressFamily::IPv4); },
     std::nullopt, std::nullopt},
    {"A unknown", [](const Resolver& r) { return r.addressOf("nobody.test", AddressFamily::IPv4); },
     std::nullopt, std::nullopt},
    {"PTR 192.0.2.18", [](const Resolver& r) { return r.nameOf("192.0.2.18"); }, "reverse.test",
     "reverse.test"},
    {"PTR 2001:db8::18", [](const Resolver& r) { return r.nameOf("2001:db8::18"); },
     "reverse6.test", "reverse6.test"},
    {"PTR without record", [](const Resolver& r) { return r.nameOf("198.51.100.19"); },
     std::nullopt, std::nullopt},
    // The HOSTS file has infile.test: the system's resolver reads it, DNS does not.
    {"A infile.test",
     [](const Resolver& r) { return r.addressOf("infile.test", AddressFamily::IPv4); },
     "192.0.2.30", "198.51.100.30"},
};

TEST_F(Sandbox, ResolversAnswer) {
    for (const auto& c : kAnswerCases) {
        SCOPED_TRACE(c.query);
        EXPECT_EQ(c.ask(system), c.systemAnswer);
        EXPECT_EQ(c.ask(dns), c.dnsAnswer);
    }
}

TEST_F(Sandbox, LookupWithTheFileSetAsideAsksTheNameServer) {
    ASSERT_EQ(system.addressOf("infile.test", AddressFamily::IPv4), "192.0.2.30");
    HostsSetAside setAside(kEtc);
    IgnoreList ignores;
    const LookupContext context{setAside, ignores, system, &dns};
    std::string name = "infile.test";
    std::string address = "192.0.2.30";
    EXPECT_TRUE(resolveHost(name, address, true, context));
    EXPECT_EQ(address, "198.51.100.30");
    EXPECT_EQ(readFile(kHosts), "192.0.2.30 infile.test\n");
    EXPECT_FALSE(onDisk(kAside));
}

// Binds the HOSTS file over itself, as a container's runtime does: it cannot be renamed.
class PinnedHostsFile {
public:
    PinnedHostsFile() {
        pinned = mount(kHosts.c_str(), kHosts.c_str(), nullptr, MS_BIND, nullptr) == 0;
    }
    ~PinnedHostsFile() {
        if (pinned)
            umount2(kHosts.c_str(), 0);
    }
    bool pinned = false;
};

TEST_F(Sandbox, FileThatCannotBeSetAsideStillLeavesTheAnswerToDns) {
    PinnedHostsFile pin;
    ASSERT_TRUE(pin.pinned);
    HostsSetAside setAside(kEtc);
    IgnoreList ignores;

    // What verification would believe through the system's resolver: the file's own line.
    const LookupContext trusting{setAside, ignores, system};
    std::string name = "infile.test";
    std::string address = "192.0.2.30";
    EXPECT_TRUE(resolveHost(name, address, true, trusting));
    EXPECT_EQ(address, "192.0.2.30");

    const LookupContext context{setAside, ignores, system, &dns};
    address = "192.0.2.30";
    EXPECT_TRUE(resolveHost(name, address, true, context));
    EXPECT_EQ(address, "198.51.100.30");

    HostTable table;
    table.append(std::make_unique<HostEntry>("infile.test", "192.0.2.30", "",
                                             std::vector<std::string>{}, nullptr));
    table.append(std::make_unique<HostEntry>("gone.test", "192.0.2.12", "",
                                             std::vector<std::string>{}, nullptr));
    NullRunUi ui;
    verifyRun(VerifyMode::All, RunContext{table, context, ui});
    EXPECT_EQ(table.at(0)->address(), "198.51.100.30");
    EXPECT_EQ(table.at(0)->state(), HostState::Ok);
    EXPECT_EQ(table.at(1)->state(), HostState::InvalidHost);
    EXPECT_EQ(readFile(kHosts), "192.0.2.30 infile.test\n");
}

// Records the run's calls and, on SaveHostsEvent, writes the HOSTS file as the
// user-interface thread does.
class SavingRunUi final : public RunUi {
public:
    SavingRunUi(RecordingRunUi& record, HostsFile& file, HostTable& table)
        : m_record(record)
        , m_file(file)
        , m_table(table) {}
    bool asideAtSave = true;

    void setStatusLine(const std::string& text) override { m_record.setStatusLine(text); }
    void showProgressSlider() override { m_record.showProgressSlider(); }
    void showStatusLine() override { m_record.showStatusLine(); }
    void moveProgressArm(int tick) override { m_record.moveProgressArm(tick); }
    void disableMenuItems() override { m_record.disableMenuItems(); }
    void enableMenuItems() override { m_record.enableMenuItems(); }
    void disableQuickAdd() override { m_record.disableQuickAdd(); }
    void enableQuickAdd() override { m_record.enableQuickAdd(); }
    void showMessage(RunMessage message) override { m_record.showMessage(message); }
    void playSound() override { m_record.playSound(); }
    void beep() override { m_record.beep(); }
    void postSaveHosts() override {
        asideAtSave = onDisk(kAside);
        m_file.writeHostsFile(m_table, {});
        m_record.postSaveHosts();
    }
    void postCloseRequest() override { m_record.postCloseRequest(); }

private:
    RecordingRunUi& m_record;
    HostsFile& m_file;
    HostTable& m_table;
};

struct EntryAfter {
    std::string hostName;
    HostState state;
    std::string statusText;
    std::string address;
};

TEST_F(Sandbox, VerifyAllOverAHostsFile) {
    fs::copy_file(HOSTKITE_TEST_DATA "/sandbox-hosts", kHosts,
                  fs::copy_options::overwrite_existing);
    HostsSetAside setAside(kEtc);
    HostsFile hostsFile(kEtc, setAside);
    HostTable table;
    hostsFile.readHostsFile(table, &system);
    ASSERT_EQ(table.size(), 18u);
    for (const auto& entry : table) {
        if (entry->hostName() == "removed.test")
            entry->setRemoved(true);
    }
    IgnoreList ignores;
    IgnorePattern pattern;
    splitPattern("203.0.113.*", pattern);
    ignores.append(pattern);

    RecordingRunUi ui;
    SavingRunUi saving(ui, hostsFile, table);
    std::thread([&] {
        verifyRun(VerifyMode::All, RunContext{table, {setAside, ignores, system, &dns}, saving});
    }).join();
    EXPECT_FALSE(saving.asideAtSave);

    const std::vector<EntryAfter> expected = {
        {"localhost", HostState::Ok, "OK", "::1"},
        {"ip6-localnet", HostState::Ok, "OK", "fe00::0"},
        {"ip6-allnodes", HostState::Ok, "OK", "ff02::1"},
        {"moved.test", HostState::Ok, "OK", "198.51.100.10"},
        {"stays.test", HostState::Ok, "OK", "198.51.100.11"},
        {"gone.test", HostState::InvalidHost, "Invalid Host", "192.0.2.12"},
        {"broadcast.test", HostState::InvalidHost, "Invalid Host", "255.255.255.255"},
        {"private.test", HostState::Ok, "OK", "192.168.5.14"},
        {"private10.test", HostState::Ok, "OK", "10.0.0.15"},
        {"notprivate.test", HostState::InvalidHost, "Invalid Host", "10.1.0.16"},
        {"ignored.test", HostState::Ok, "OK", "203.0.113.17"},
        {"", HostState::Ok, "OK", "192.0.2.18"},
        {"", HostState::InvalidHost, "Invalid Host", "198.51.100.19"},
        {"removed.test", HostState::Ok, "OK", "192.0.2.20"},
        {"v6moved.test", HostState::Ok, "OK", "2001:db8::99"},
        {"v4only.test", HostState::InvalidHost, "Invalid Host", "2001:db8::22"},
        {"v6only.test", HostState::InvalidHost, "Invalid Host", "192.0.2.23"},
        {"linklocal.test", HostState::Ok, "OK", "fe80::1%lo"},
    };
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        const auto* entry = table.at(i);
        EXPECT_EQ(entry->hostName(), expected[i].hostName);
        EXPECT_EQ(entry->state(), expected[i].state);
        EXPECT_EQ(entry->statusText(), expected[i].statusText);
        EXPECT_EQ(entry->address(), expected[i].address);
    }
    const auto calls = ui.calls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "message 1395"), 1);
    EXPECT_EQ(readFile(kHosts), readFile(HOSTKITE_TEST_DATA "/sandbox-hosts.written"));
    EXPECT_FALSE(onDisk(kAside));
}

TEST_F(Sandbox, SilentNamesDoNotHoldUpTheOthers) {
    HostsSetAside setAside(kEtc);
    IgnoreList ignores;
    HostTable table;
    const std::vector<std::string> names = {
        "a.slow.test", "moved.test",  "b.slow.test", "c.slow.test", "stays.test", "d.slow.test",
        "e.slow.test", "f.slow.test", "g.slow.test", "h.slow.test", "v6only.test"};
    for (const auto& name : names) {
        table.append(std::make_unique<HostEntry>(name, "192.0.2.99", "", std::vector<std::string>{},
                                                 nullptr));
    }
    NullRunUi ui;
    const auto start = std::chrono::steady_clock::now();
    verifyRun(VerifyMode::All, RunContext{table, {setAside, ignores, system, &dns}, ui});
    const auto took = std::chrono::steady_clock::now() - start;

    // RES_OPTIONS gives a time-out of one second; one after the other, eight silent names take
    // eight. Four is generous and still proves that they waited side by side.
    EXPECT_LT(took, std::chrono::seconds(4));
    for (std::size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i]);
        const bool answered = names[i] == "moved.test" || names[i] == "stays.test";
        EXPECT_EQ(table.at(i)->state(), answered ? HostState::Ok : HostState::InvalidHost);
    }
    EXPECT_EQ(table.at(1)->address(), "198.51.100.10");
}

TEST_F(Sandbox, ExitDuringARunLeavesTheHostsFileInPlaceWithTheNewestContent) {
    const char* probe = std::getenv("HOSTKITE_EXIT_PROBE");
    ASSERT_NE(probe, nullptr) << "HOSTKITE_EXIT_PROBE names the exit probe program";
    writeFile(kHosts, "192.0.2.41 a.slow.test\n192.0.2.42 b.slow.test\n192.0.2.43 c.slow.test\n");

    pid_t pid = 0;
    char* argv[] = {const_cast<char*>(probe), nullptr};
    ASSERT_EQ(posix_spawn(&pid, probe, nullptr, nullptr, argv, environ), 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "0: the probe exited while its run was going on";

    EXPECT_FALSE(onDisk(kAside));
    EXPECT_EQ(readFile(kHosts), "192.0.2.41     a.slow.test          # written at exit\n"
                                "192.0.2.42     b.slow.test          #\n"
                                "192.0.2.43     c.slow.test          #\n");
}

} // namespace
