#pragma once

// Fixture files cleaned through the real cleanup run, as the Review tray's items would be.
#include "Cleanup/CleanupRunner.h"
#include "Cleanup/FileIdentityReader.h"
#include "Cleanup/TrashMover.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kelvarin::bench {

// A selected, low-risk item without a rule that moves `path` to the Trash, with the identity it has
// now; none when it cannot be measured.
inline std::optional<ReviewItem> trashItemFor(const std::string& path, const FileIdentityReader& reader) {
    const auto measured = reader.measure(path);
    if (!measured || !*measured)
        return std::nullopt;
    ReviewItem item;
    item.id = Uuid::random();
    item.url = FileURL::fromPath(path);
    item.fileIdentity = (*measured)->identity;
    item.source = ModuleID::largeFiles;
    item.risk = Risk::low;
    item.action = RuleAction::moveToTrash;
    item.isSelected = true;
    return item;
}

// Cleans the items into the system's Trash in one session, with no application running.
inline CleanupRunResult cleanIntoTrash(HistoryStore& store, const std::vector<ReviewItem>& items,
                                       const std::function<double()>& now) {
    SystemTrashMover mover;
    Revalidator revalidator;
    revalidator.isInstalled = [](const AbsentApp&) { return true; };
    revalidator.now = now;
    CleanupRunner runner{store, mover, revalidator, TrashLocator{}, nullptr, {}, "review", now};
    return runner.run(items, [] { return std::vector<RunningApplication>{}; }, {}, {});
}

} // namespace kelvarin::bench
