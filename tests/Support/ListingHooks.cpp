/*
 * Wraps directory readers so that a hook runs before and after each listing. A factory from
 * readers() makes an inner reader and puts it in a HookedReader, which forwards both kinds of read
 * between begin() and end(). The wrappers share one Counts, so numbering runs on across readers
 * and threads. The two stop helpers are hooks that compare this number with a threshold.
 */
#include "tests/Support/ListingHooks.h"

#include "FileSystemPrimitives/BulkDirectoryReader.h"

#include <mutex>

namespace kelvarin::test {

namespace {

// A template because ListingHooks::Counts is private: only the member function readers() can name
// it, and passes it in.
template <class Counts> class HookedReader final : public DirectoryReading {
public:
    HookedReader(std::unique_ptr<DirectoryReading> inner, std::shared_ptr<Counts> counts)
        : inner_(std::move(inner)), counts_(std::move(counts)) {}

    std::expected<void, DirectoryReadError> read(std::string_view path, const ShouldContinue& shouldContinue,
                                                 const OnEntry& onEntry) override {
        begin();
        // A failed read comes back as a value, so end() counts it too.
        auto result = inner_->read(path, shouldContinue, onEntry);
        end();
        return result;
    }

    std::expected<void, DirectoryReadError> readAt(int parent, std::string_view name, std::string_view path,
                                                   UniqueFd* opened, const ShouldContinue& shouldContinue,
                                                   const OnEntry& onEntry) override {
        begin();
        auto result = inner_->readAt(parent, name, path, opened, shouldContinue, onEntry);
        end();
        return result;
    }

private:
    void begin() {
        // fetch_add returns the old value, so the first listing gets 1 and no two threads share a
        // number.
        const std::int64_t listing = counts_->begun.fetch_add(1) + 1;
        if (counts_->before)
            counts_->before(listing);
    }
    void end() {
        // Numbered by order of ending: if listing 2 ends before listing 1, it gets 1 here.
        const std::int64_t listing = counts_->ended.fetch_add(1) + 1;
        if (counts_->after)
            counts_->after(listing);
    }

    std::unique_ptr<DirectoryReading> inner_;
    std::shared_ptr<Counts> counts_;
};

} // namespace

ListingHooks::ListingHooks(Hook before, Hook after) : counts_(std::make_shared<Counts>()) {
    counts_->before = std::move(before);
    counts_->after = std::move(after);
}

ListingHooks::ReaderFactory ListingHooks::readers(ReaderFactory inner) const {
    // The factory holds the counts itself and may outlive this object.
    return [counts = counts_, inner = std::move(inner)]() -> std::unique_ptr<DirectoryReading> {
        auto made =
            inner ? inner() : std::make_unique<BulkDirectoryReader>(BulkDirectoryReader::scanCapacity, false);
        return std::make_unique<HookedReader<Counts>>(std::move(made), counts);
    };
}

// Every listing past the point waits until the stop has run, so none of them can start reading
// before the run knows it was stopped.
ListingHooks ListingHooks::stopOnceListed(std::int64_t listings, std::function<void()> stop) {
    // A std::function must be copyable and a once_flag is not; behind a pointer, copies of the
    // hook share one flag.
    auto once = std::make_shared<std::once_flag>();
    return ListingHooks(
        [listings, once, stop = std::move(stop)](std::int64_t begun) {
            // With listings = 3, the fourth to begin calls stop.
            if (begun > listings)
                std::call_once(*once, stop);
        },
        {});
}

ListingHooks ListingHooks::stopAsListingEnds(std::int64_t listing, std::function<void()> stop) {
    auto once = std::make_shared<std::once_flag>();
    return ListingHooks({}, [listing, once, stop = std::move(stop)](std::int64_t ended) {
        if (ended >= listing)
            std::call_once(*once, stop);
    });
}

} // namespace kelvarin::test
