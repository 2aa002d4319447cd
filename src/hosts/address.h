#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The classic dotted-address parser of the BSD sockets library: one to four parts, each
// decimal, octal (leading 0) or hexadecimal (leading 0x), the last part filling the remaining
// bytes; a blank ends the address and whatever follows it is ignored. Two differences keep the
// host entry's historic behaviour: the empty text parses as 0.0.0.0, and a result of
// 255.255.255.255 is reported as no address (it was the old parser's failure value).
// Returns the address in host byte order.
std::optional<std::uint32_t> parseDottedAddress(std::string_view text);

// True for a valid IPv6 address text such as "::1" or "fe80::1%eth0".
bool isIPv6Address(std::string_view text);

// What the host entry counts as a parsed address: a dotted IPv4 address by the rules above,
// or an IPv6 address.
inline bool addressParses(std::string_view text) {
    return parseDottedAddress(text).has_value() || isIPv6Address(text);
}

// An address the system's resolver reads from a HOSTS line: what inet_pton takes, four decimal
// parts of at most 255 without leading zeros, or an IPv6 address without a zone index. A line
// with any other first field is no entry to it.
bool resolverReads(std::string_view text);
// Why the resolver refuses the first field of a line ("127.1": its short form), in words for
// the user; empty when it reads it.
std::string whyResolverRefuses(std::string_view text);
// The first field is a host name rather than an address of any spelling: the line asks for its
// address to be looked up.
bool addressIsAName(std::string_view text);

// "a.b.c.d" of an address in host byte order.
std::string dottedText(std::uint32_t address);

// Two spellings of one address as the resolver reads them (two forms of an IPv6 address) are
// the same address; texts it does not read are the same only when equal.
bool sameAddress(std::string_view a, std::string_view b);
