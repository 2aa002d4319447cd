#pragma once

#include <mutex>
#include <vector>

// Objects a test leaves behind on purpose, as the program does with its own process-wide ones
// (a verification run may still use them after the test is over). They stay reachable from
// here, so that LeakSanitizer does not count them as lost.
template <typename T> T* keptAlive(T* object) {
    static std::mutex mutex;
    static std::vector<T*>* const kept = new std::vector<T*>;
    std::lock_guard lock(mutex);
    kept->push_back(object);
    return object;
}
