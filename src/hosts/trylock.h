#pragma once

#include <atomic>

// A recursive lock that is only ever tried, never waited for: a busy lock means "beep and
// give up". Unlike std::recursive_mutex it may stay held when its owner thread ends (a batch
// run keeps runLock until the process exits), so it only records which thread holds it - by
// a number that is never given to another thread, since system thread ids are reused.
class TryLock {
public:
    using Owner = unsigned long long;
    static Owner currentThread() {
        static std::atomic<Owner> next{0};
        thread_local const Owner me = ++next;
        return me;
    }

    TryLock() = default;
    TryLock(const TryLock&) = delete;
    TryLock& operator=(const TryLock&) = delete;

    // Takes the lock when it is free or already held by this thread; false when another
    // thread holds it.
    bool tryLock() {
        const Owner me = currentThread();
        if (m_owner.load(std::memory_order_acquire) == me) {
            ++m_depth;
            return true;
        }
        Owner free = 0;
        if (!m_owner.compare_exchange_strong(free, me, std::memory_order_acquire))
            return false;
        m_depth = 1;
        return true;
    }

    // Releases one level; only the owner may call it.
    void unlock() {
        if (m_owner.load(std::memory_order_relaxed) != currentThread())
            return;
        if (--m_depth == 0)
            m_owner.store(0, std::memory_order_release);
    }

    bool isHeld() const { return m_owner.load(std::memory_order_acquire) != 0; }
    bool heldByCurrentThread() const {
        return m_owner.load(std::memory_order_acquire) == currentThread();
    }

private:
    std::atomic<Owner> m_owner{0};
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
