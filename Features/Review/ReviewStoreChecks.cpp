#include "Features/Review/ReviewStore.h"

#include "Cleanup/Revalidator.h"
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
    forgetQuitApps();
}

void ReviewStore::forgetQuitApps() {
    // A press that found an app running holds its items only while it runs, as the next press
    // would: once it quits, its items no longer ask the user to close it.
    const auto* changed = phase_.as<ReviewPhase::Changed>();
    if (!changed)
        return;
    std::vector<ItemCheck> kept;
    for (const ItemCheck& check : changed->checks) {
        if (check.result.kind != Revalidation::Kind::appRunning)
            kept.push_back(check);
        else if (auto app = Revalidator::blockingApplication(check.item, d_->running))
            kept.push_back({check.item, Revalidation::appRunning(std::move(*app))});
    }
    if (kept == changed->checks)
        return;
    if (kept.empty())
        setPhase({ReviewPhase::Editing{}});
    else
        setPhase({ReviewPhase::Changed{std::move(kept)}});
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
