#pragma once

#include "Cleanup/TrashLocator.h"
#include "Features/Review/HistoryProvider.h"
#include "Features/Review/HistoryQueue.h"

#include <QObject>

#include <functional>
#include <memory>
#include <thread>

namespace kelvarin {

// Settles, once at start-up, what a stopped clean run or deletion left between its two history
// writes: a job on the history queue, so it never overlaps a clean, put back or deletion, whose
// work runs on a thread of its own, so the window never waits for the disk or the database.
// Nothing waits for it; the screens that list the history read the settled rows when they load.
class InterruptedRunSettler final : public QObject {
    Q_OBJECT

public:
    using Clock = std::function<double()>; // seconds since 2001-01-01 00:00:00 UTC
    // Called on the worker: a locator reads the mount table as it is made.
    using MakeLocator = std::function<TrashLocator()>;

    InterruptedRunSettler(HistoryQueue& queue, std::shared_ptr<HistoryProvider> provider,
                          MakeLocator makeLocator, Clock now, QObject* parent = nullptr);
    ~InterruptedRunSettler() override;

    // Call on the main thread; a second call does nothing.
    void start();

signals:
    // On the main thread, once the pass has ended; false when the history could not be read or
    // written (the pass logs why).
    void settled(bool ok);

private:
    HistoryQueue& queue_;
    std::shared_ptr<HistoryProvider> provider_;
    MakeLocator makeLocator_;
    Clock now_;
    bool started_ = false;
    std::jthread worker_;
};

} // namespace kelvarin
