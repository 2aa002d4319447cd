#include "verify/verifyentry.h"

#include "hosts/address.h"
#include "hosts/hostentry.h"
#include "hosts/lists.h"

#include <arpa/inet.h>

namespace {

constexpr const char* kAllOnes = "255.255.255.255";

bool isGlobalUnicastIPv6(const std::string& address) {
    in6_addr v6{};
    const std::string bare = address.substr(0, address.find('%'));
    return inet_pton(AF_INET6, bare.c_str(), &v6) == 1 && (v6.s6_addr[0] & 0xe0) == 0x20;
}

bool skipsLookup(const std::string& name, const std::string& address,
                 const LookupContext& context) {
    return !name.empty() && (isUnverifiedAddress(address) || context.ignoreList.matches(address));
}

void setFailure(LookupFailure* failure, LookupFailure value) {
    if (failure)
        *failure = value;
}

} // namespace

bool isUnverifiedAddress(const std::string& address) {
    if (address.starts_with("192.168.") || address.starts_with("10.0."))
        return true;
    // The empty text parses as 0.0.0.0 but is no address at all: it is looked up.
    if (const auto v4 = address.empty() ? std::nullopt : parseDottedAddress(address)) {
        const std::uint32_t firstByte = *v4 >> 24;
        return firstByte == 0 || firstByte == 127;
    }
    return isIPv6Address(address) && !isGlobalUnicastIPv6(address);
}

bool resolveHost(std::string& name, std::string& address, const LookupContext& context,
                 LookupFailure* failure) {
    if (!name.empty()) {
        if (skipsLookup(name, address, context))
            return true;
        const auto family = isIPv6Address(address) ? AddressFamily::IPv6 : AddressFamily::IPv4;
        auto found = context.resolver.addressOf(name, family, failure);
        if (!found)
            return false;
        address = std::move(*found);
        if (address == kAllOnes) {
            setFailure(failure, LookupFailure::NotFound);
            return false;
        }
        return true;
    }
    std::optional<std::string> found;
    if (const auto v4 = address.empty() ? std::nullopt : parseDottedAddress(address))
        found = context.resolver.nameOf(dottedText(*v4), failure);
    else if (isIPv6Address(address))
        found = context.resolver.nameOf(address, failure);
    else {
        setFailure(failure, LookupFailure::NotFound);
        return false;
    }
    if (!found)
        return false;
    name = std::move(*found);
    return true;
}

EntryLookup lookupFor(const HostEntry& entry) {
    return {firstWord(entry.hostName()), entry.address(), false};
}

bool decideWithoutLookup(EntryLookup& lookup, const LookupContext& context) {
    if (!skipsLookup(lookup.name, lookup.address, context))
        return false;
    lookup.verified = true;
    return true;
}

void runLookup(EntryLookup& lookup, const LookupContext& context) {
    // The reverse lookup's name is not kept: it only decides between Ok and InvalidHost.
    std::string name = lookup.name;
    lookup.verified = resolveHost(name, lookup.address, context);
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

void verifyEntry(HostEntry& entry, const LookupContext& context) {
    EntryLookup lookup = lookupFor(entry);
    runLookup(lookup, context);
    applyLookup(entry, lookup);
}
