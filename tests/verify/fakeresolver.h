/*
 * Answers forward and reverse lookups from two in-memory maps, so a test decides what each name or
 * address gives. Every lookup first passes through asked(), which logs the query, counts it as in
 * flight and runs the hook, and only then reads its map. The log has a mutex and the counters are
 * atomics, but the maps and the hook have no lock, so they must be set before other threads start
 * looking up.
 */
#pragma once

#include "verify/resolver.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

// A name service from a table, recording what it was asked ("A name", "AAAA name",
// "PTR address"). `during` runs inside every lookup, on the looking-up thread: tests use it to
// look at the files, to hold a lookup back or to start another one meanwhile.
class FakeResolver final : public Resolver {
public:
    void add(const std::string& name, const std::string& address) {
        // A colon marks IPv6. The family is part of the key, so a name can hold one address of
        // each, and a second add for the same pair replaces the first.
        const auto family =
            address.find(':') != std::string::npos ? AddressFamily::IPv6 : AddressFamily::IPv4;
        m_forward[{name, family}] = address;
    }
    void addReverse(const std::string& address, const std::string& name) {
        m_reverse[address] = name;
    }

    std::function<void(const std::string& query)> during;

    std::optional<std::string> addressOf(const std::string& name, AddressFamily family,
                                         LookupFailure* failure = nullptr) const override {
        const std::string query = (family == AddressFamily::IPv6 ? "AAAA " : "A ") + name;
        asked(query);
        const auto it = m_forward.find({name, family});
        if (it == m_forward.end() && failure)
            *failure = LookupFailure::NotFound;
        return it == m_forward.end() ? std::nullopt : std::optional(it->second);
    }
    std::optional<std::string> nameOf(const std::string& address,
                                      LookupFailure* failure = nullptr) const override {
        asked("PTR " + address);
        const auto it = m_reverse.find(address);
        if (it == m_reverse.end() && failure)
            *failure = LookupFailure::NotFound;
        return it == m_reverse.end() ? std::nullopt : std::optional(it->second);
    }

    std::vector<std::string> queries() const {
        std::lock_guard lock(m_mutex);
        return m_queries;
    }
    int maxInFlight() const { return m_maxInFlight; }
    int inFlight() const { return m_inFlight; }

private:
    void asked(const std::string& query) const {
        {
            // The lock ends before the hook runs, so the hook can call queries() or start another
            // lookup without a deadlock.
            std::lock_guard lock(m_mutex);
            m_queries.push_back(query);
        }
        const int now = ++m_inFlight;
        int seen = m_maxInFlight.load();
        // A failed exchange reloads seen, so the loop also ends when another thread has stored a
        // higher maximum.
        while (now > seen && !m_maxInFlight.compare_exchange_weak(seen, now)) {
        }
        if (during)
            during(query);
        --m_inFlight;
    }

    std::map<std::pair<std::string, AddressFamily>, std::string> m_forward;
    std::map<std::string, std::string> m_reverse;
    mutable std::mutex m_mutex;
    mutable std::vector<std::string> m_queries;
    mutable std::atomic<int> m_inFlight{0};
    mutable std::atomic<int> m_maxInFlight{0};
};
