#include "verify/verifyentry.h"

#include "hosts/address.h"
#include "hosts/hostentry.h"
#include "hosts/lists.h"

#include <arpa/inet.h>
#include <cstdint>
#include <optional>

namespace {

constexpr const char* kAllOnes = "255.255.255.255";

// The IPv4 address's value: as inet_pton reads it, or in one of the classic parser's forms
// ("0x7f.1", "2130706433"). The classic parser has no 255.255.255.255 and takes the empty
// text for 0.0.0.0.
std::optional<std::uint32_t> ipv4Value(const std::string& address) {
    in_addr v4{};
    if (inet_pton(AF_INET, address.c_str(), &v4) == 1)
        return ntohl(v4.s_addr);
    if (address.empty())
        return std::nullopt;
    return parseDottedAddress(address);
}

bool inRange(std::uint32_t value, std::uint32_t network, int prefixLength) {
    const std::uint32_t mask = ~std::uint32_t{0} << (32 - prefixLength);
    return (value & mask) == network;
}

PassReason passReasonOfIPv4(std::uint32_t value) {
    struct Range {
        std::uint32_t network;
        int prefixLength;
        PassReason reason;
    };
    static constexpr Range kRanges[] = {
        {0x00000000, 8, PassReason::BlockList},  // 0.0.0.0/8
        {0xffffffff, 32, PassReason::BlockList}, // 255.255.255.255
        {0x7f000000, 8, PassReason::Loopback},   // 127.0.0.0/8
        {0x0a000000, 8, PassReason::Private},    // 10.0.0.0/8
        {0xac100000, 12, PassReason::Private},   // 172.16.0.0/12
        {0xc0a80000, 16, PassReason::Private},   // 192.168.0.0/16
        {0x64400000, 10, PassReason::Private},   // 100.64.0.0/10
        {0xa9fe0000, 16, PassReason::Private},   // 169.254.0.0/16
    };
    for (const Range& range : kRanges) {
        if (inRange(value, range.network, range.prefixLength))
            return range.reason;
    }
    return PassReason::None;
}

PassReason passReasonOfIPv6(const std::string& address) {
    in6_addr v6{};
    const std::string bare = address.substr(0, address.find('%'));
    if (inet_pton(AF_INET6, bare.c_str(), &v6) != 1)
        return PassReason::None;
    if (IN6_IS_ADDR_UNSPECIFIED(&v6))
        return PassReason::BlockList;
    if (IN6_IS_ADDR_LOOPBACK(&v6))
        return PassReason::Loopback;
    // Only global unicast (2000::/3) is ever a name server's answer for a public name.
    return (v6.s6_addr[0] & 0xe0) == 0x20 ? PassReason::None : PassReason::Private;
}

void setFailure(LookupFailure* failure, LookupFailure value) {
    if (failure)
        *failure = value;
}

} // namespace

PassReason passReasonOf(const std::string& address) {
    if (const auto v4 = ipv4Value(address))
        return passReasonOfIPv4(*v4);
    if (isIPv6Address(address))
        return passReasonOfIPv6(address);
    return PassReason::None;
}

bool resolveHost(std::string& name, std::string& address, const LookupContext& context,
                 LookupFailure* failure) {
    if (!name.empty()) {
        if (isUnverifiedAddress(address) || context.ignoreList.matches(address))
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
    EntryLookup lookup;
    lookup.name = firstWord(entry.hostName());
    lookup.address = entry.address();
    return lookup;
}

PassReason passReasonOf(const std::string& address, const IgnoreList& ignoreList) {
    const PassReason reason = passReasonOf(address);
    if (reason == PassReason::None && ignoreList.matches(address))
        return PassReason::Ignored;
    return reason;
}

const char* notAskedStatus(PassReason reason) {
    switch (reason) {
    case PassReason::BlockList:
        return StatusText::notAskedBlockList;
    case PassReason::Loopback:
        return StatusText::notAskedLoopback;
    case PassReason::Private:
        return StatusText::notAskedPrivate;
    case PassReason::Ignored:
        return StatusText::notAskedIgnored;
    case PassReason::None:
        break;
    }
    return StatusText::ok;
}

bool decideWithoutLookup(EntryLookup& lookup, const LookupContext& context) {
    // Without a host name the address itself is what is asked about.
    if (lookup.name.empty())
        return false;
    const PassReason reason = passReasonOf(lookup.address, context.ignoreList);
    if (reason == PassReason::None)
        return false;
    lookup.outcome = LookupOutcome::Passed;
    lookup.passed = reason;
    return true;
}

void runLookup(EntryLookup& lookup, const LookupContext& context) {
    if (decideWithoutLookup(lookup, context))
        return;
    // The reverse lookup's name is not kept: it only tells whether the address is known.
    std::string name = lookup.name;
    std::string address = lookup.address;
    LookupFailure failure = LookupFailure::NotFound;
    if (!resolveHost(name, address, context, &failure)) {
        lookup.outcome =
            failure == LookupFailure::NoAnswer ? LookupOutcome::NoAnswer : LookupOutcome::Unknown;
        return;
    }
    // Another spelling of the same address is no new address: the file keeps the user's.
    if (!lookup.name.empty() && !sameAddress(address, lookup.address)) {
        lookup.outcome = LookupOutcome::NewAddress;
        lookup.found = std::move(address);
        return;
    }
    lookup.outcome = LookupOutcome::Confirmed;
}

namespace {

void setOk(HostEntry& entry, const char* status) {
    if (entry.statusText() != status)
        entry.setStatusText(status);
    entry.setState(HostState::Ok);
}

} // namespace

bool applyLookup(HostEntry& entry, const EntryLookup& lookup, NewAddressUse use) {
    // A line whose first field is a name stays a line the resolver does not read until it
    // takes the address found for that name; what else the run found, its review says.
    if (entry.state() == HostState::NotRead &&
        !(lookup.outcome == LookupOutcome::NewAddress && use == NewAddressUse::Take))
        return false;
    switch (lookup.outcome) {
    case LookupOutcome::Passed:
        setOk(entry, notAskedStatus(lookup.passed));
        return false;
    case LookupOutcome::Confirmed:
        setOk(entry, StatusText::ok);
        return false;
    case LookupOutcome::NewAddress:
        // Finding an address is why an entry without one was added.
        if (use == NewAddressUse::Propose && !lookup.address.empty()) {
            setOk(entry, StatusText::otherAddressInDns);
            return false;
        }
        setOk(entry, StatusText::ok);
        entry.setAddress(lookup.found);
        return true;
    case LookupOutcome::Unknown:
        if (entry.statusText() != StatusText::invalidHost)
            entry.setStatusText(StatusText::invalidHost);
        entry.setState(HostState::InvalidHost);
        return false;
    case LookupOutcome::NoAnswer:
        // A name server that did not answer in time says nothing about the entry.
        return false;
    }
    return false;
}

void verifyEntry(HostEntry& entry, const LookupContext& context) {
    EntryLookup lookup = lookupFor(entry);
    runLookup(lookup, context);
    applyLookup(entry, lookup);
}
