#include "Features/Review/ReviewSaver.h"

#include "Cleanup/ReviewItemCodec.h"
#include "FileSystemPrimitives/Log.h"
#include "FileSystemPrimitives/ThreadStart.h"

#include <algorithm>
#include <atomic>
#include <unordered_map>

namespace kelvarin {

ReviewSaver::ReviewSaver(Write write, std::function<void(bool)> onResult, Post post, Clock now,
                         ReviewKeeper::Update update)
    : writers_(std::make_shared<const Writers>(Writers{std::move(write), std::move(update), std::move(now)})),
      onResult_(std::move(onResult)), post_(std::move(post)) {}

ReviewSaver::~ReviewSaver() {
    *alive_ = false;
    if (writer_.joinable())
        writer_.join();
}

void ReviewSaver::save(const std::vector<ReviewItem>& items, const std::map<Uuid, double>& addedAt,
                       const std::unordered_set<Uuid>* changed) {
    ++generation_;
    if (changed && changeInPlace(items, addedAt, *changed)) {
        pending_ = latest_;
        if (!running_)
            writeNext();
        return;
    }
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
        // The last snapshot's places by id; made only when an item is not at its old place.
        std::unordered_map<Uuid, std::size_t> places;
        const auto placeOf = [&](std::size_t i) -> std::optional<std::size_t> {
            if (i < before.size() && before[i]->id == items[i].id)
                return i;
            if (places.empty())
                for (std::size_t j = 0; j < before.size(); ++j)
                    places.emplace(before[j]->id, j);
            const auto found = places.find(items[i].id);
            return found != places.end() ? std::optional(found->second) : std::nullopt;
        };
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (!changed->contains(items[i].id)) {
                if (const auto place = placeOf(i)) {
                    snapshot->items.push_back(before[*place]);
                    snapshot->addedAt.push_back(latest_->addedAt[*place]);
                    continue;
                }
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

bool ReviewSaver::changeInPlace(const std::vector<ReviewItem>& items, const std::map<Uuid, double>& addedAt,
                                const std::unordered_set<Uuid>& changed) {
    // Only a snapshot no write holds any more, with every item where it was.
    if (!latest_ || running_ || latest_.use_count() != 1 || latest_->items.size() != items.size())
        return false;
    // The last write's reads of it are done before it changes.
    std::atomic_thread_fence(std::memory_order_acquire);
    Snapshot& snapshot = *latest_;
    std::vector<std::size_t> places;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (snapshot.items[i]->id != items[i].id)
            return false;
        if (changed.contains(items[i].id))
            places.push_back(i);
    }
    for (const std::size_t i : places) {
        snapshot.items[i] = std::make_shared<const ReviewItem>(items[i]);
        const auto date = addedAt.find(items[i].id);
        snapshot.addedAt[i] = date != addedAt.end() ? std::optional<double>(date->second) : std::nullopt;
    }
    snapshot.generation = generation_;
    return true;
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

namespace {

// The rows of a list, each with its position, and what changed since the rows on disk.
struct RowChanges {
    std::vector<Uuid> removed;
    std::vector<PlacedReviewItem> written;
    std::vector<std::int64_t> positions; // per row of the list; -1 where it has none
};

} // namespace

bool ReviewSaver::writeSnapshot(const Snapshot& snapshot, const Writers& writers, Written& written) {
    std::lock_guard guard(written.lock);
    if (written.last >= snapshot.generation)
        return true; // a newer list is already written
    const std::size_t count = snapshot.items.size();
    // An item written before, unchanged and with the same date, keeps its encoded row.
    std::unordered_map<const ReviewItem*, std::size_t> writtenIndex;
    const auto earlierIndex = [&](std::size_t i) -> std::optional<std::size_t> {
        const ReviewItem* item = snapshot.items[i].get();
        if (i < written.items.size() && written.items[i].get() == item)
            return i;
        if (writtenIndex.empty())
            for (std::size_t j = 0; j < written.items.size(); ++j)
                writtenIndex.emplace(written.items[j].get(), j);
        const auto found = writtenIndex.find(item);
        return found != writtenIndex.end() ? std::optional(found->second) : std::nullopt;
    };
    std::vector<std::shared_ptr<const SavedReviewItem>> rows(count);
    std::vector<bool> unchanged(count, false);
    std::vector<std::optional<std::size_t>> earlier(count);
    for (std::size_t i = 0; i < count; ++i) {
        const auto& date = snapshot.addedAt[i];
        earlier[i] = earlierIndex(i);
        if (earlier[i] && written.rows[*earlier[i]] && (!date || written.addedAt[*earlier[i]] == date)) {
            rows[i] = written.rows[*earlier[i]];
            unchanged[i] = true;
            continue;
        }
        auto row = ReviewItemCodec::encode(*snapshot.items[i], date ? *date : writers.now());
        // One item that cannot be written costs only itself, never the rest of the list.
        if (!row) {
            logError("review", "A Review item was left out of the saved list: " + row.error().message);
            continue;
        }
        rows[i] = std::make_shared<const SavedReviewItem>(std::move(*row));
    }

    // Positions rise along the list: a row keeps its old one while that still rises, so a change in
    // place writes that row alone and a removal writes nothing but the deletion.
    RowChanges changes;
    changes.positions.assign(count, -1);
    bool incremental = writers.update && written.known;
    if (incremental) {
        std::unordered_map<Uuid, std::int64_t> oldPositions;
        for (std::size_t j = 0; j < written.rows.size(); ++j)
            if (written.rows[j])
                oldPositions.emplace(written.rows[j]->id, written.positions[j]);
        std::unordered_set<Uuid> present;
        std::int64_t previous = -1;
        for (std::size_t i = 0; i < count && incremental; ++i) {
            if (!rows[i])
                continue;
            if (!present.insert(rows[i]->id).second)
                incremental = false; // two rows with one id: the whole write reports it
            std::optional<std::int64_t> old;
            if (unchanged[i])
                old = written.positions[*earlier[i]];
            else if (const auto found = oldPositions.find(rows[i]->id); found != oldPositions.end())
                old = found->second;
            const std::int64_t position = old && *old > previous ? *old : previous + 1;
            if (!unchanged[i] || position != *old)
                changes.written.push_back(PlacedReviewItem{position, std::cref(*rows[i])});
            changes.positions[i] = position;
            previous = position;
        }
        for (const auto& [id, position] : oldPositions)
            if (!present.contains(id))
                changes.removed.push_back(id);
    }

    bool ok = false;
    if (incremental) {
        ok = writers.update(changes.removed, changes.written).has_value();
    } else {
        std::vector<SavedReviewItem> whole;
        whole.reserve(count);
        for (std::size_t i = 0; i < count; ++i)
            if (rows[i]) {
                changes.positions[i] = static_cast<std::int64_t>(whole.size());
                whole.push_back(*rows[i]);
            }
        ok = writers.write(whole).has_value();
    }
    // After a failure the disk is not known row by row: the next write writes the whole list.
    written.known = ok;
    if (!ok)
        return false;
    written.last = snapshot.generation;
    written.items = snapshot.items;
    written.addedAt = snapshot.addedAt;
    written.rows = std::move(rows);
    written.positions = std::move(changes.positions);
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
    writer_ = startThread("Review.saver", [this, snapshot, writers = writers_, written = written_,
                                           post = post_, alive = std::weak_ptr<bool>(alive_)]() mutable {
        const bool ok = writeSnapshot(*snapshot, *writers, *written);
        // Let go before reporting: the next change may then take the snapshot over in place.
        snapshot.reset();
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
    // A write under way ends first: the newest list is then written after it, and no writer is
    // left behind at exit.
    if (writer_.joinable())
        writer_.join();
    if (!latest_)
        return;
    pending_.reset();
    const bool ok = writeSnapshot(*latest_, *writers_, *written_);
    if (onResult_)
        onResult_(ok);
}

} // namespace kelvarin
