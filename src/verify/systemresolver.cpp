/*
 * Translates names to address text and back through the system's blocking lookup calls. Both
 * lookups first reject text the C interface cannot carry, then let getaddrinfo build a result
 * list, which is freed on every way out. Results live in local variables only, so calls on several
 * threads share nothing here.
 */
#include "verify/systemresolver.h"

#include <arpa/inet.h>
#include <cstring>
#include <memory>
#include <netdb.h>
#include <sys/socket.h>

namespace {

struct AddrInfoDeleter {
    void operator()(addrinfo* list) const { freeaddrinfo(list); }
};
using AddrInfoList = std::unique_ptr<addrinfo, AddrInfoDeleter>;

// inet_ntop wants the bare address, which lies at a different place in each socket structure.
// Anything other than AF_INET is read as IPv6, so callers must pass one of these two families.
std::optional<std::string> addressText(const sockaddr* address) {
    char text[INET6_ADDRSTRLEN];
    const void* raw =
        address->sa_family == AF_INET
            ? static_cast<const void*>(&reinterpret_cast<const sockaddr_in*>(address)->sin_addr)
            : static_cast<const void*>(&reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr);
    if (inet_ntop(address->sa_family, raw, text, sizeof text) == nullptr)
        return std::nullopt;
    return std::string(text);
}

// c_str() ends at the first NUL for a C function: "good\0bad" would be looked up as "good", and
// the answer credited to the whole text.
bool hasNul(const std::string& text) {
    return text.find('\0') != std::string::npos;
}

} // namespace

std::optional<std::string> SystemResolver::addressOf(const std::string& name,
                                                     AddressFamily family) const {
    if (name.empty() || hasNul(name))
        return std::nullopt;
    addrinfo hints{};
    hints.ai_family = family == AddressFamily::IPv6 ? AF_INET6 : AF_INET;
    hints.ai_socktype = SOCK_STREAM; // one result per address instead of one per socket type
    // No AI_ADDRCONFIG: nothing is connected to, and with it a machine whose only interface
    // is loopback gets no answer at all.
    addrinfo* found = nullptr;
    if (getaddrinfo(name.c_str(), nullptr, &hints, &found) != 0 || found == nullptr)
        return std::nullopt;
    // Takes ownership only after success, since a failed call leaves no list to free.
    AddrInfoList list(found);
    // The first entry of the wanted family decides; later addresses of the same name are ignored.
    for (const addrinfo* a = found; a != nullptr; a = a->ai_next) {
        if (a->ai_family == hints.ai_family && a->ai_addr != nullptr)
            return addressText(a->ai_addr);
    }
    return std::nullopt;
}

std::optional<std::string> SystemResolver::nameOf(const std::string& address) const {
    if (address.empty() || hasNul(address))
        return std::nullopt;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_flags = AI_NUMERICHOST; // only parses the text; never a lookup
    addrinfo* found = nullptr;
    if (getaddrinfo(address.c_str(), nullptr, &hints, &found) != 0 || found == nullptr)
        return std::nullopt;
    AddrInfoList list(found);
    char host[NI_MAXHOST];
    // NI_NAMEREQD makes an address without a name an error. Without the flag, the call would
    // succeed and return the numeric text, which would then pass for a host name.
    if (getnameinfo(found->ai_addr, found->ai_addrlen, host, sizeof host, nullptr, 0,
                    NI_NAMEREQD) != 0)
        return std::nullopt;
    return std::string(host);
}
