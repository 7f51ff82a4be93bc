#include "Features/Review/ReviewStore.h"

#include "Features/Review/ReviewStorePrivate.h"

#include <QMetaObject>
#include <QPointer>

#include <utility>

// The Review store's checks while items wait: each tool item's tool asked whether it is ready, and
// the running applications read while the tray shows.
namespace kelvarin {

using namespace ReviewStoreHelpers;

void ReviewStore::checkTools(const std::vector<ReviewItem>& items) const {
    if (!d_->c.checkTool)
        return;
    for (const ReviewItem& item : items)
        if (item.runsToolCommand() && item.ruleID)
            d_->c.checkTool(item);
}

void ReviewStore::setRunning(std::vector<RunningApplication> running) {
    if (!assignChanged(d_->running, std::move(running)))
        return;
    emit runningChanged();
    presentationDidChange();
}

const std::vector<RunningApplication>& ReviewStore::running() const {
    return d_->running;
}

void ReviewStore::refreshRunning() {
    // The process table is read on a helper, one reading at a time: the tray asks every two
    // seconds while it shows.
    if (d_->readingRunning)
        return;
    d_->readingRunning = true;
    QPointer<ReviewStore> guard(this);
    d_->spawn([guard, read = d_->c.runningApps] {
        std::vector<RunningApplication> running = read();
        if (!guard)
            return;
        QMetaObject::invokeMethod(
            guard.data(),
            [guard, running = std::move(running)]() mutable {
                if (!guard)
                    return;
                guard->d_->readingRunning = false;
                guard->setRunning(std::move(running));
            },
            Qt::QueuedConnection);
    });
}

} // namespace kelvarin
