#pragma once

#include <optional>
#include <string>

enum class AddressFamily { IPv4, IPv6 };

// Why a lookup gave no answer: the name service said there is no such name (or address, or no
// record of the family asked for), or it gave no usable answer at all (a time-out, no server,
// a refused or malformed reply).
enum class LookupFailure { NotFound, NoAnswer };

// The name service as the program uses it: forward lookups give the first address of a name,
// reverse lookups the official name of an address. Implementations must be safe to call from
// several threads at once. When a lookup has no answer and `failure` is given, it says why.
class Resolver {
public:
    virtual ~Resolver() = default;
    // First address of `name` in `family`, as text (dotted IPv4 or IPv6); nothing when the
    // name service has no answer.
    virtual std::optional<std::string> addressOf(const std::string& name, AddressFamily family,
                                                 LookupFailure* failure = nullptr) const = 0;
    // Official host name of `address` (IPv4 or IPv6 text); nothing when there is no answer.
    virtual std::optional<std::string> nameOf(const std::string& address,
                                              LookupFailure* failure = nullptr) const = 0;
};

// A name service that is never asked: for a session that looks nothing up (a probe, a
// benchmark). Every lookup finds nothing.
class NoResolver final : public Resolver {
public:
    std::optional<std::string> addressOf(const std::string&, AddressFamily,
                                         LookupFailure*) const override {
        return std::nullopt;
    }
    std::optional<std::string> nameOf(const std::string&, LookupFailure*) const override {
        return std::nullopt;
    }
};

// The lookup a HOSTS entry read with an address that is no number gets (IPv4), through
// `resolver`, which must outlive it.
inline auto addressLookupThrough(const Resolver& resolver) {
    return [&resolver](const std::string& hostName) {
        return resolver.addressOf(hostName, AddressFamily::IPv4);
    };
}
