// history-bench FILE: opens (creating and migrating) the history database at FILE, records 10,000
// items in one session the way a cleanup run does (each recorded before acting, then its outcome),
// finishes the session, prunes with a cutoff that keeps it, and prints one JSON line of seconds per
// step. FILE stays behind as an ordinary SQLite database.
#include "Persistence/HistoryStore.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int itemCount = 10000;
constexpr double referenceDateOffset = 978307200.0; // 2001-01-01 in Unix seconds

double seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

double now() {
    timespec t{};
    ::clock_gettime(CLOCK_REALTIME, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9 - referenceDateOffset;
}

int fail(const char* step, const std::string& message) {
    std::fprintf(stderr, "history-bench: %s failed: %s\n", step, message.c_str());
    return 1;
}

std::string describe(const kelvarin::HistoryStoreError& error) {
    if (const auto* database = error.database())
        return database->message;
    return "history error " + std::to_string(static_cast<int>(error.history()->kind));
}

} // namespace

int main(int argc, char** argv) {
    using namespace kelvarin;
    if (argc != 2) {
        std::fprintf(stderr, "usage: history-bench FILE\n");
        return 2;
    }

    auto start = Clock::now();
    auto opened = HistoryStore::open(argv[1]);
    if (!opened)
        return fail("open", opened.error().database.message + " (kind " +
                                std::to_string(static_cast<int>(opened.error().kind)) + ")");
    auto& store = **opened;
    const double openSeconds = seconds(start);

    start = Clock::now();
    const double began = now();
    auto session = store.beginSession("review", began);
    if (!session)
        return fail("beginSession", describe(session.error()));
    for (int i = 0; i < itemCount; ++i) {
        NewHistoryItem item;
        item.id = Uuid::random();
        item.originalPath = "/home/user/Library/Caches/bench/item-" + std::to_string(i);
        item.identity = FileIdentity{"6F9619FF-8B86-D011-B42D-00C04FC964FF",
                                     1'000'000u + static_cast<unsigned>(i), 4096 + i, began - 86400.0};
        item.allocatedSize = 8192;
        item.ruleID = "caches.bench";
        item.sourceModule = "QZ-06";
        item.action = "moveToTrash";
        const double date = now();
        auto added = store.addItem(item, session->id, date);
        if (!added)
            return fail("addItem", describe(added.error()));
        auto outcome = store.recordOutcome(
            ItemOutcome::trashed("/home/user/.local/share/Trash/files/item-" + std::to_string(i)), item.id,
            now());
        if (!outcome)
            return fail("recordOutcome", describe(outcome.error()));
    }
    const double recordSeconds = seconds(start);

    start = Clock::now();
    auto finished = store.finishSession(session->id, now(), false);
    if (!finished)
        return fail("finishSession", describe(finished.error()));
    const double finishSeconds = seconds(start);

    // The session started exactly at the cutoff, so pruning keeps it (and its trashed items keep it too).
    start = Clock::now();
    auto pruned = store.pruneSessions(began);
    if (!pruned)
        return fail("pruneSessions", describe(pruned.error()));
    const double pruneSeconds = seconds(start);

    std::printf("{\"items\":%d,\"open\":%.6f,\"record\":%.6f,\"finish\":%.6f,\"prune\":%.6f,"
                "\"trashed\":%lld,\"pruned\":%lld}\n",
                itemCount, openSeconds, recordSeconds, finishSeconds, pruneSeconds,
                static_cast<long long>(finished->counts.trashed), static_cast<long long>(*pruned));
    return 0;
}
