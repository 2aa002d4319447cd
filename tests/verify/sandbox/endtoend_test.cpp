// Real lookups through glibc and dnsmasq, with real files in the sandbox's /etc. The sandbox
// serves the records listed in tests/verify/extra.cmake; names in slow.test never get an answer.
#include "hosts/hostentry.h"
#include "hosts/hostsfile.h"
#include "hosts/hosttable.h"
#include "hosts/lists.h"
#include "sandboxguard.h"
#include "verify/dnsresolver.h"
#include "verify/runreport.h"
#include "verify/startlookups.h"
#include "verify/verifyrun.h"

#include <chrono>
#include <csignal>
#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netdb.h>
#include <spawn.h>
#include <sstream>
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

    DnsResolver dns;
};

// What any other program of the machine gets: glibc's getaddrinfo, HOSTS file first.
std::optional<std::string> systemAddressOf(const std::string& name, int family = AF_INET) {
    addrinfo hints{};
    hints.ai_family = family;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(name.c_str(), nullptr, &hints, &found) != 0 || found == nullptr)
        return std::nullopt;
    char text[INET6_ADDRSTRLEN] = "";
    const void* raw =
        found->ai_family == AF_INET
            ? static_cast<const void*>(&reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr)
            : static_cast<const void*>(&reinterpret_cast<sockaddr_in6*>(found->ai_addr)->sin6_addr);
    inet_ntop(found->ai_family, raw, text, sizeof text);
    freeaddrinfo(found);
    return std::string(text);
}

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
    std::function<std::optional<std::string>(const Resolver&, LookupFailure*)> ask;
    std::optional<std::string> answer;
    LookupFailure failure = LookupFailure::NotFound;
};

const std::vector<AnswerCase> kAnswerCases = {
    {"A moved.test",
     [](const Resolver& r, LookupFailure* f) {
         return r.addressOf("moved.test", AddressFamily::IPv4, f);
     },
     "198.51.100.10"},
    {"AAAA v6moved.test",
     [](const Resolver& r, LookupFailure* f) {
         return r.addressOf("v6moved.test", AddressFamily::IPv6, f);
     },
     "2001:db8::99"},
    {"A of a name with only AAAA",
     [](const Resolver& r, LookupFailure* f) {
         return r.addressOf("v6only.test", AddressFamily::IPv4, f);
     },
     std::nullopt},
    {"A unknown",
     [](const Resolver& r, LookupFailure* f) {
         return r.addressOf("nobody.test", AddressFamily::IPv4, f);
     },
     std::nullopt},
    {"A that never gets an answer",
     [](const Resolver& r, LookupFailure* f) {
         return r.addressOf("x.slow.test", AddressFamily::IPv4, f);
     },
     std::nullopt, LookupFailure::NoAnswer},
    {"PTR 192.0.2.18",
     [](const Resolver& r, LookupFailure* f) { return r.nameOf("192.0.2.18", f); }, "reverse.test"},
    {"PTR 2001:db8::18",
     [](const Resolver& r, LookupFailure* f) { return r.nameOf("2001:db8::18", f); },
     "reverse6.test"},
    {"PTR without record",
     [](const Resolver& r, LookupFailure* f) { return r.nameOf("198.51.100.19", f); },
     std::nullopt},
    // The HOSTS file has infile.test at 192.0.2.30; DNS is asked, never the file.
    {"A infile.test",
     [](const Resolver& r, LookupFailure* f) {
         return r.addressOf("infile.test", AddressFamily::IPv4, f);
     },
     "198.51.100.30"},
};

TEST_F(Sandbox, ResolversAnswer) {
    ASSERT_EQ(systemAddressOf("infile.test"), "192.0.2.30") << "the file is what others see";
    for (const auto& c : kAnswerCases) {
        SCOPED_TRACE(c.query);
        LookupFailure failure = c.failure == LookupFailure::NotFound ? LookupFailure::NoAnswer
                                                                     : LookupFailure::NotFound;
        EXPECT_EQ(c.ask(dns, &failure), c.answer);
        if (!c.answer) {
            EXPECT_EQ(failure, c.failure);
        }
    }
}

TEST_F(Sandbox, LookupAsksTheNameServerAndLeavesTheFileInPlace) {
    IgnoreList ignores;
    const LookupContext context{ignores, dns};
    std::string name = "infile.test";
    std::string address = "192.0.2.30";
    bool fileThere = false;
    std::thread watcher([&] { fileThere = onDisk(kHosts); });
    EXPECT_TRUE(resolveHost(name, address, context));
    watcher.join();
    EXPECT_EQ(address, "198.51.100.30");
    EXPECT_EQ(readFile(kHosts), "192.0.2.30 infile.test\n");
    EXPECT_TRUE(fileThere);
    EXPECT_FALSE(onDisk(kAside));
}

// Another process of the machine keeps resolving through the HOSTS file for the whole of a
// Verify All over names that wait for a time-out: not one of its lookups may fail.
TEST_F(Sandbox, NameResolutionNeverBreaksDuringARun) {
    writeFile(kHosts, "127.0.0.1 localhost\n192.0.2.30 infile.test\n"
                      "192.0.2.41 a.slow.test\n192.0.2.42 b.slow.test\n192.0.2.43 c.slow.test\n"
                      "192.0.2.44 d.slow.test\n192.0.2.45 e.slow.test\n");
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(pipeFds[0]);
        long lookups = 0, failures = 0;
        static volatile std::sig_atomic_t stop = 0;
        std::signal(SIGTERM, [](int) { stop = 1; });
        while (!stop) {
            failures += systemAddressOf("localhost") != "127.0.0.1";
            failures += systemAddressOf("infile.test") != "192.0.2.30";
            lookups += 2;
        }
        const std::string report = std::to_string(lookups) + " " + std::to_string(failures);
        (void)!write(pipeFds[1], report.data(), report.size());
        _exit(0);
    }
    close(pipeFds[1]);

    HostsFile hostsFile(kEtc);
    HostTable table;
    hostsFile.readHostsFile(table, addressLookupThrough(dns));
    ASSERT_EQ(table.size(), 7u);
    IgnoreList ignores;
    verifyRun(VerifyMode::All, RunContext{table, {ignores, dns}, false, 2});

    kill(child, SIGTERM);
    waitpid(child, nullptr, 0);
    char buffer[64] = {};
    ASSERT_GT(read(pipeFds[0], buffer, sizeof buffer - 1), 0);
    close(pipeFds[0]);
    long lookups = 0, failures = 0;
    std::istringstream(buffer) >> lookups >> failures;
    EXPECT_GT(lookups, 100);
    EXPECT_EQ(failures, 0) << "of " << lookups << " lookups during the run";
    EXPECT_EQ(table.at(0)->address(), "127.0.0.1") << "loopback is never looked up";
    EXPECT_EQ(table.at(1)->address(), "198.51.100.30");
    // A name server that never answers says nothing against the entry.
    EXPECT_EQ(table.at(2)->state(), HostState::Ok);
    EXPECT_EQ(table.at(2)->statusText(), "");
}

// The real name service, with the user pressing Stop the moment the lookup of `trigger` begins.
class StopAtLookup final : public Resolver {
public:
    StopAtLookup(const Resolver& inner, std::string trigger, RunControl& control)
        : m_inner(inner)
        , m_trigger(std::move(trigger))
        , m_control(control) {}
    std::optional<std::string> addressOf(const std::string& name, AddressFamily family,
                                         LookupFailure* failure) const override {
        ++inFlight;
        if (name == m_trigger)
            m_control.requestStop();
        auto found = m_inner.addressOf(name, family, failure);
        --inFlight;
        return found;
    }
    std::optional<std::string> nameOf(const std::string& address,
                                      LookupFailure* failure) const override {
        return m_inner.nameOf(address, failure);
    }

    mutable std::atomic<int> inFlight{0};

private:
    const Resolver& m_inner;
    const std::string m_trigger;
    RunControl& m_control;
};

// Stop in the middle of a run whose lookups wait for a time-out: the run ends at once, while
// they still wait; the entries whose answers are not in keep their address and state, also
// once the answers come, and the file is written once, as at any end of a run.
TEST_F(Sandbox, StopEndsARunOverSlowNamesWithoutWaitingForThem) {
    std::string text = "192.0.2.30 infile.test\n";
    for (char c = 'a'; c <= 'h'; ++c)
        text += "192.0.2.4" + std::to_string(c - 'a') + " " + c + ".slow.test\n";
    writeFile(kHosts, text);
    HostsFile hostsFile(kEtc);
    HostTable table;
    hostsFile.readHostsFile(table, addressLookupThrough(dns));
    ASSERT_EQ(table.size(), 9u);
    IgnoreList ignores;
    RunReporter reporter;
    int saves = 0;
    std::size_t done = 0;
    QObject::connect(&reporter, &RunReporter::saveWanted, [&] { ++saves; });
    QObject::connect(&reporter, &RunReporter::finished,
                     [&](const RunCounts& counts) { done = counts.done; });
    RunControl control;
    // Two lookups at a time: infile.test is answered at once, so b.slow.test starts while
    // a.slow.test waits, and Stop comes with both in flight and the rest queued behind them.
    const StopAtLookup stopping(dns, "b.slow.test", control);
    RunContext context{table, {ignores, stopping}, false, 2};
    context.control = &control;
    context.reporter = &reporter;
    verifyRun(VerifyMode::All, context);

    // RES_OPTIONS gives a time-out of one second: both slow lookups are still waiting.
    EXPECT_EQ(stopping.inFlight, 2);
    EXPECT_EQ(saves, 1);
    EXPECT_FALSE(table.runLock.isHeld());
    EXPECT_EQ(done, 1u);
    // The answers that come now go nowhere.
    while (stopping.inFlight > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(table.at(0)->address(), "198.51.100.30");
    for (std::size_t i = 1; i < table.size(); ++i) {
        SCOPED_TRACE(table.at(i)->hostName());
        EXPECT_EQ(table.at(i)->state(), HostState::Ok);
        EXPECT_EQ(table.at(i)->statusText(), "");
        EXPECT_EQ(table.at(i)->address(), "192.0.2.4" + std::to_string(i - 1));
    }
}

// systemd-resolved's stub answers from /etc/hosts itself. Here a second dnsmasq plays it: on
// 127.0.0.53, serving the HOSTS file and forwarding the rest to the real server, with
// resolv.conf naming only it and the stub's upstream list naming the real server.
class ResolvedStub {
public:
    explicit ResolvedStub(const fs::path& upstreamList) {
        const std::string hosts = "--addn-hosts=" + kHosts.string();
        const char* argv[] = {"dnsmasq",
                              "--keep-in-foreground",
                              "--conf-file=/dev/null",
                              "--no-resolv",
                              "--no-hosts",
                              hosts.c_str(),
                              "--listen-address=127.0.0.53",
                              "--bind-interfaces",
                              "--port=53",
                              "--user=root",
                              "--cache-size=0",
                              "--pid-file=",
                              "--server=127.0.0.1",
                              nullptr};
        if (posix_spawnp(&pid, "dnsmasq", nullptr, nullptr, const_cast<char**>(argv), environ) != 0)
            pid = 0;
        writeFile(upstreamList, "# upstream of the stub\nnameserver 127.0.0.1\n");
        m_resolvConf = readFile("/etc/resolv.conf");
        // Not only the stub: nothing is redirected, the stub is asked first, and the real
        // server answers while the stub is not up yet. Ready when the file's address comes.
        writeFile("/etc/resolv.conf", "nameserver 127.0.0.53\nnameserver 127.0.0.1\n");
        for (int i = 0; i < 100 && !(ready = answersFromTheFile()); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        writeFile("/etc/resolv.conf", "nameserver 127.0.0.53\noptions edns0 trust-ad\n");
    }
    ~ResolvedStub() {
        writeFile("/etc/resolv.conf", m_resolvConf);
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
    static bool answersFromTheFile() {
        return DnsResolver("/nonexistent").addressOf("infile.test", AddressFamily::IPv4) ==
               "192.0.2.30";
    }
    pid_t pid = 0;
    bool ready = false;

private:
    std::string m_resolvConf;
};

TEST_F(Sandbox, ResolvedStubThatAnswersFromTheFileIsNotBelieved) {
    const fs::path upstream = "/tmp/hostkite-stub-upstream.conf";
    ResolvedStub stub(upstream);
    ASSERT_GT(stub.pid, 0);
    ASSERT_TRUE(stub.ready) << "the stub never answered from the HOSTS file";

    const DnsResolver resolver(upstream);
    HostTable table;
    table.append(
        std::make_unique<HostEntry>("infile.test", "192.0.2.30", "", std::vector<std::string>{}));
    IgnoreList ignores;
    verifyRun(VerifyMode::All, RunContext{table, {ignores, resolver}});
    EXPECT_EQ(table.at(0)->address(), "198.51.100.30") << "the DNS address, not the file's";
    EXPECT_EQ(table.at(0)->state(), HostState::Ok);

    // Without the upstream list there is no answer rather than the file's.
    LookupFailure failure = LookupFailure::NotFound;
    EXPECT_EQ(DnsResolver("/nonexistent/resolv.conf")
                  .addressOf("infile.test", AddressFamily::IPv4, &failure),
              std::nullopt);
    EXPECT_EQ(failure, LookupFailure::NoAnswer);
    fs::remove(upstream);
}

// A resolver configuration that leads nowhere gives "no answer", never an answer from the
// HOSTS file, and never a hang beyond the configured time-out.
TEST_F(Sandbox, BrokenResolverConfigurationsGiveNoAnswer) {
    struct Case {
        const char* what;
        const char* resolvConf;
        const char* upstream; // the stub's upstream list; nullptr: none
    };
    const Case cases[] = {
        {"nobody listens", "nameserver 127.0.0.9\noptions timeout:1 attempts:1\n", nullptr},
        {"stub without an upstream list", "nameserver 127.0.0.53\n", nullptr},
        {"stub whose list names only itself", "nameserver 127.0.0.53\n", "nameserver 127.0.0.53\n"},
        {"stub whose list is garbage", "nameserver 127.0.0.54\n", "\x01\xff nameserver x.y\n"},
    };
    const std::string original = readFile("/etc/resolv.conf");
    const fs::path upstream = "/tmp/hostkite-broken-upstream.conf";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile("/etc/resolv.conf", c.resolvConf);
        fs::remove(upstream);
        if (c.upstream)
            writeFile(upstream, c.upstream);
        const DnsResolver resolver(upstream);
        LookupFailure failure = LookupFailure::NotFound;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(resolver.addressOf("infile.test", AddressFamily::IPv4, &failure), std::nullopt);
        EXPECT_EQ(failure, LookupFailure::NoAnswer);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    }
    writeFile("/etc/resolv.conf", original);
    fs::remove(upstream);
}

struct EntryAfter {
    std::string hostName;
    HostState state;
    std::string statusText;
    std::string address;
};

TEST_F(Sandbox, VerifyAllOverAHostsFile) {
    fs::copy_file(HOSTKITE_TEST_DATA "/sandbox-hosts", kHosts,
                  fs::copy_options::overwrite_existing);
    HostsFile hostsFile(kEtc);
    HostTable table;
    // As the program reads it: the names in the address field are looked up after reading.
    const auto read = hostsFile.readHostsFile(table, {});
    auto lookups = startLookupsFor(read);
    runStartLookups(lookups, dns);
    for (const auto& lookup : lookups)
        applyStartLookup(lookup);
    // An address followed by a blank is a line that is no entry and stays as it is; entries
    // without a host name come from the user, and are looked up by their address.
    ASSERT_EQ(table.size(), 18u);
    for (const char* address : {"192.0.2.18", "198.51.100.19"})
        table.append(std::make_unique<HostEntry>("", address, "", std::vector<std::string>{}));
    for (const auto& entry : table) {
        if (entry->hostName() == "removed.test")
            entry->setRemoved(true);
    }
    IgnoreList ignores;
    IgnorePattern pattern;
    splitPattern("203.0.113.*", pattern);
    ignores.append(pattern);

    // The save writes the HOSTS file as the user-interface thread does.
    RunReporter reporter;
    bool movedAtSave = true;
    QObject::connect(&reporter, &RunReporter::saveWanted, [&] {
        movedAtSave = onDisk(kAside) || !onDisk(kHosts);
        hostsFile.writeHostsFile(table, {});
    });
    RunContext context{table, {ignores, dns}};
    context.reporter = &reporter;
    std::thread([&] { verifyRun(VerifyMode::All, context); }).join();
    EXPECT_FALSE(movedAtSave);

    const std::vector<EntryAfter> expected = {
        {"localhost", HostState::Ok, "Not asked: loopback", "::1"},
        {"ip6-localnet", HostState::Ok, "Not asked: private", "fe00::0"},
        {"ip6-allnodes", HostState::Ok, "Not asked: private", "ff02::1"},
        {"moved.test", HostState::Ok, "OK", "198.51.100.10"},
        {"stays.test", HostState::Ok, "OK", "198.51.100.11"},
        {"gone.test", HostState::InvalidHost, "Invalid Host", "192.0.2.12"},
        {"broadcast.test", HostState::InvalidHost, "Invalid Host", "192.0.2.13"},
        {"private.test", HostState::Ok, "Not asked: private", "192.168.5.14"},
        {"private10.test", HostState::Ok, "Not asked: private", "10.0.0.15"},
        {"notprivate.test", HostState::InvalidHost, "Invalid Host", "172.32.0.16"},
        {"intranet.test", HostState::Ok, "Not asked: private", "10.8.0.5"},
        {"broadcasthost.test", HostState::Ok, "Not asked: block list", "255.255.255.255"},
        {"ignored.test", HostState::Ok, "Not asked: ignored", "203.0.113.17"},
        {"removed.test", HostState::Ok, "", "192.0.2.20"},
        {"v6moved.test", HostState::Ok, "OK", "2001:db8::99"},
        {"v4only.test", HostState::InvalidHost, "Invalid Host", "2001:db8::22"},
        {"v6only.test", HostState::InvalidHost, "Invalid Host", "192.0.2.23"},
        // A zone index: the resolver does not read the line, and the run passes it by.
        {"linklocal.test", HostState::NotRead, StatusText::notRead, "fe80::1%lo"},
        {"", HostState::Ok, "OK", "192.0.2.18"},
        {"", HostState::InvalidHost, "Invalid Host", "198.51.100.19"},
    };
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        const auto* entry = table.at(i);
        EXPECT_EQ(entry->hostName(), expected[i].hostName);
        EXPECT_EQ(entry->state(), expected[i].state);
        EXPECT_EQ(entry->statusText(), expected[i].statusText);
        EXPECT_EQ(entry->address(), expected[i].address);
    }
    EXPECT_EQ(readFile(kHosts), readFile(HOSTKITE_TEST_DATA "/sandbox-hosts.written"));
    EXPECT_FALSE(onDisk(kAside));
}

TEST_F(Sandbox, SilentNamesDoNotHoldUpTheOthers) {
    IgnoreList ignores;
    HostTable table;
    const std::vector<std::string> names = {
        "a.slow.test", "moved.test",  "b.slow.test", "c.slow.test", "stays.test", "d.slow.test",
        "e.slow.test", "f.slow.test", "g.slow.test", "h.slow.test", "v6only.test"};
    for (const auto& name : names) {
        table.append(
            std::make_unique<HostEntry>(name, "192.0.2.99", "", std::vector<std::string>{}));
    }
    const auto start = std::chrono::steady_clock::now();
    verifyRun(VerifyMode::All, RunContext{table, {ignores, dns}});
    const auto took = std::chrono::steady_clock::now() - start;

    // RES_OPTIONS gives a time-out of one second; one after the other, eight silent names take
    // eight. Four is generous and still proves that they waited side by side.
    EXPECT_LT(took, std::chrono::seconds(4));
    // Without an answer in time an entry keeps its state and status; a name without an IPv4
    // address is unknown.
    for (std::size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i]);
        const bool slow = names[i].ends_with(".slow.test");
        const bool unknown = names[i] == "v6only.test";
        EXPECT_EQ(table.at(i)->state(), unknown ? HostState::InvalidHost : HostState::Ok);
        EXPECT_EQ(table.at(i)->statusText(), slow ? "" : unknown ? "Invalid Host" : "OK");
        EXPECT_EQ(table.at(i)->address(), names[i] == "moved.test"   ? "198.51.100.10"
                                          : names[i] == "stays.test" ? "198.51.100.11"
                                                                     : "192.0.2.99");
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
    EXPECT_EQ(readFile(kHosts), "192.0.2.41\ta.slow.test # written at exit\n"
                                "192.0.2.42 b.slow.test\n"
                                "192.0.2.43 c.slow.test\n");
}

} // namespace
