// Cleans N small fixture files through the real cleanup runner (re-check, history, Trash), puts
// them all back, cleans them again, loads the history as the Recovery screen does (settling, the
// availability check, every session and item) and deletes them from the Trash for good, printing
// one JSON line with seconds per phase and the counts.
//
// Usage: cleanup-bench DIR N
// DIR is made with a marker file, or must already hold that marker: the benchmark never runs
// on a folder it did not make. The Trash lives under $XDG_DATA_HOME, which is DIR/data unless set;
// each run writes a fresh history inside DIR and removes it at the end.
#include "Cleanup/AvailabilityChecker.h"
#include "Cleanup/CleanupRunner.h"
#include "Cleanup/FileIdentityReader.h"
#include "Cleanup/PendingResolver.h"
#include "Cleanup/RestoreRunner.h"
#include "Cleanup/TrashEmptier.h"
#include "Cleanup/TrashMover.h"
#include "Persistence/HistoryStore.h"
#include "bench/BenchFolder.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

using namespace kelvarin;
namespace fs = std::filesystem;

namespace {

// Carries one list of review items through five phases: clean, put back, clean again, load and
// delete. The report of each clean supplies the history row IDs that the next step works on, so
// the first feeds the put-back and the second feeds the deletion. One history store serves all the
// runners. The mover and eraser are wrapped in timers, and the mover's sum must be taken right
// after a phase, before later moves add to it.
double referenceNow() {
    using namespace std::chrono;
    // Fractional seconds less a fixed offset: a clock reading of 978307260 gives 60. The
    // revalidator, the runner and the later phases all take their time from here, so their times
    // share one scale.
    return duration<double>(system_clock::now().time_since_epoch()).count() - 978307200.0;
}

// Uses the steady clock, so setting the system time during a run cannot bend a measurement.
double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The real mover and eraser, adding up the wall time spent in their calls, so a phase splits into
// the file-system work itself and everything around it (checks, history).
struct TimedMover final : TrashMover {
    // Borrowed, not owned: the wrapped mover must outlive this one.
    TrashMover& inner;
    // Atomic, so calls from several threads lose no time. It sums the time of each call, so two
    // overlapping calls of 10 ms add 20 ms and the sum can exceed the phase's wall time.
    std::atomic<std::int64_t> nanoseconds{0};
    explicit TimedMover(TrashMover& mover) : inner(mover) {}
    // Needs a call that returns a value, which is handed back unchanged. A call that returns an
    // error is timed like one that succeeds.
    template <class Call> auto timed(Call&& call) {
        const auto start = std::chrono::steady_clock::now();
        auto result = call();
        nanoseconds +=
            std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start)
                .count();
        return result;
    }
    std::expected<std::optional<std::string>, FileManagerError>
    move(const std::string& path, const std::optional<FileIdentity>& expected,
         const std::optional<CheckedStamp>& stamp, const Reserve& reserve) override {
        return timed([&] { return inner.move(path, expected, stamp, reserve); });
    }
    std::optional<std::string> freePlace(const std::string& path,
                                         const std::set<std::string>& taken) override {
        // Passed on without timing, so a search for a free place counts as work around the moves.
        return inner.freePlace(path, taken);
    }
    std::expected<void, PutBackError> putBack(const std::string& from, const std::string& to,
                                              const std::optional<FileIdentity>& expected,
                                              const std::optional<CheckedStamp>& stamp) override {
        return timed([&] { return inner.putBack(from, to, expected, stamp); });
    }
    // Reads and clears in one step, so each phase starts from zero: 2,500,000,000 ns gives 2.5,
    // and a second call straight after gives 0.
    double takeSeconds() { return static_cast<double>(nanoseconds.exchange(0)) / 1e9; }
};

struct TimedEraser final : TrashEraser {
    TrashEraser& inner;
    // Never cleared, as there is just one deletion; main reads it once that has returned.
    std::atomic<std::int64_t> nanoseconds{0};
    explicit TimedEraser(TrashEraser& eraser) : inner(eraser) {}
    std::expected<void, FileManagerError> erase(const std::string& path,
                                                const FileIdentity& expected) override {
        const auto start = std::chrono::steady_clock::now();
        auto result = inner.erase(path, expected);
        nanoseconds +=
            std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start)
                .count();
        return result;
    }
    // Forwards the real eraser's answer, so wrapping it does not change what the caller is told;
    // the atomic sum suits either answer.
    bool takesConcurrentCalls() const override { return inner.takesConcurrentCalls(); }
};

} // namespace

int main(int argc, char** argv) {
    const auto folder = bench::claimFolder(argc, argv, "cleanup-bench");
    if (!folder)
        return 2;
    const fs::path dir = folder->dir;
    const long count = folder->count;
    std::error_code ec;
    // Set before any mover or TrashLocator is made, so none of them can read the environment too
    // early. A variable that exists, even with an empty value, is left alone.
    if (std::getenv("XDG_DATA_HOME") == nullptr)
        ::setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);

    const fs::path items = dir / ("items-" + std::to_string(::getpid()));
    fs::create_directories(items);
    // Each stream is a temporary that closes at the end of its statement, so the contents are
    // written out before the files are measured below.
    for (long i = 0; i < count; ++i)
        std::ofstream(items / ("file-" + std::to_string(i) + ".tmp")) << "fixture " << i << '\n';

    // A fresh history each run, so earlier runs' rows do not weigh on the load.
    const fs::path history = dir / ("history-" + std::to_string(::getpid()));
    auto opened = HistoryStore::open(history / "history.sqlite");
    if (!opened) {
        std::fprintf(stderr, "the history cannot be opened\n");
        return 1;
    }
    // Borrowed from `opened`, which must keep the store until every runner below is done with it.
    HistoryStore& store = **opened;

    auto start = std::chrono::steady_clock::now();
    std::vector<ReviewItem> review;
    review.reserve(static_cast<std::size_t>(count));
    const FileIdentityReader reader;
    for (long i = 0; i < count; ++i) {
        const std::string path = (items / ("file-" + std::to_string(i) + ".tmp")).string();
        const auto measured = reader.measure(path);
        // The result has two layers, and either one being empty ends the run: each item must carry
        // an identity read from its file.
        if (!measured || !*measured)
            return 1;
        ReviewItem item;
        item.id = Uuid::random();
        item.url = FileURL::fromPath(path);
        item.fileIdentity = (*measured)->identity;
        item.source = ModuleID::largeFiles;
        item.ruleID = "bench.fixture";
        item.risk = Risk::low;
        item.action = RuleAction::moveToTrash;
        item.isSelected = true;
        review.push_back(std::move(item));
    }
    // Covers measuring the files and building the list, but neither creating the fixtures nor the
    // sync that follows.
    const double prepareSeconds = secondsSince(start);
    ::sync(); // every run starts from a disk with nothing left to write

    SystemTrashMover systemMover;
    TimedMover mover(systemMover);
    Revalidator revalidator;
    // Answers yes without looking, so the run does not depend on which applications the machine
    // has.
    revalidator.isInstalled = [](const AbsentApp&) { return true; };
    revalidator.now = referenceNow;
    CleanupRunner runner{store, mover, revalidator, TrashLocator{}, nullptr, {}, "review", referenceNow};
    // Both cleans go through here with an empty list of running applications, so open programs do
    // not affect them. The parameter hides the folder path also called `items`.
    const auto clean = [&](const std::vector<ReviewItem>& items) {
        return runner.run(items, [] { return std::vector<RunningApplication>{}; }, {}, {});
    };
    start = std::chrono::steady_clock::now();
    const auto result = clean(review);
    const double cleanSeconds = secondsSince(start);
    const double cleanMoveSeconds = mover.takeSeconds();
    const auto* finished = result.as<CleanupRunResult::Finished>();
    if (finished == nullptr) {
        std::fprintf(stderr, "the run did not act\n");
        return 1;
    }
    const auto moved = finished->report.count(ItemStatus::trashed);
    // Every status other than trashed counts as failed: 1,000 results with 998 trashed give 2, and
    // the exit code is then 1.
    const auto failed = static_cast<std::int64_t>(finished->report.results.size()) - moved;

    RestoreRunner restore{store, mover, reader, TrashLocator{}};
    std::vector<RestoreRequest> requests;
    for (const auto& r : finished->report.results) {
        // Only items that reached the Trash and have a history row can be put back, since the
        // request names that row.
        if (r.status == ItemStatus::trashed && r.historyItemID)
            requests.push_back({*r.historyItemID, std::nullopt});
    }
    start = std::chrono::steady_clock::now();
    std::int64_t putBack = 0;
    for (const auto& back : restore.putBack(requests, referenceNow()))
        putBack += back.kind == RestoreResult::Kind::restored ? 1 : 0;
    const double putBackSeconds = secondsSince(start);
    const double putBackMoveSeconds = mover.takeSeconds();

    // The same items again, now with new identities only in their history rows.
    for (auto& item : review) {
        item.id = Uuid::random();
        const auto measured = reader.measure(item.url.path);
        if (!measured || !*measured)
            return 1;
        // The identity is read again after the round trip through the Trash. This also ends the
        // run if a file did not come back.
        item.fileIdentity = (*measured)->identity;
    }
    // Not timed: it only refills the Trash and the history for the load and the deletion.
    const auto again = clean(review);
    const auto* cleanedAgain = again.as<CleanupRunResult::Finished>();
    if (cleanedAgain == nullptr)
        return 1;

    start = std::chrono::steady_clock::now();
    std::int64_t listed = 0;
    // Settling comes first, and the availability check is skipped if it fails. Both count towards
    // the load time.
    if (!PendingResolver{store, reader, TrashLocator{}}.resolve(referenceNow()) ||
        !AvailabilityChecker{store, reader, TrashLocator{}}.check(referenceNow()))
        return 1;
    const auto sessions = store.sessions();
    if (!sessions)
        return 1;
    for (const auto& session : *sessions) {
        const auto items = store.items(session.id);
        if (!items)
            return 1;
        listed += static_cast<std::int64_t>(items->size());
    }
    const double loadSeconds = secondsSince(start);

    // Taken from the second clean alone, because the first one's items have been put back since.
    std::vector<Uuid> ids;
    for (const auto& r : cleanedAgain->report.results) {
        if (r.status == ItemStatus::trashed && r.historyItemID)
            ids.push_back(*r.historyItemID);
    }
    SystemTrashEraser systemEraser;
    TimedEraser eraser(systemEraser);
    TrashEmptier emptier{store, eraser, reader, TrashLocator{}};
    start = std::chrono::steady_clock::now();
    const auto deletion = emptier.deleteForGood(ids, referenceNow());
    const double deleteSeconds = secondsSince(start);
    const auto deleted = static_cast<std::int64_t>(deletion.deleted.size());

    std::printf("{\"items\":%ld,\"prepareSeconds\":%.3f,\"cleanSeconds\":%.3f,\"putBackSeconds\":%.3f,"
                "\"recoveryLoadSeconds\":%.3f,\"deleteSeconds\":%.3f,\"cleanMoveSeconds\":%.3f,"
                "\"putBackMoveSeconds\":%.3f,\"eraseSeconds\":%.3f,\"moved\":%lld,\"failed\":%lld,"
                "\"putBack\":%lld,\"listed\":%lld,\"deleted\":%lld}\n",
                count, prepareSeconds, cleanSeconds, putBackSeconds, loadSeconds, deleteSeconds,
                cleanMoveSeconds, putBackMoveSeconds, static_cast<double>(eraser.nanoseconds.load()) / 1e9,
                static_cast<long long>(moved), static_cast<long long>(failed),
                static_cast<long long>(putBack), static_cast<long long>(listed),
                static_cast<long long>(deleted));
    // The error code overload does not throw, so a failed removal leaves the exit code to the
    // checks below.
    fs::remove_all(items, ec);
    // Lets go of the store before the folder that holds its database is removed.
    opened->reset();
    fs::remove_all(history, ec);
    // Succeeds only if nothing failed, every moved item came back and every listed ID was deleted:
    // 1,000 moved and 999 put back exits with 1.
    return failed == 0 && putBack == moved && deleted == static_cast<std::int64_t>(ids.size()) ? 0 : 1;
}
