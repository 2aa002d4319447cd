// Fuzzes what the DNS resolver reads from outside: answers from the network, checked against
// the C library's own message parser, and resolv.conf texts.
#include "verify/dnsresolver.h"

#include <arpa/inet.h>
#include <arpa/nameser.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <resolv.h>
#include <string>

namespace {

void check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "%s\n", what);
        std::abort();
    }
}

// The answer libresolv finds for the same question, when it can take the whole message apart;
// `known` is false where it cannot say (a message it refuses, a record it cannot expand).
std::optional<std::string> libresolvAnswer(const uint8_t* data, size_t size, DnsType type,
                                           bool& known) {
    known = false;
    ns_msg message;
    if (ns_initparse(data, static_cast<int>(size), &message) != 0)
        return std::nullopt;
    known = true;
    if (ns_msg_getflag(message, ns_f_rcode) != 0)
        return std::nullopt;
    for (int i = 0; i < ns_msg_count(message, ns_s_an); ++i) {
        ns_rr record;
        if (ns_parserr(&message, ns_s_an, i, &record) != 0) {
            known = false;
            return std::nullopt;
        }
        if (ns_rr_class(record) != ns_c_in || ns_rr_type(record) != static_cast<int>(type))
            continue;
        const unsigned char* rdata = ns_rr_rdata(record);
        if (type == DnsType::Ptr) {
            char name[NS_MAXDNAME];
            if (dn_expand(ns_msg_base(message), ns_msg_end(message), rdata, name, sizeof name) < 0)
                return std::nullopt;
            return std::string(name);
        }
        const bool v4 = type == DnsType::A;
        if (ns_rr_rdlen(record) != (v4 ? 4 : 16))
            return std::nullopt;
        char text[INET6_ADDRSTRLEN];
        check(inet_ntop(v4 ? AF_INET : AF_INET6, rdata, text, sizeof text) != nullptr,
              "an address of the right size has a text");
        return std::string(text);
    }
    return std::nullopt;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size <= 0xffff) { // a DNS message is never larger
        for (DnsType type : {DnsType::A, DnsType::Aaaa, DnsType::Ptr}) {
            const auto ours = firstAnswer({data, size}, type);
            bool known = false;
            const auto theirs = libresolvAnswer(data, size, type, known);
            if (known)
                check(ours == theirs, "libresolv finds another answer");
            if (ours && type != DnsType::Ptr) {
                unsigned char buffer[16];
                check(inet_pton(type == DnsType::A ? AF_INET : AF_INET6, ours->c_str(), buffer) ==
                          1,
                      "an answer's address parses");
            }
        }
    }

    // The same bytes as a resolv.conf: every server is a word of the text.
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const auto& server : nameServersOf(text)) {
        check(!server.empty() && text.find(server) != std::string_view::npos,
              "a name server is a word of the file");
        check(server.find_first_of(" \t\r\n#;") == std::string::npos,
              "a name server holds no blank or comment");
    }

    // And as an address to look up backwards.
    const std::string address(text);
    if (const auto name = reverseLookupName(address)) {
        check(name->ends_with(".in-addr.arpa") || name->ends_with(".ip6.arpa"),
              "a reverse name is under in-addr.arpa or ip6.arpa");
        check(name->size() < NS_MAXDNAME, "a reverse name fits a DNS name");
    }
    return 0;
}
