#pragma once

#include "verify/resolver.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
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

    // Names in `silent` get no answer at all (a time-out); other unknown names do not exist.
    std::set<std::string> silent;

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
        const Visit visit(*this);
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
        const Visit visit(*this);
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
    // Counts a lookup as busy until its answer has been copied out, and holds it back meanwhile.
    class Visit {
    public:
        explicit Visit(const FakeResolver& r)
            : m_r(r) {
            ++m_r.m_busy;
            std::unique_lock lock(m_r.m_holdMutex);
            ++m_r.m_heldBack;
            m_r.m_holdChanged.wait_for(lock, std::chrono::seconds(5),
                                       [this] { return !m_r.m_held; });
            --m_r.m_heldBack;
        }
        ~Visit() { --m_r.m_busy; }
        Visit(const Visit&) = delete;
        Visit& operator=(const Visit&) = delete;

    private:
        const FakeResolver& m_r;
    };

    mutable std::mutex m_holdMutex;
    mutable std::condition_variable m_holdChanged;
    bool m_held = false;
    mutable int m_heldBack = 0;
    mutable std::atomic<int> m_busy{0};
};
