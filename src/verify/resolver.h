#pragma once

#include <optional>
#include <string>

enum class AddressFamily { IPv4, IPv6 };

// The name service as the program uses it: forward lookups give the first address of a name,
// reverse lookups the official name of an address. Implementations must be safe to call from
// several threads at once.
class Resolver {
public:
    virtual ~Resolver() = default;
    // First address of `name` in `family`, as text (dotted IPv4 or IPv6); nothing when the
    // name service has no answer.
    virtual std::optional<std::string> addressOf(const std::string& name,
                                                 AddressFamily family) const = 0;
    // Official host name of `address` (IPv4 or IPv6 text); nothing when there is no answer.
    virtual std::optional<std::string> nameOf(const std::string& address) const = 0;
};
