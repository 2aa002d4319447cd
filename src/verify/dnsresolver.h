#pragma once

#include "verify/resolver.h"

#include <cstddef>
#include <optional>
#include <span>
#include <string>

// Asks the DNS servers of the system's resolver configuration (resolv.conf, RES_OPTIONS)
// directly, with res_nsearch / res_nquery: never the HOSTS file. Verification falls back on
// it when the HOSTS file could not be set aside, so that the answer still comes from the name
// service. Reentrant: each lookup has a resolver state of its own.
class DnsResolver final : public Resolver {
public:
    std::optional<std::string> addressOf(const std::string& name,
                                         AddressFamily family) const override;
    std::optional<std::string> nameOf(const std::string& address) const override;
};

// DNS record types the resolver asks for.
enum class DnsType { A = 1, Ptr = 12, Aaaa = 28 };

// The data of the first record of `type` (class IN) in the answer section of a DNS response,
// as text: a dotted IPv4 address, an IPv6 address or a domain name. Nothing when the response
// is an error, is malformed or has no such record.
std::optional<std::string> firstAnswer(std::span<const unsigned char> response, DnsType type);

// The name a reverse lookup asks for: "4.3.2.1.in-addr.arpa" for 1.2.3.4, the nibbles under
// "ip6.arpa" for an IPv6 address (a zone index is ignored). Nothing for any other text.
std::optional<std::string> reverseLookupName(const std::string& address);
