// Cleans N small fixture files through the real cleanup runner (re-check, history, Trash) and
// puts them all back, printing one JSON line with seconds per phase and the counts.
//
// Usage: cleanup-bench DIR N
// DIR is made with a marker file, or must already hold that marker: the benchmark never runs
// on a folder it did not make. The Trash and the history live under $XDG_DATA_HOME, which is
// DIR/data unless set.
#include "Cleanup/CleanupRunner.h"
#include "Cleanup/FileIdentityReader.h"
#include "Cleanup/RestoreRunner.h"
#include "Cleanup/TrashMover.h"
#include "Persistence/HistoryStore.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

using namespace kelvarin;
namespace fs = std::filesystem;

namespace {

constexpr const char* markerName = ".kelvarin-cleanup-bench";

double referenceNow() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count() - 978307200.0;
}

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: cleanup-bench DIR N\n");
        return 2;
    }
    const fs::path dir = fs::absolute(argv[1]);
    const long count = std::strtol(argv[2], nullptr, 10);
    if (count <= 0) {
        std::fprintf(stderr, "N must be a positive number\n");
        return 2;
    }
    std::error_code ec;
    if (!fs::exists(dir, ec)) {
        fs::create_directories(dir);
        std::ofstream(dir / markerName) << "made by cleanup-bench\n";
    } else if (!fs::is_regular_file(dir / markerName, ec)) {
        std::fprintf(stderr, "%s was not made by cleanup-bench (no %s): refusing\n", dir.c_str(), markerName);
        return 1;
    }
    if (std::getenv("XDG_DATA_HOME") == nullptr)
        ::setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
    const fs::path dataHome = std::getenv("XDG_DATA_HOME");

    const fs::path items = dir / ("items-" + std::to_string(::getpid()));
    fs::create_directories(items);
    for (long i = 0; i < count; ++i)
        std::ofstream(items / ("file-" + std::to_string(i) + ".tmp")) << "fixture " << i << '\n';

    auto opened = HistoryStore::open(dataHome / "Bralvik" / "history.sqlite");
    if (!opened) {
        std::fprintf(stderr, "the history cannot be opened\n");
        return 1;
    }
    HistoryStore& store = **opened;

    auto start = std::chrono::steady_clock::now();
    std::vector<ReviewItem> review;
    review.reserve(static_cast<std::size_t>(count));
    const FileIdentityReader reader;
    for (long i = 0; i < count; ++i) {
        const std::string path = (items / ("file-" + std::to_string(i) + ".tmp")).string();
        const auto measured = reader.measure(path);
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
    const double prepareSeconds = secondsSince(start);

    SystemTrashMover mover;
    Revalidator revalidator;
    revalidator.isInstalled = [](const AbsentApp&) { return true; };
    revalidator.now = referenceNow;
    CleanupRunner runner{store, mover, revalidator, TrashLocator{}, nullptr, {}, "review", referenceNow};
    start = std::chrono::steady_clock::now();
    const auto result = runner.run(review, [] { return std::vector<RunningApplication>{}; }, {}, {});
    const double cleanSeconds = secondsSince(start);
    const auto* finished = result.as<CleanupRunResult::Finished>();
    if (finished == nullptr) {
        std::fprintf(stderr, "the run did not act\n");
        return 1;
    }
    const auto moved = finished->report.count(ItemStatus::trashed);
    const auto failed = static_cast<std::int64_t>(finished->report.results.size()) - moved;

    RestoreRunner restore{store, mover, reader, TrashLocator{}};
    start = std::chrono::steady_clock::now();
    std::int64_t putBack = 0;
    for (const auto& r : finished->report.results) {
        if (r.status == ItemStatus::trashed && r.historyItemID &&
            restore.putBack(*r.historyItemID, std::nullopt, referenceNow()).kind ==
                RestoreResult::Kind::restored)
            ++putBack;
    }
    const double putBackSeconds = secondsSince(start);

    std::printf("{\"items\":%ld,\"prepareSeconds\":%.3f,\"cleanSeconds\":%.3f,\"putBackSeconds\":%.3f,"
                "\"moved\":%lld,\"failed\":%lld,\"putBack\":%lld}\n",
                count, prepareSeconds, cleanSeconds, putBackSeconds, static_cast<long long>(moved),
                static_cast<long long>(failed), static_cast<long long>(putBack));
    fs::remove_all(items, ec);
    return failed == 0 && putBack == moved ? 0 : 1;
}
