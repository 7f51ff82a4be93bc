#pragma once

#include "FileSystemPrimitives/DirectoryReading.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

namespace kelvarin::test {

// Wraps the readers a Scanner or an IncrementalScanner is given, so a test can act between
// folder listings: `before` runs as a listing begins and `after` as it ends, each with the
// listing's number counted from 1 across every reader made here, on the listing's thread. Tests
// stop a run from there the way a user's stop arrives, instead of knobs in the engine.
class ListingHooks final {
public:
    using ReaderFactory = std::function<std::unique_ptr<DirectoryReading>()>;
    using Hook = std::function<void(std::int64_t listing)>;

    ListingHooks(Hook before, Hook after);

    // Readers made by `inner` (the bulk reader when none), each wrapped.
    ReaderFactory readers(ReaderFactory inner = {}) const;

    // Hooks that call `stop` once: when `listings` listings are done, as the next one begins (a
    // scan keeps those listings whole); or as listing `listing` ends (its update round is cut short).
    static ListingHooks stopOnceListed(std::int64_t listings, std::function<void()> stop);
    static ListingHooks stopAsListingEnds(std::int64_t listing, std::function<void()> stop);

private:
    struct Counts {
        Hook before;
        Hook after;
        std::atomic<std::int64_t> begun{0};
        std::atomic<std::int64_t> ended{0};
    };
    std::shared_ptr<Counts> counts_;
};

} // namespace kelvarin::test
