#pragma once

#include <functional>

// The short beep of a busy lock (the platform bell stands in for the 50 Hz, 50 ms tone).
// Callable from any thread.
class Beeper {
public:
    virtual ~Beeper() = default;
    virtual void beep() = 0;
};

// Rings the bell on the UI thread: a call from a worker thread is posted there and returns at
// once, without waiting for it.
class SystemBeeper final : public Beeper {
public:
    // `bell` rings the bell; QApplication::beep() unless a test gives another.
    explicit SystemBeeper(std::function<void()> bell = {});
    void beep() override;

private:
    std::function<void()> m_bell;
};
