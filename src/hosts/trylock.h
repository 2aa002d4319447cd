#pragma once

#include <atomic>
#include <thread>

// A recursive lock that is only ever tried, never waited for: a busy lock means "beep and
// give up". Unlike std::recursive_mutex it may stay held when its owner thread ends (a batch
// run keeps runLock until the process exits), so it only records which thread holds it.
class TryLock {
public:
    TryLock() = default;
    TryLock(const TryLock&) = delete;
    TryLock& operator=(const TryLock&) = delete;

    // Takes the lock when it is free or already held by this thread; false when another
    // thread holds it.
    bool tryLock() {
        const auto me = std::this_thread::get_id();
        if (m_owner.load(std::memory_order_acquire) == me) {
            ++m_depth;
            return true;
        }
        std::thread::id free;
        if (!m_owner.compare_exchange_strong(free, me, std::memory_order_acquire))
            return false;
        m_depth = 1;
        return true;
    }

    // Releases one level; only the owner may call it.
    void unlock() {
        if (m_owner.load(std::memory_order_relaxed) != std::this_thread::get_id())
            return;
        if (--m_depth == 0)
            m_owner.store(std::thread::id(), std::memory_order_release);
    }

    bool isHeld() const { return m_owner.load(std::memory_order_acquire) != std::thread::id(); }
    bool heldByCurrentThread() const {
        return m_owner.load(std::memory_order_acquire) == std::this_thread::get_id();
    }

private:
    std::atomic<std::thread::id> m_owner{};
    int m_depth = 0; // touched only by the owner
};

// Releases a lock taken with tryLock() at the end of a scope.
class TryLockGuard {
public:
    explicit TryLockGuard(TryLock& lock)
        : m_lock(lock)
        , m_owns(lock.tryLock()) {}
    ~TryLockGuard() {
        if (m_owns)
            m_lock.unlock();
    }
    TryLockGuard(const TryLockGuard&) = delete;
    TryLockGuard& operator=(const TryLockGuard&) = delete;
    bool ownsLock() const { return m_owns; }

private:
    TryLock& m_lock;
    bool m_owns;
};
