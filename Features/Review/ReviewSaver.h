#pragma once

#include "Cleanup/ReviewItem.h"
#include "Persistence/SavedReviewItem.h"

#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

namespace kelvarin {

// Reads and writes the saved Review rows; each callable from any thread. `write` replaces the whole
// list; `update` (optional) deletes the rows of the removed ids and writes the given rows in place,
// all or nothing, so a long list that changed in one item writes one row.
struct ReviewKeeper {
    using Update = std::function<std::expected<void, std::string>(std::span<const Uuid> removed,
                                                                  std::span<const PlacedReviewItem> written)>;
    std::function<std::expected<std::vector<SavedReviewItem>, std::string>()> load;
    std::function<std::expected<void, std::string>(const std::vector<SavedReviewItem>&)> write;
    Update update;
};

// Writes the Review list after each change in the background, one writer at a time. While a write
// runs, further changes only replace the snapshot waiting, so the newest list always ends up
// written and an older list is never written after a newer one. Items are encoded again only when
// they changed, and with `update` only the rows that changed are written (the first write, and any
// after a failed one, writes the whole list). Main thread only.
class ReviewSaver final {
public:
    using Write = std::function<std::expected<void, std::string>(const std::vector<SavedReviewItem>&)>;
    // Runs a function on the main thread later; the saver's background writes report back through it.
    using Post = std::function<void(std::function<void()>)>;
    using Clock = std::function<double()>;

    ReviewSaver(Write write, std::function<void(bool)> onResult, Post post, Clock now,
                ReviewKeeper::Update update = {});
    ~ReviewSaver(); // waits for a write under way
    ReviewSaver(const ReviewSaver&) = delete;
    ReviewSaver& operator=(const ReviewSaver&) = delete;

    // Takes a snapshot of the list and the dates its items were first added. Items equal to those of
    // the last snapshot are shared with it, so a change of a long list copies only what changed.
    // `changed`, when given, holds every item changed, added or removed since the last snapshot: an
    // item outside it is shared with its date without being compared, wherever it now stands.
    void save(const std::vector<ReviewItem>& items, const std::map<Uuid, double>& addedAt,
              const std::unordered_set<Uuid>* changed = nullptr);
    // Writes the newest snapshot at once on this thread, after any background write under way.
    void flush();

    bool isWriting() const { return running_; }
    std::int64_t generation() const { return generation_; }

private:
    struct Snapshot {
        std::int64_t generation = 0;
        std::vector<std::shared_ptr<const ReviewItem>> items;
        std::vector<std::optional<double>> addedAt; // per item; none: not stamped
    };
    // What the last write that succeeded left on disk, item by item; unknown before the first.
    struct Written {
        std::mutex lock; // held across the write
        std::int64_t last = 0;
        bool known = false;
        std::vector<std::shared_ptr<const ReviewItem>> items;
        std::vector<std::optional<double>> addedAt;
        std::vector<std::shared_ptr<const SavedReviewItem>> rows; // null: could not be encoded
        std::vector<std::int64_t> positions;
    };
    struct Writers {
        Write write;
        ReviewKeeper::Update update;
        Clock now;
    };
    static bool writeSnapshot(const Snapshot& snapshot, const Writers& writers, Written& written);
    std::vector<std::shared_ptr<const ReviewItem>> shareItems(const std::vector<ReviewItem>& items) const;
    // A change of items where they lie, while no write holds the last snapshot: that snapshot takes
    // the changed items in place instead of a new one copying every other. False, having changed
    // nothing, otherwise.
    bool changeInPlace(const std::vector<ReviewItem>& items, const std::map<Uuid, double>& addedAt,
                       const std::unordered_set<Uuid>& changed);
    void writeNext();

    std::shared_ptr<const Writers> writers_;
    std::function<void(bool)> onResult_;
    Post post_;
    std::shared_ptr<Written> written_ = std::make_shared<Written>();
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::int64_t generation_ = 0;
    // Changed in place only while nothing else holds it (see `changeInPlace`).
    std::shared_ptr<Snapshot> latest_;
    std::shared_ptr<const Snapshot> pending_;
    bool running_ = false;
    std::jthread writer_;
};

} // namespace kelvarin
