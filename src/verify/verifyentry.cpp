#include "verify/verifyentry.h"

#include "hosts/address.h"
#include "hosts/hostentry.h"
#include "hosts/lists.h"
#include "hosts/setaside.h"
#include "verify/resolver.h"

#include <arpa/inet.h>

namespace fs = std::filesystem;

namespace {

constexpr const char* kAllOnes = "255.255.255.255";

bool isGlobalUnicastIPv6(const std::string& address) {
    in6_addr v6{};
    const std::string bare = address.substr(0, address.find('%'));
    return inet_pton(AF_INET6, bare.c_str(), &v6) == 1 && (v6.s6_addr[0] & 0xe0) == 0x20;
}

fs::path normalPath(const fs::path& path) {
    std::error_code ec;
    const fs::path absolute = fs::absolute(path, ec);
    return (ec ? path : absolute).lexically_normal();
}

// The system's resolver only while the very file it reads is set aside; otherwise it would
// answer from the HOSTS file and every entry would "verify".
const Resolver& nameService(const LookupContext& context) {
    if (context.dnsResolver == nullptr)
        return context.resolver;
    if (context.setAside.hostsHidden() &&
        normalPath(context.setAside.hostsPath()) == normalPath(context.resolverHostsFile))
        return context.resolver;
    return *context.dnsResolver;
}

bool lookUp(std::string& name, std::string& address, const LookupContext& context) {
    if (!name.empty()) {
        if (isUnverifiedAddress(address) || context.ignoreList.matches(address))
            return true;
        const auto family = isIPv6Address(address) ? AddressFamily::IPv6 : AddressFamily::IPv4;
        auto found = nameService(context).addressOf(name, family);
        if (!found)
            return false;
        address = std::move(*found);
        return address != kAllOnes;
    }
    if (address.empty())
        return false;
    std::optional<std::string> found;
    if (const auto v4 = parseDottedAddress(address))
        found = nameService(context).nameOf(dottedText(*v4));
    else if (isIPv6Address(address))
        found = nameService(context).nameOf(address);
    else
        return false;
    if (!found)
        return false;
    name = std::move(*found);
    return true;
}

} // namespace

bool isUnverifiedAddress(const std::string& address) {
    if (address.starts_with("192.168.") || address.starts_with("10.0."))
        return true;
    return isIPv6Address(address) && !isGlobalUnicastIPv6(address);
}

bool resolveHost(std::string& name, std::string& address, bool setAside,
                 const LookupContext& context) {
    if (setAside)
        context.setAside.setAsideHosts();
    const bool verified = lookUp(name, address, context);
    if (setAside)
        context.setAside.restoreHosts();
    return verified;
}

EntryLookup lookupFor(const HostEntry& entry) {
    return {firstWord(entry.hostName()), entry.address(), false};
}

void runLookup(EntryLookup& lookup, bool setAside, const LookupContext& context) {
    // The reverse lookup's name is not kept: it only decides between Ok and InvalidHost.
    std::string name = lookup.name;
    lookup.verified = resolveHost(name, lookup.address, setAside, context);
}

void applyLookup(HostEntry& entry, const EntryLookup& lookup) {
    if (lookup.verified) {
        if (entry.statusText() != StatusText::ok)
            entry.setStatusText(StatusText::ok);
        if (entry.address() != lookup.address)
            entry.setAddress(lookup.address);
        entry.setState(HostState::Ok);
    } else {
        entry.setStatusText(StatusText::invalidHost);
        entry.setAddress(lookup.address);
        entry.setState(HostState::InvalidHost);
    }
}

void verifyEntry(HostEntry& entry, bool setAside, const LookupContext& context) {
    EntryLookup lookup = lookupFor(entry);
    runLookup(lookup, setAside, context);
    applyLookup(entry, lookup);
}
