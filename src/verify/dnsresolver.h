#pragma once

#include "verify/resolver.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

// Asks DNS directly, with glibc's res_nsearch / res_nquery on a resolver state of its own
// built from the system's configuration (resolv.conf, RES_OPTIONS, LOCALDOMAIN): never the
// HOSTS file, which the system's resolver would read first. Search domains and options apply
// as they do for getaddrinfo. Reentrant: each lookup has a resolver state of its own.
//
// systemd-resolved's local stub (127.0.0.53, 127.0.0.54) answers from /etc/hosts itself, so
// when resolv.conf names nothing else, the servers the stub forwards to are asked instead, as
// systemd-resolved lists them in `stubUpstreamFile`. Without such a list there is no answer
// rather than one from the HOSTS file.
class DnsResolver final : public Resolver {
public:
    static constexpr const char* kStubUpstreamFile = "/run/systemd/resolve/resolv.conf";

    explicit DnsResolver(std::filesystem::path stubUpstreamFile = kStubUpstreamFile);

    std::optional<std::string> addressOf(const std::string& name, AddressFamily family,
                                         LookupFailure* failure = nullptr) const override;
    std::optional<std::string> nameOf(const std::string& address,
                                      LookupFailure* failure = nullptr) const override;

private:
    std::optional<std::string> query(const std::string& name, int type, bool search,
                                     LookupFailure* failure) const;

    std::filesystem::path m_stubUpstreamFile;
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

// True for the addresses of systemd-resolved's local stub listeners.
bool isResolvedStubAddress(const std::string& address);

// The "nameserver" addresses of a resolv.conf text, in order, as written (IPv4 or IPv6).
std::vector<std::string> nameServersOf(std::string_view resolvConf);
