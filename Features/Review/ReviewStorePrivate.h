#pragma once

#include "Cleanup/ReviewItemCodec.h"
#include "Features/Resources/RowListModel.h"
#include "Features/Review/ReviewGroup.h"
#include "Features/Review/ReviewMeterModel.h"
#include "Features/Review/ReviewPresentation.h"
#include "Features/Review/ReviewStore.h"
#include "Features/Review/ReviewTrayEntry.h"
#include "Features/Review/RunningApplications.h"
#include "FileSystemPrimitives/ThreadStart.h"

#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace kelvarin {

// Small helpers the store's sources share.
namespace ReviewStoreHelpers {

inline QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

// Stores the value when it differs; whether it did, so the caller notifies only on a change.
template <class T> bool assignChanged(T& field, T value) {
    if (field == value)
        return false;
    field = std::move(value);
    return true;
}

// The line a tool item's readiness is known by: its rule and the folder it stands for, the path
// as it is except for one final "/" (the root stays "/").
struct ToolLine {
    std::string ruleID;
    std::string folder;
};
inline ToolLine toolLineOf(const ReviewItem& item) {
    std::string folder = item.url.path;
    if (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return {item.ruleID.value_or(std::string()), std::move(folder)};
}

inline std::vector<Uuid> parseIDs(const QStringList& texts) {
    std::vector<Uuid> out;
    out.reserve(static_cast<std::size_t>(texts.size()));
    for (const QString& text : texts)
        if (auto id = Uuid::parse(text.toStdString()))
            out.push_back(*id);
    return out;
}

// The looks of hand-picked paths, read from the disk and the type database: on a helper thread.
PickedLooks readPickedLooks(const std::vector<std::string>& paths, const LabelFacts& facts);

} // namespace ReviewStoreHelpers

struct ReviewStore::Sums {
    ReviewList::Totals totals;
    std::int64_t totalBytes = 0;
    QVariantMap selectionFacts;
};

// What the store keeps out of its header, shared by its list, run and presentation sources.
struct ReviewStore::Private {
    Collaborators c;
    // The absent-application check the runs ask, replaceable until the first run.
    struct AppCheck {
        std::mutex lock;
        std::function<bool(const AbsentApp&)> isInstalled;
    };
    std::shared_ptr<AppCheck> appCheck = std::make_shared<AppCheck>();
    ReviewRuleCatalog catalog;
    // Presentation, rebuilt after every change that shows.
    bool dirty = true;
    ReviewPresentation shown;
    // The items changed, added or removed since `shown` was made, while nothing else changed that
    // groups them (rules, looks, replaced items); none: the next presentation groups anew.
    std::optional<std::unordered_set<Uuid>> touched;
    // Every change of the list since `shown` was made changed the touched items' values in place:
    // `shown` may be brought up to date where it is.
    bool valuesOnly = true;
    // The looks of hand-picked paths, read off the main thread, and the facts presentations read.
    PickedLooks looks;
    LabelFacts labelFacts;
    // Item paths asked whether their folder can move (or being asked), by the answer: true where
    // it cannot. The ids of the listed items with such a path, made again after every change.
    std::unordered_map<std::string, bool> folderMoves;
    std::optional<std::unordered_set<Uuid>> stuckIDs;
    RowListModel* entryRows = nullptr;
    // None after a change of the list until something reads them.
    std::optional<Sums> sums;
    // A refresh of the rows is queued.
    bool rowsPending = false;
    std::unique_ptr<ReviewSaver> saver;
    std::vector<RunningApplication> running;
    // The running applications are being read.
    bool readingRunning = false;
    // The run whose callbacks are still welcome; 0 once its result is applied.
    std::uint64_t runNumber = 0;
    std::uint64_t activeRun = 0;
    // The clean's thread, counted among the program's threads at work until its run has ended.
    std::jthread worker;
    std::shared_ptr<ThreadEnd> workerEnd;
    // The running clean's result, handed over here as well as posted: quitting takes it without
    // the event loop.
    struct RunEnd {
        std::mutex lock;
        std::condition_variable ended;
        std::optional<CleanupRunResult> result;
    };
    std::shared_ptr<RunEnd> runEnd;
    // Restore, matches and review-again measuring.
    ThreadList helpers;
    void spawn(std::function<void()> work) { helpers.start("Review.helper", std::move(work)); }
    std::vector<std::function<void()>> restoreWaiters;
};

} // namespace kelvarin
