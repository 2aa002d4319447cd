#pragma once

#include <arpa/inet.h>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <net/if.h>
#include <netinet/in.h>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

// Why this process is not inside the DNS sandbox (tests/support/dns-sandbox), or the empty
// text when it is. Real lookups are made only when it is empty: the network namespace has no
// interface but loopback, no route leads off the machine, and the resolver asks 127.0.0.1
// only.
inline std::string sandboxProblem() {
    const char* flag = std::getenv("HOSTKITE_DNS_SANDBOX");
    if (flag == nullptr || std::string(flag) != "1")
        return "not started by tests/support/dns-sandbox";

    if (struct if_nameindex* names = if_nameindex()) {
        std::string others;
        for (struct if_nameindex* n = names; n->if_index != 0; ++n) {
            if (std::string(n->if_name) != "lo")
                others += std::string(" ") + n->if_name;
        }
        if_freenameindex(names);
        if (!others.empty())
            return "network interfaces other than lo:" + others;
    }

    std::ifstream resolv("/etc/resolv.conf");
    std::string line;
    int servers = 0;
    while (std::getline(resolv, line)) {
        std::istringstream words(line);
        std::string key, value;
        words >> key >> value;
        if (key != "nameserver")
            continue;
        if (value != "127.0.0.1")
            return "resolv.conf names the server " + value;
        ++servers;
    }
    if (servers == 0)
        return "resolv.conf names no server";

    // Nothing off the machine can be reached: a UDP socket finds no route to a documentation
    // address (connecting a UDP socket sends nothing).
    const int s = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in out{};
    out.sin_family = AF_INET;
    out.sin_port = htons(53);
    inet_pton(AF_INET, "192.0.2.1", &out.sin_addr);
    const bool routed = connect(s, reinterpret_cast<const sockaddr*>(&out), sizeof out) == 0;
    close(s);
    if (routed)
        return "a route leads off the machine";
    return {};
}
