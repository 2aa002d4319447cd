#pragma once

#include <QFuture>
#include <QPromise>
#include <system_error>
#include <thread>
#include <type_traits>

// Runs `work` on a thread of its own and returns the future of its result; watch it with a
// QFutureWatcher owned by the window that wants the result, so that it arrives on that window's
// thread, and not at all once the watcher is gone. The thread is never joined: a name server
// that never answers holds it for the resolver's whole time-out, which nobody should wait for,
// not even the program's exit (a QThreadPool would). `work` must use nothing that may die
// before it ends: copies, and the process-wide objects.
template <typename Work> auto runOffThread(Work work) -> QFuture<std::invoke_result_t<Work&>> {
    using Result = std::invoke_result_t<Work&>;
    QPromise<Result> promise;
    QFuture<Result> future = promise.future();
    promise.start();
    try {
        std::thread([promise = std::move(promise), work]() mutable {
            promise.addResult(work());
            promise.finish();
        }).detach();
    } catch (const std::system_error&) {
        // No thread to be had: better an answer late than none.
        return QtFuture::makeReadyFuture(work());
    }
    return future;
}
