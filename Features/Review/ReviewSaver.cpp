#include "Features/Review/ReviewSaver.h"

#include "Cleanup/ReviewItemCodec.h"
#include "FileSystemPrimitives/Log.h"
#include "FileSystemPrimitives/ThreadStart.h"

#include <algorithm>

namespace kelvarin {

ReviewSaver::ReviewSaver(Write write, std::function<void(bool)> onResult, Post post, Clock now)
    : write_(std::move(write)), onResult_(std::move(onResult)), post_(std::move(post)), now_(std::move(now)) {
}

ReviewSaver::~ReviewSaver() {
    *alive_ = false;
    if (writer_.joinable())
        writer_.join();
}

void ReviewSaver::save(const std::vector<ReviewItem>& items, const std::map<Uuid, double>& addedAt,
                       const std::unordered_set<Uuid>* changed) {
    ++generation_;
    auto snapshot = std::make_shared<Snapshot>();
    snapshot->generation = generation_;
    snapshot->addedAt.reserve(items.size());
    const auto dateOf = [&](const ReviewItem& item) {
        const auto date = addedAt.find(item.id);
        return date != addedAt.end() ? std::optional<double>(date->second) : std::nullopt;
    };
    // A tick of one row in a long list shares every other item and date as they were.
    if (changed && latest_) {
        snapshot->items.reserve(items.size());
        const auto& before = latest_->items;
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (i < before.size() && before[i]->id == items[i].id && !changed->contains(items[i].id)) {
                snapshot->items.push_back(before[i]);
                snapshot->addedAt.push_back(latest_->addedAt[i]);
                continue;
            }
            snapshot->items.push_back(std::make_shared<const ReviewItem>(items[i]));
            snapshot->addedAt.push_back(dateOf(items[i]));
        }
    } else {
        snapshot->items = shareItems(items);
        for (const ReviewItem& item : items)
            snapshot->addedAt.push_back(dateOf(item));
    }
    latest_ = std::move(snapshot);
    pending_ = latest_;
    if (!running_)
        writeNext();
}

std::vector<std::shared_ptr<const ReviewItem>>
ReviewSaver::shareItems(const std::vector<ReviewItem>& items) const {
    static const std::vector<std::shared_ptr<const ReviewItem>> none;
    const auto& previous = latest_ ? latest_->items : none;
    // The last snapshot's items by id, sorted; made only when an item is not at its old place.
    std::vector<std::pair<Uuid, std::size_t>> byID;
    std::vector<std::shared_ptr<const ReviewItem>> out;
    out.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        const ReviewItem& item = items[i];
        const std::shared_ptr<const ReviewItem>* earlier = nullptr;
        if (i < previous.size() && previous[i]->id == item.id) {
            earlier = &previous[i];
        } else if (!previous.empty()) {
            if (byID.empty()) {
                byID.reserve(previous.size());
                for (std::size_t j = 0; j < previous.size(); ++j)
                    byID.emplace_back(previous[j]->id, j);
                std::ranges::sort(byID);
            }
            const auto found = std::ranges::lower_bound(byID, std::pair{item.id, std::size_t{0}});
            if (found != byID.end() && found->first == item.id)
                earlier = &previous[found->second];
        }
        if (earlier && **earlier == item)
            out.push_back(*earlier);
        else
            out.push_back(std::make_shared<const ReviewItem>(item));
    }
    return out;
}

bool ReviewSaver::writeSnapshot(const Snapshot& snapshot, const Write& write, Written& written,
                                const Clock& now) {
    std::vector<SavedReviewItem> rows;
    rows.reserve(snapshot.items.size());
    for (std::size_t i = 0; i < snapshot.items.size(); ++i) {
        const auto& date = snapshot.addedAt[i];
        auto row = ReviewItemCodec::encode(*snapshot.items[i], date ? *date : now());
        // One item that cannot be written costs only itself, never the rest of the list.
        if (!row) {
            logError("review", "A Review item was left out of the saved list: " + row.error().message);
            continue;
        }
        rows.push_back(std::move(*row));
    }
    std::lock_guard guard(written.lock);
    if (written.last >= snapshot.generation)
        return true; // a newer list is already written
    if (!write(rows))
        return false;
    written.last = snapshot.generation;
    return true;
}

void ReviewSaver::writeNext() {
    if (!pending_) {
        running_ = false;
        return;
    }
    running_ = true;
    std::shared_ptr<const Snapshot> snapshot = std::move(pending_);
    pending_.reset();
    if (writer_.joinable())
        writer_.join(); // the last writer has posted its result already
    writer_ = startThread("Review.saver", [this, snapshot, write = write_, written = written_, now = now_,
                                           post = post_, alive = std::weak_ptr<bool>(alive_)] {
        const bool ok = writeSnapshot(*snapshot, write, *written, now);
        post([this, ok, alive] {
            if (alive.expired() || !*alive.lock())
                return;
            if (onResult_)
                onResult_(ok);
            writeNext();
        });
    });
}

void ReviewSaver::flush() {
    if (!latest_)
        return;
    pending_.reset();
    const bool ok = writeSnapshot(*latest_, write_, *written_, now_);
    if (onResult_)
        onResult_(ok);
}

} // namespace kelvarin
