#include "Features/Review/ReviewSaver.h"

#include "Cleanup/ReviewItemCodec.h"

namespace kelvarin {

ReviewSaver::ReviewSaver(Write write, std::function<void(bool)> onResult, Post post, Clock now)
    : write_(std::move(write)), onResult_(std::move(onResult)), post_(std::move(post)), now_(std::move(now)) {}

ReviewSaver::~ReviewSaver() {
    *alive_ = false;
    if (writer_.joinable())
        writer_.join();
}

void ReviewSaver::save(std::vector<ReviewItem> items, std::map<Uuid, double> addedAt) {
    ++generation_;
    latest_ = std::make_shared<const Snapshot>(Snapshot{generation_, std::move(items), std::move(addedAt)});
    pending_ = latest_;
    if (!running_)
        writeNext();
}

bool ReviewSaver::writeSnapshot(const Snapshot& snapshot, const Write& write, Written& written, const Clock& now) {
    std::vector<SavedReviewItem> rows;
    rows.reserve(snapshot.items.size());
    for (const ReviewItem& item : snapshot.items) {
        const auto date = snapshot.addedAt.find(item.id);
        auto row = ReviewItemCodec::encode(item, date != snapshot.addedAt.end() ? date->second : now());
        if (!row)
            return false;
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
    writer_ = std::jthread([this, snapshot, write = write_, written = written_, now = now_, post = post_,
                            alive = std::weak_ptr<bool>(alive_)] {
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
