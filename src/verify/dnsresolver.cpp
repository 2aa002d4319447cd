#include "verify/dnsresolver.h"

#include <arpa/inet.h>
#include <arpa/nameser.h>
#include <cstring>
#include <netinet/in.h>
#include <resolv.h>
#include <vector>

namespace {

unsigned readShort(const unsigned char* p) {
    return unsigned(p[0]) << 8 | p[1];
}

// One lookup with a resolver state of its own; `search` applies the search list as
// getaddrinfo does for names.
std::optional<std::string> query(const std::string& name, DnsType type, bool search) {
    if (name.empty() || name.find('\0') != std::string::npos)
        return std::nullopt;
    struct __res_state state;
    std::memset(&state, 0, sizeof state);
    if (res_ninit(&state) != 0)
        return std::nullopt;
    std::vector<unsigned char> answer(4096);
    int length = -1;
    for (int attempt = 0; attempt < 2; ++attempt) {
        length = search ? res_nsearch(&state, name.c_str(), ns_c_in, int(type), answer.data(),
                                      int(answer.size()))
                        : res_nquery(&state, name.c_str(), ns_c_in, int(type), answer.data(),
                                     int(answer.size()));
        // A longer answer was cut to the buffer: ask again with room for all of it.
        if (length <= int(answer.size()))
            break;
        answer.resize(std::size_t(length));
    }
    res_nclose(&state);
    if (length < 0)
        return std::nullopt;
    answer.resize(std::min(answer.size(), std::size_t(length)));
    return firstAnswer(answer, type);
}

} // namespace

std::optional<std::string> firstAnswer(std::span<const unsigned char> response, DnsType type) {
    constexpr std::size_t headerSize = 12;
    if (response.size() < headerSize || (response[3] & 0x0f) != 0)
        return std::nullopt;
    const unsigned char* const start = response.data();
    const unsigned char* const end = start + response.size();
    const unsigned questions = readShort(start + 4);
    const unsigned answers = readShort(start + 6);
    const unsigned char* p = start + headerSize;
    for (unsigned i = 0; i < questions; ++i) {
        const int nameLength = dn_skipname(p, end);
        if (nameLength < 0 || end - p < nameLength + 4)
            return std::nullopt;
        p += nameLength + 4;
    }
    for (unsigned i = 0; i < answers; ++i) {
        const int nameLength = dn_skipname(p, end);
        if (nameLength < 0 || end - p < nameLength + 10)
            return std::nullopt;
        p += nameLength;
        const unsigned recordType = readShort(p);
        const unsigned recordClass = readShort(p + 2);
        const unsigned dataLength = readShort(p + 8);
        const unsigned char* data = p + 10;
        if (std::size_t(end - data) < dataLength)
            return std::nullopt;
        p = data + dataLength;
        if (recordClass != ns_c_in || recordType != unsigned(type))
            continue;
        switch (type) {
        case DnsType::A:
        case DnsType::Aaaa: {
            const int family = type == DnsType::A ? AF_INET : AF_INET6;
            if (dataLength != (type == DnsType::A ? 4u : 16u))
                return std::nullopt;
            char text[INET6_ADDRSTRLEN];
            if (inet_ntop(family, data, text, sizeof text) == nullptr)
                return std::nullopt;
            return std::string(text);
        }
        case DnsType::Ptr: {
            char name[NS_MAXDNAME];
            if (dn_expand(start, end, data, name, sizeof name) < 0)
                return std::nullopt;
            return std::string(name);
        }
        }
    }
    return std::nullopt;
}

std::optional<std::string> reverseLookupName(const std::string& address) {
    static constexpr char hex[] = "0123456789abcdef";
    in_addr v4{};
    if (inet_pton(AF_INET, address.c_str(), &v4) == 1) {
        const auto* b = reinterpret_cast<const unsigned char*>(&v4);
        return std::to_string(b[3]) + '.' + std::to_string(b[2]) + '.' + std::to_string(b[1]) +
               '.' + std::to_string(b[0]) + ".in-addr.arpa";
    }
    const std::string bare = address.substr(0, address.find('%'));
    in6_addr v6{};
    if (inet_pton(AF_INET6, bare.c_str(), &v6) != 1)
        return std::nullopt;
    std::string name;
    for (int i = 15; i >= 0; --i) {
        name += hex[v6.s6_addr[i] & 0x0f];
        name += '.';
        name += hex[v6.s6_addr[i] >> 4];
        name += '.';
    }
    return name + "ip6.arpa";
}

std::optional<std::string> DnsResolver::addressOf(const std::string& name,
                                                  AddressFamily family) const {
    // A name that is itself an address is its own answer, as with getaddrinfo.
    if (family == AddressFamily::IPv4) {
        in_addr v4{};
        char text[INET_ADDRSTRLEN];
        if (inet_aton(name.c_str(), &v4) != 0 &&
            inet_ntop(AF_INET, &v4, text, sizeof text) != nullptr)
            return std::string(text);
        return query(name, DnsType::A, true);
    }
    in6_addr v6{};
    char text[INET6_ADDRSTRLEN];
    if (inet_pton(AF_INET6, name.c_str(), &v6) == 1 &&
        inet_ntop(AF_INET6, &v6, text, sizeof text) != nullptr)
        return std::string(text);
    return query(name, DnsType::Aaaa, true);
}

std::optional<std::string> DnsResolver::nameOf(const std::string& address) const {
    const auto name = reverseLookupName(address);
    if (!name)
        return std::nullopt;
    return query(*name, DnsType::Ptr, false);
}
