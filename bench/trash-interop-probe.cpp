// Acts on a private Trash as the program does, one step per call, so bench/trash-interop can put
// other Trash clients between the steps. Every step works on the history HISTORY and only on the
// Trash folders below ROOT (the probe's private home and volumes), never on the user's own:
//   trash-interop-probe clean HISTORY PATH...  moves the paths to the Trash through the cleanup run
//   trash-interop-probe read HISTORY ROOT      settles the history as a load does and reads the
//                                              Trash folders; prints them and the history as JSON
//   trash-interop-probe delete HISTORY ROOT    deletes for good every item of ours the read lists
//   trash-interop-probe putback HISTORY        puts every item of ours in the Trash back
#include "Cleanup/AvailabilityChecker.h"
#include "Cleanup/FileIdentityReader.h"
#include "Cleanup/ItemDate.h"
#include "Cleanup/PendingResolver.h"
#include "Cleanup/RestoreRunner.h"
#include "Cleanup/TrashEmptier.h"
#include "Cleanup/TrashListedEraser.h"
#include "Cleanup/TrashMover.h"
#include "Cleanup/TrashReader.h"
#include "Persistence/HistoryStore.h"
#include "bench/BenchCleanRun.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <map>
#include <string>
#include <vector>

using namespace kelvarin;
namespace fs = std::filesystem;

namespace {

double referenceNow() {
    return ItemDate::fromTimePoint(std::chrono::system_clock::now());
}

int fail(const std::string& why) {
    std::cerr << "trash-interop-probe: " << why << '\n';
    return 1;
}

bool isBelow(const std::string& path, const std::string& root) {
    return path.size() > root.size() && path.starts_with(root) && path[root.size()] == '/';
}

// The reader over the mounted Trash folders that lie below ROOT only.
TrashReader readerBelow(const std::string& root) {
    TrashReader reader;
    reader.volumes = [root] {
        std::vector<TrashFolder> folders;
        for (TrashFolder& folder : TrashReader::mountedVolumes()) {
            if (isBelow(folder.path, root))
                folders.push_back(std::move(folder));
        }
        return folders;
    };
    return reader;
}

// The history settled as the Trash page's load settles it, then the Trash folders read against it.
std::optional<TrashSnapshot> load(HistoryStore& store, const std::string& root) {
    const TrashLocator locator;
    const FileIdentityReader identities;
    if (!PendingResolver{store, identities, locator}.resolve(referenceNow()) ||
        !AvailabilityChecker{store, identities, locator}.check(referenceNow()))
        return std::nullopt;
    const auto items = store.itemsInTrash();
    if (!items)
        return std::nullopt;
    return readerBelow(root).read(*items);
}

int clean(HistoryStore& store, const std::vector<std::string>& paths) {
    const FileIdentityReader reader;
    std::vector<ReviewItem> review;
    for (const std::string& given : paths) {
        const std::string path = fs::absolute(given).lexically_normal().string();
        auto item = bench::trashItemFor(path, reader);
        if (!item)
            return fail("cannot measure " + path);
        review.push_back(std::move(*item));
    }
    const auto result = bench::cleanIntoTrash(store, review, referenceNow);
    const auto* finished = result.as<CleanupRunResult::Finished>();
    if (finished == nullptr)
        return fail("the cleanup run did not act");
    const auto moved = finished->report.count(ItemStatus::trashed);
    std::cout << nlohmann::json{{"moved", moved}, {"asked", paths.size()}}.dump() << std::endl;
    return moved == static_cast<std::int64_t>(paths.size()) ? 0 : 1;
}

int read(HistoryStore& store, const std::string& root) {
    const auto snapshot = load(store, root);
    if (!snapshot)
        return fail("the history could not be settled or read");
    nlohmann::json volumes = nlohmann::json::array();
    for (const TrashVolume& volume : snapshot->volumes) {
        nlohmann::json entries = nlohmann::json::array();
        for (const TrashEntry& entry : volume.entries) {
            nlohmann::json row{
                {"name", entry.name}, {"bytes", entry.bytes}, {"ours", entry.owner.has_value()}};
            if (entry.owner)
                row["originalPath"] = entry.owner->originalPath;
            entries.push_back(std::move(row));
        }
        volumes.push_back({{"trashPath", volume.trashPath},
                           {"access", volume.access == TrashVolume::Access::readable ? "readable" : "denied"},
                           {"entries", std::move(entries)}});
    }
    auto sessions = store.sessions();
    if (!sessions)
        return fail("the history sessions could not be read");
    // Oldest first, so a path's last row is its latest.
    std::ranges::stable_sort(*sessions, std::ranges::less{}, &HistorySession::startedAt);
    nlohmann::json history = nlohmann::json::array();
    for (const HistorySession& session : *sessions) {
        const auto items = store.items(session.id);
        if (!items)
            return fail("the history items could not be read");
        for (const HistoryItem& item : *items)
            history.push_back(
                {{"originalPath", item.originalPath}, {"status", std::string(name(item.status))}});
    }
    std::cout << nlohmann::json{{"volumes", std::move(volumes)}, {"items", std::move(history)}}.dump()
              << std::endl;
    return 0;
}

int deleteOurs(HistoryStore& store, const std::string& root) {
    const auto snapshot = load(store, root);
    if (!snapshot)
        return fail("the history could not be settled or read");
    // As the page deletes: only what it listed as ours, with the identity it was listed with.
    std::vector<Uuid> ids;
    std::map<std::string, FileIdentity> listed;
    for (const TrashVolume& volume : snapshot->volumes) {
        for (const TrashEntry& entry : volume.entries) {
            if (entry.owner && entry.owner->status == ItemStatus::trashed) {
                ids.push_back(entry.owner->id);
                listed.emplace(entry.path, entry.owner->identity);
            }
        }
    }
    const TrashLocator locator;
    const FileIdentityReader reader;
    TrashListedEraser eraser(listed, reader, locator.environment);
    const TrashDeletionReport report =
        TrashEmptier{store, eraser, reader, locator}.deleteForGood(ids, referenceNow());
    std::cout << nlohmann::json{{"deleted", report.deleted.size()}, {"kept", report.kept.size()}}.dump()
              << std::endl;
    return report.kept.empty() ? 0 : 1;
}

int putBack(HistoryStore& store) {
    const auto items = store.itemsInTrash();
    if (!items)
        return fail("the history items could not be read");
    std::vector<RestoreRequest> requests;
    for (const HistoryItem& item : *items) {
        if (item.status == ItemStatus::trashed)
            requests.push_back({item.id, std::nullopt});
    }
    SystemTrashMover mover;
    const FileIdentityReader reader;
    RestoreRunner restore{store, mover, reader, TrashLocator{}};
    nlohmann::json restored = nlohmann::json::array();
    int failed = 0;
    for (const RestoreResult& result : restore.putBack(requests, referenceNow())) {
        if (result.kind == RestoreResult::Kind::restored)
            restored.push_back(result.text);
        else
            ++failed;
    }
    std::cout << nlohmann::json{{"restored", std::move(restored)}, {"failed", failed}}.dump() << std::endl;
    return failed == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    const bool known =
        args.size() >= 2 && ((args[0] == "clean" && args.size() >= 3) ||
                             ((args[0] == "read" || args[0] == "delete") && args.size() == 3) ||
                             (args[0] == "putback" && args.size() == 2));
    if (!known) {
        std::cerr
            << "usage: trash-interop-probe clean HISTORY PATH... | read HISTORY ROOT | delete HISTORY ROOT"
               " | putback HISTORY\n";
        return 2;
    }
    auto opened = HistoryStore::open(fs::absolute(args[1]));
    if (!opened)
        return fail("the history cannot be opened");
    HistoryStore& store = **opened;
    if (args[0] == "clean")
        return clean(store, {args.begin() + 2, args.end()});
    if (args[0] == "putback")
        return putBack(store);
    const std::string root = fs::absolute(args[2]).lexically_normal().string();
    return args[0] == "read" ? read(store, root) : deleteOurs(store, root);
}
