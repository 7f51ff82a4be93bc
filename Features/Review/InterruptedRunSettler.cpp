/*
 * Runs one settling pass over the history, in three hops. start() puts a job on the queue, the job
 * starts a worker thread that opens the store and resolves what is pending, and the worker posts
 * its result to the application's thread. There the queue's `finished` is called and `settled` is
 * emitted.
 */
#include "Features/Review/InterruptedRunSettler.h"

#include "Cleanup/HistoryErrorText.h"
#include "Cleanup/PendingResolver.h"
#include "FileSystemPrimitives/Log.h"
#include "FileSystemPrimitives/ThreadStart.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

namespace kelvarin {

InterruptedRunSettler::InterruptedRunSettler(HistoryQueue& queue, std::shared_ptr<HistoryProvider> provider,
                                             MakeLocator makeLocator, Clock now, QObject* parent)
    : QObject(parent), queue_(queue), provider_(std::move(provider)), makeLocator_(std::move(makeLocator)),
      now_(std::move(now)) {}

InterruptedRunSettler::~InterruptedRunSettler() {
    // Destroying the settler blocks until a pass under way has ended; its posted answer then finds
    // the guard null and skips the signal.
    if (worker_.joinable())
        worker_.join();
}

void InterruptedRunSettler::start() {
    if (started_)
        return;
    started_ = true;
    QPointer<InterruptedRunSettler> guard(this);
    queue_.enqueue([guard](const std::shared_ptr<QueuedTask>&, HistoryQueue::Finished finished) {
        // The job may come up after the settler is gone; `finished` must be called even so, as the
        // queue learns of the job's end through it.
        if (!guard) {
            finished();
            return;
        }
        // The worker gets its own copies of the provider and both functions, so it reads no member
        // of the settler.
        guard->worker_ = startThread("Review.settleInterrupted", [guard, provider = guard->provider_,
                                                                  makeLocator = guard->makeLocator_,
                                                                  now = guard->now_,
                                                                  finished = std::move(finished)]() mutable {
            bool ok = false;
            if (auto store = provider->store()) {
                auto settled = PendingResolver{**store, FileIdentityReader{}, makeLocator()}.resolve(now());
                ok = settled.has_value();
                if (!settled)
                    logError("review", "Interrupted runs could not be settled: " + describe(settled.error()));
            } else {
                logError("review", "Interrupted runs could not be settled: " + store.error());
            }
            // The application, not this object, carries the answer: the queue must hear of the
            // end even when the settler is gone by then.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [guard, ok, finished = std::move(finished)] {
                    // Called before the signal and whatever the guard says, so slots of `settled`
                    // run with the job already reported as ended.
                    finished();
                    if (guard)
                        emit guard->settled(ok);
                },
                Qt::QueuedConnection);
        });
    });
}

} // namespace kelvarin
