#pragma once

#include "verify/resolver.h"

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <utility>

// A name service from a table, counting the questions it was asked.
class FakeResolver : public Resolver {
public:
    std::map<std::pair<std::string, AddressFamily>, std::string> forward;
    std::map<std::string, std::string> reverse;
    mutable std::atomic<int> forwardCalls{0};
    mutable std::atomic<int> reverseCalls{0};

    void add(const std::string& name, const std::string& address,
             AddressFamily family = AddressFamily::IPv4) {
        forward[{name, family}] = address;
    }

    std::optional<std::string> addressOf(const std::string& name,
                                         AddressFamily family) const override {
        ++forwardCalls;
        auto it = forward.find({name, family});
        if (it == forward.end())
            return std::nullopt;
        return it->second;
    }
    std::optional<std::string> nameOf(const std::string& address) const override {
        ++reverseCalls;
        auto it = reverse.find(address);
        if (it == reverse.end())
            return std::nullopt;
        return it->second;
    }
};
