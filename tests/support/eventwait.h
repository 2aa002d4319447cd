#pragma once

#include <QCoreApplication>
#include <chrono>
#include <thread>

// Processes the event loop until `done` holds or five seconds pass; false on the time-out.
template <typename Pred> bool processEventsUntil(Pred done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}
