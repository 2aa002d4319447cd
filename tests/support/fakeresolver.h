#pragma once

#include "verify/resolver.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// A name service from a table, for every test. It counts the questions it was asked and
// records them ("A name", "AAAA name", "PTR address"); `during` runs inside every lookup, on
// the asking thread, for tests that look at the files meanwhile or start another lookup; hold()
// makes it a name server slow to answer.
class FakeResolver : public Resolver {
public:
    std::map<std::pair<std::string, AddressFamily>, std::string> forward;
    std::map<std::string, std::string> reverse;
    mutable std::atomic<int> forwardCalls{0};
    mutable std::atomic<int> reverseCalls{0};

    // The family follows the address: IPv6 when it has a colon.
    void add(const std::string& name, const std::string& address) {
        add(name, address,
            address.find(':') != std::string::npos ? AddressFamily::IPv6 : AddressFamily::IPv4);
    }
    void add(const std::string& name, const std::string& address, AddressFamily family) {
        forward[{name, family}] = address;
    }
    void addReverse(const std::string& address, const std::string& name) {
        reverse[address] = name;
    }

    // Names in `silent` get no answer at all (a time-out); other unknown names do not exist.
    std::set<std::string> silent;

    std::function<void(const std::string& query)> during;

    std::vector<std::string> queries() const {
        std::lock_guard lock(m_queriesMutex);
        return m_queries;
    }
    // Lookups under way, and the most there ever were at once.
    int inFlight() const { return m_inFlight; }
    int maxInFlight() const { return m_maxInFlight; }

    // A name server slow to answer: while held, every lookup waits for release(), or five
    // seconds at most, so that code which wrongly waits for it makes its test fail, not hang.
    void hold() {
        std::lock_guard lock(m_holdMutex);
        m_held = true;
    }
    void release() {
        {
            std::lock_guard lock(m_holdMutex);
            m_held = false;
        }
        m_holdChanged.notify_all();
    }
    // Lookups waiting for release().
    int heldBack() const {
        std::lock_guard lock(m_holdMutex);
        return m_heldBack;
    }
    // Lookups not yet returned: at 0 no thread uses this resolver any more.
    int busy() const { return m_busy; }

    // A test that stops early may leave a lookup held back: it is let go and waited for.
    ~FakeResolver() override {
        release();
        while (m_busy > 0)
            std::this_thread::yield();
    }

    std::optional<std::string> addressOf(const std::string& name, AddressFamily family,
                                         LookupFailure* failure = nullptr) const override {
        ++forwardCalls;
        const Visit visit(*this, (family == AddressFamily::IPv6 ? "AAAA " : "A ") + name);
        auto it = forward.find({name, family});
        if (it == forward.end()) {
            if (failure)
                *failure =
                    silent.contains(name) ? LookupFailure::NoAnswer : LookupFailure::NotFound;
            return std::nullopt;
        }
        return it->second;
    }
    std::optional<std::string> nameOf(const std::string& address,
                                      LookupFailure* failure = nullptr) const override {
        ++reverseCalls;
        const Visit visit(*this, "PTR " + address);
        auto it = reverse.find(address);
        if (it == reverse.end()) {
            if (failure)
                *failure =
                    silent.contains(address) ? LookupFailure::NoAnswer : LookupFailure::NotFound;
            return std::nullopt;
        }
        return it->second;
    }

private:
    // Records the question and counts the lookup as busy until its answer has been copied out;
    // holds it back meanwhile when asked to, then runs `during`.
    class Visit {
    public:
        Visit(const FakeResolver& r, const std::string& query)
            : m_r(r) {
            ++m_r.m_busy;
            {
                std::lock_guard lock(m_r.m_queriesMutex);
                m_r.m_queries.push_back(query);
            }
            const int now = ++m_r.m_inFlight;
            int seen = m_r.m_maxInFlight.load();
            while (now > seen && !m_r.m_maxInFlight.compare_exchange_weak(seen, now)) {
            }
            {
                std::unique_lock lock(m_r.m_holdMutex);
                ++m_r.m_heldBack;
                m_r.m_holdChanged.wait_for(lock, std::chrono::seconds(5),
                                           [this] { return !m_r.m_held; });
                --m_r.m_heldBack;
            }
            if (m_r.during)
                m_r.during(query);
        }
        ~Visit() {
            --m_r.m_inFlight;
            --m_r.m_busy;
        }
        Visit(const Visit&) = delete;
        Visit& operator=(const Visit&) = delete;

    private:
        const FakeResolver& m_r;
    };

    mutable std::mutex m_queriesMutex;
    mutable std::vector<std::string> m_queries;
    mutable std::atomic<int> m_inFlight{0};
    mutable std::atomic<int> m_maxInFlight{0};
    mutable std::mutex m_holdMutex;
    mutable std::condition_variable m_holdChanged;
    bool m_held = false;
    mutable int m_heldBack = 0;
    mutable std::atomic<int> m_busy{0};
};
