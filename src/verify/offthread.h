#pragma once

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QPromise>
#include <system_error>
#include <thread>
#include <type_traits>
#include <utility>

// Runs `work` on a thread of its own and returns the future of its result. The thread is never
// joined: a name server that never answers holds it for the resolver's whole time-out, which
// nobody should wait for, not even the program's exit (a QThreadPool would). `work` must use
// nothing that may die before it ends: copies, and the process-wide objects.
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

// The one way a job's result comes back from a worker: `work` runs as above, and `done` is
// called with its result on `context`'s thread, from its event loop; not at all once `context`
// is gone. Returns the object that waits for the result, a child of `context`: deleting it
// drops the result.
template <typename Work, typename Done>
QObject* runOffThread(QObject* context, Work work, Done done) {
    using Result = std::invoke_result_t<Work&>;
    auto* watcher = new QFutureWatcher<Result>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, context,
                     [watcher, done = std::move(done)]() mutable {
                         watcher->deleteLater();
                         done(watcher->result());
                     });
    watcher->setFuture(runOffThread(std::move(work)));
    return watcher;
}
