#pragma once

#include <QObject>
#include <QThread>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

// The signal of a HandOff: there are values waiting. It carries nothing itself.
class HandOffSignal final : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~HandOffSignal() override;

    // Set by the HandOff: tells the values' side that this object is gone.
    std::function<void()> onDestroyed;

Q_SIGNALS:
    void waiting();
};

// Hands values from worker threads to the thread of a receiving object, in the order they were
// put: `deliver` is called there with each, from its event loop, or at once when the value is
// put on that thread. Nothing is delivered once the receiver is gone; a worker may keep putting
// values after that, they are dropped.
//
// The values wait under a lock of ours and the signal carries nothing: a value sent as a
// queued signal's argument would be copied into Qt's event, whose hand-over between threads is
// invisible to ThreadSanitizer (Debian's Qt is not built with it) and reported as a race.
template <typename T> class HandOff {
    struct Shared {
        std::mutex mutex;
        std::deque<T> values;
        HandOffSignal* signal = nullptr; // null once the receiver is gone
        bool delivering = false;         // only on the receiver's thread
    };

public:
    // The worker's side; copies share one queue and may outlive the receiver.
    class Putter {
    public:
        void put(T value) const {
            Shared& s = *m_shared;
            std::unique_lock lock(s.mutex);
            if (!s.signal)
                return;
            const bool wake = s.values.empty();
            s.values.push_back(std::move(value));
            if (!wake)
                return;
            if (s.signal->thread() == QThread::currentThread()) {
                // Delivered at once (a direct connection): the lock must be free for the take.
                // On the receiver's own thread, the receiver cannot go meanwhile.
                HandOffSignal* signal = s.signal;
                lock.unlock();
                Q_EMIT signal->waiting();
            } else {
                // Queued; under the lock, so that the receiver cannot go meanwhile.
                Q_EMIT s.signal->waiting();
            }
        }

    private:
        friend class HandOff;
        explicit Putter(std::shared_ptr<Shared> shared)
            : m_shared(std::move(shared)) {}
        std::shared_ptr<Shared> m_shared;
    };

    template <typename Deliver>
    HandOff(QObject* receiver, Deliver deliver)
        : m_shared(std::make_shared<Shared>()) {
        auto* signal = new HandOffSignal(receiver);
        // Both hold the queue as long as the signal object lives, which holds only a pointer
        // back: the queue outlives whichever of the two sides goes first.
        signal->onDestroyed = [shared = m_shared] {
            std::lock_guard lock(shared->mutex);
            shared->signal = nullptr;
            shared->values.clear();
        };
        m_shared->signal = signal;
        QObject::connect(signal, &HandOffSignal::waiting, receiver,
                         [shared = m_shared, deliver = std::move(deliver)]() mutable {
                             // A delivery that opens a dialog runs the event loop: the values put
                             // meanwhile wait until it is over, so that none overtakes it.
                             if (shared->delivering)
                                 return;
                             std::optional<T> value;
                             {
                                 std::lock_guard lock(shared->mutex);
                                 if (shared->values.empty())
                                     return;
                                 value.emplace(std::move(shared->values.front()));
                                 shared->values.pop_front();
                             }
                             shared->delivering = true;
                             deliver(std::move(*value));
                             shared->delivering = false;
                             // One value a turn of the event loop: a fast worker never holds the
                             // receiver's thread for longer than one delivery, and the window
                             // paints in between.
                             std::lock_guard lock(shared->mutex);
                             if (!shared->values.empty() && shared->signal)
                                 QMetaObject::invokeMethod(shared->signal, &HandOffSignal::waiting,
                                                           Qt::QueuedConnection);
                         });
    }

    Putter putter() const { return Putter(m_shared); }
    void put(T value) const { putter().put(std::move(value)); }
    // The object whose deletion drops the values waiting and those to come: a child of the
    // receiver.
    QObject* signalObject() const {
        std::lock_guard lock(m_shared->mutex);
        return m_shared->signal;
    }

private:
    std::shared_ptr<Shared> m_shared;
};
