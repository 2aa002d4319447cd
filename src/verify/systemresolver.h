#pragma once

#include "verify/resolver.h"

// The name service as the system configures it (nsswitch: the HOSTS file, then DNS), through
// getaddrinfo and getnameinfo. Reentrant: several threads may look up at the same time.
class SystemResolver final : public Resolver {
public:
    std::optional<std::string> addressOf(const std::string& name,
                                         AddressFamily family) const override;
    std::optional<std::string> nameOf(const std::string& address) const override;
};
