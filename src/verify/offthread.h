#pragma once

#include "verify/handoff.h"

#include <QObject>
#include <system_error>
#include <thread>
#include <type_traits>
#include <utility>

// The one way a job's result comes back from a worker: `work` runs on a thread of its own, and
// `done` is called with its result on `context`'s thread, from its event loop; not at all once
// `context` is gone. Returns the object that waits for the result, a child of `context`:
// deleting it drops the result.
//
// The thread is never joined: a name server that never answers holds it for the resolver's
// whole time-out, which nobody should wait for, not even the program's exit (a QThreadPool
// would). `work` must use nothing that may die before it ends: copies, and the process-wide
// objects.
template <typename Work, typename Done>
QObject* runOffThread(QObject* context, Work work, Done done) {
    using Result = std::invoke_result_t<Work&>;
    HandOff<Result> handOff(context, std::move(done));
    QObject* waiter = handOff.signalObject();
    // One result: the waiter goes once it has handed it over.
    QObject::connect(static_cast<HandOffSignal*>(waiter), &HandOffSignal::waiting, waiter,
                     &QObject::deleteLater);
    auto putter = handOff.putter();
    try {
        std::thread([putter, work]() mutable { putter.put(work()); }).detach();
    } catch (const std::system_error&) {
        // No thread to be had: better an answer late than none, from the event loop as ever.
        QMetaObject::invokeMethod(
            waiter, [putter, result = work()]() mutable { putter.put(std::move(result)); },
            Qt::QueuedConnection);
    }
    return waiter;
}
