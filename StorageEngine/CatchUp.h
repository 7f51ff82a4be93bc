#pragma once

#include "StorageEngine/FolderChanges.h"
#include "StorageEngine/WatchRescanReason.h"

#include <string>
#include <variant>

namespace kelvarin {

// What a catch-up delivers: the folders that changed, or the reason only a full rescan is safe.
struct CatchUp {
    std::variant<FolderChanges, WatchRescanReason> value;

    static CatchUp changes(FolderChanges changes) { return CatchUp{std::move(changes)}; }
    static CatchUp needsFullRescan(WatchRescanReason reason) { return CatchUp{reason}; }

    bool hasChanges() const { return std::holds_alternative<FolderChanges>(value); }
    const FolderChanges* folderChanges() const { return std::get_if<FolderChanges>(&value); }
    FolderChanges* folderChanges() { return std::get_if<FolderChanges>(&value); }
    const WatchRescanReason* rescanReason() const { return std::get_if<WatchRescanReason>(&value); }

    // "changes(N folders)" or "needsFullRescan(reason)".
    std::string text() const {
        if (const auto* c = folderChanges())
            return "changes(" + std::to_string(c->folders.size()) + " folders)";
        return "needsFullRescan(" + rescanReason()->text() + ")";
    }

    friend bool operator==(const CatchUp&, const CatchUp&) = default;
};

} // namespace kelvarin
