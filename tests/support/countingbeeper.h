#pragma once

#include "services/beeper.h"

#include <atomic>

// Counts the beeps instead of ringing the bell.
class CountingBeeper final : public Beeper {
public:
    std::atomic<int> count{0};
    void beep() override { ++count; }
};
