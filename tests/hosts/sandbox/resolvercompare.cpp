// Compares what the program reads from a HOSTS file with what the system's resolver reads from
// it. Run only in the DNS sandbox (tests/support/dns-sandbox --files-only), where /etc is a
// throw-away copy and nsswitch.conf says "hosts: files": it writes its table of lines to
// /etc/hosts, reads the file as the program does, then asks glibc for every name forward
// (getaddrinfo) and every address in reverse (gethostbyaddr) and compares the answers with the
// rows: the same entries, the same addresses, the same lines ignored. Then it makes changes
// through the session's operations, writes the file, and compares again.
#include "hosts/address.h"
#include "hosts/hostsfile.h"
#include "hosts/hosttable.h"
#include "session/hostssession.h"
#include "verify/resolver.h"

#include <arpa/inet.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <netdb.h>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

// Every kind of line the resolver reads or refuses, and bytes no person typed.
std::string table() {
    std::string longLine = "0.0.0.0";
    for (int i = 0; i < 3950; ++i)
        longLine += " b" + std::to_string(10000 + i) + ".block.test";
    return "\xEF\xBB\xBF"
           "192.0.2.12 bom.test\n"s +
           "127.0.0.1 localhost\n" + "::1 localhost ip6-localhost ip6-loopback\n" +
           "  10.1.2.3 nas.test files.test\n" + "\t192.0.2.10 tab.test\n" +
           "192.0.2.11\vvtab.test\fff.test\n" + "\r\f 192.0.2.41 crlead.test\n" +
           "127.1 a1.test\n" + "0x7f.1 a2.test\n" + "2130706433 a3.test\n" + "300.1.1.1 a4.test\n" +
           "1.2.3 a5.test\n" + "192.0.2.025 a6.test\n" + "fe80::1%eth0 a7.test\n" +
           "fe80::1%lo0 localhost\n" + "[::1] a8.test\n" + "gateway.test named.test\n" +
           "192.0.2.13 nula.test\0nulb.test\n"s + "192.0.2.14\0 nulc.test\n"s +
           "\0 192.0.2.17 nuld.test\n"s + " 192.0.2.18 nule.test\0x\n"s +
           "192.0.2.15 cra.test\rcrb.test\r\n" +
           "192.0.2.16 bad\xff\xfe.test utfok.test \xe9t\xe9.test\n" + "192.0.2.20 dup.test\n" +
           "192.0.2.21 dup.test\n" + "192.0.2.22 main.test DUP.test\n" + "2001:db8::20 dup.test\n" +
           "# 192.0.2.23 off.test\n" +
           "#      102.54.94.97     rhino.test          # source server\n" +
           "192.0.2.24 hash.test#x.test\n" + "::ffff:192.0.2.30 mapped.test\n" + "192.0.2.40\n" +
           longLine + "\n" + "192.0.2.50 afterlong.test\n" + "   192.0.2.51 lastindent.test";
}

// Names the table has on lines that are no rows: they must resolve to nothing.
const std::vector<std::string> kNamesOffTable = {"nulb.test", "nulc.test",      "nuld.test",
                                                 "nule.test", "off.test",       "rhino.test",
                                                 "x.test",    "lastindent.test"};
const std::vector<std::string> kAddressesOffTable = {"192.0.2.14", "192.0.2.17", "192.0.2.23",
                                                     "102.54.94.97", "192.0.2.40"};

struct Binary {
    int family = 0;
    unsigned char bytes[16]{};
    bool operator<(const Binary& o) const {
        return family != o.family ? family < o.family : std::memcmp(bytes, o.bytes, 16) < 0;
    }
    bool operator==(const Binary& o) const {
        return family == o.family && std::memcmp(bytes, o.bytes, 16) == 0;
    }
};

std::optional<Binary> binaryOf(const std::string& text) {
    Binary b;
    if (::inet_pton(AF_INET, text.c_str(), b.bytes) == 1)
        b.family = AF_INET;
    else if (::inet_pton(AF_INET6, text.c_str(), b.bytes) == 1)
        b.family = AF_INET6;
    else
        return std::nullopt;
    return b;
}

std::string textOf(const Binary& b) {
    char out[INET6_ADDRSTRLEN] = {};
    ::inet_ntop(b.family, b.bytes, out, sizeof out);
    return out;
}

std::string shown(const std::set<Binary>& addresses) {
    std::string out = "{";
    for (const auto& a : addresses)
        out += (out.size() > 1 ? " " : "") + textOf(a);
    return out + "}";
}

std::string printable(const std::string& bytes) {
    std::string out;
    for (unsigned char c : bytes) {
        if (c >= 0x20 && c < 0x7f) {
            out += static_cast<char>(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        }
    }
    return out;
}

// A row the resolver answers from: switched on and read by it.
bool answers(const HostEntry& entry) {
    return !entry.removed() && !entry.disabled() && entry.state() != HostState::NotRead;
}

int differences = 0;

void differ(const std::string& what) {
    ++differences;
    std::cout << "DIFFERENT " << what << '\n';
}

// The names and addresses asked about: those of every round so far, so that a name a change
// took off the file is asked again.
std::set<std::string> names(kNamesOffTable.begin(), kNamesOffTable.end());
std::set<std::string> addresses(kAddressesOffTable.begin(), kAddressesOffTable.end());

// Compares the table with the resolver; returns the number of questions asked.
int compare(const HostTable& hosts, const std::string& round) {
    for (const auto& entry : hosts) {
        names.insert(entry->hostName());
        for (const auto& alias : entry->aliases())
            names.insert(alias);
        if (resolverReads(entry->address()))
            addresses.insert(entry->address());
    }
    int asked = 0;
    for (const std::string& name : names) {
        // A name that getaddrinfo takes for a number is never looked up.
        in_addr numeric{};
        if (name.empty() || ::inet_aton(name.c_str(), &numeric) != 0)
            continue;
        std::set<Binary> expected;
        for (const auto& entry : hosts) {
            if (!answers(*entry) || !entryHasName(*entry, name))
                continue;
            if (const auto address = binaryOf(entry->address()))
                expected.insert(*address);
            else
                differ(round + " row " + printable(name) +
                       " has an address the resolver does "
                       "not read: " +
                       printable(entry->address()));
        }
        std::set<Binary> actual;
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* found = nullptr;
        if (::getaddrinfo(name.c_str(), nullptr, &hints, &found) == 0) {
            for (addrinfo* a = found; a; a = a->ai_next) {
                Binary b;
                b.family = a->ai_family;
                if (a->ai_family == AF_INET)
                    std::memcpy(b.bytes, &reinterpret_cast<sockaddr_in*>(a->ai_addr)->sin_addr, 4);
                else
                    std::memcpy(b.bytes, &reinterpret_cast<sockaddr_in6*>(a->ai_addr)->sin6_addr,
                                16);
                actual.insert(b);
            }
            ::freeaddrinfo(found);
        }
        ++asked;
        if (expected != actual)
            differ(round + " forward " + printable(name) + ": table " + shown(expected) +
                   ", resolver " + shown(actual));
    }
    for (const std::string& address : addresses) {
        const Binary b = *binaryOf(address);
        std::string expected;
        for (const auto& entry : hosts) {
            if (answers(*entry) && binaryOf(entry->address()) == b) {
                expected = entry->hostName();
                break;
            }
        }
        const hostent* found = ::gethostbyaddr(b.bytes, b.family == AF_INET ? 4 : 16, b.family);
        // A line of an address alone names nothing: the resolver's empty name is none.
        const std::string actual = found && found->h_name ? found->h_name : "";
        ++asked;
        if (expected != actual)
            differ(round + " reverse " + address + ": table '" + printable(expected) +
                   "', resolver '" + printable(actual) + "'");
    }
    return asked;
}

} // namespace

int main() {
    if (std::getenv("HOSTKITE_DNS_SANDBOX") == nullptr) {
        std::cerr << "resolvercompare: runs only in the DNS sandbox (it writes /etc/hosts)\n";
        return 2;
    }
    const std::string text = table();
    std::ofstream("/etc/hosts", std::ios::binary) << text;

    NoResolver none;
    AppPaths paths;
    paths.etcDir = "/etc";
    HostsSession session(paths, none);
    Result failure;
    const auto read = session.hostsFile.readHostsFile(session.table, nullptr, false, &failure);
    if (!failure.ok || read.empty()) {
        std::cerr << "resolvercompare: cannot read /etc/hosts: " << failure.message << '\n';
        return 1;
    }
    if (HostsFile::formatTable(session.table) != text)
        differ("the table is not written back byte for byte");
    int asked = compare(session.table, "as read");

    // Changes through the session's operations, written: the resolver reads the new file as
    // the table has it. The indented last line goes first: a line added after it would give it
    // the line feed that changes how the resolver reads it.
    ChangeSet changes =
        session.removeNames({"lastindent.testest", "files.test", "ip6-localhost", "cra.test"});
    for (auto& one : session.switchEntries(session.entriesNamed("tab.test"), false))
        changes.push_back(std::move(one));
    for (auto& one : session.switchEntries(session.entriesNamed("off.test"), true))
        changes.push_back(std::move(one));
    for (auto& one : session.addEntry({"192.0.2.60", "added.test", {"alias.test"}, "", false}))
        changes.push_back(std::move(one));
    session.apply(changes);
    const auto written = session.writeChanges(changes);
    if (!written.write.hosts.ok) {
        std::cerr << "resolvercompare: cannot write /etc/hosts: " << written.write.hosts.message
                  << '\n';
        return 1;
    }
    std::ifstream in("/etc/hosts", std::ios::binary);
    std::ostringstream now;
    now << in.rdbuf();
    HostTable reread;
    HostsFile::parseInto(reread, now.str(), nullptr);
    asked += compare(session.table, "after the changes");
    asked += compare(reread, "read again");

    std::cout << "resolvercompare: " << asked << " questions, " << differences << " differences\n";
    return differences == 0 ? 0 : 1;
}
