#pragma once

#include "StorageEngine/FullRescanReason.h"
#include "StorageEngine/NodeID.h"
#include "StorageEngine/ScanResult.h"
#include "StorageEngine/ScanTree.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

namespace kelvarin {

// Folders that changed since a scan, each with how much of it may have changed. Paths are
// compared under canonical equivalence, so two spellings of one name are one entry.
class ChangeSet {
public:
    enum class Depth {
        shallow, // only the folder's own entries changed
        deep,    // anything below it may have changed
    };

    // The work an update must do against the old tree.
    struct Planned {
        // Folders to list again, with their depth.
        std::map<NodeID, Depth> pending;
        // A pending folder's nearest pending ancestor, when that one is shallow and none is deep.
        std::map<NodeID, NodeID> shallowAncestors;
        // Change paths outside the scanned root.
        std::int64_t pathsIgnored = 0;

        friend bool operator==(const Planned&, const Planned&) = default;
    };
    using Plan = std::variant<Planned, FullRescanReason>;

    ChangeSet() = default;

    // A path already deep stays deep; otherwise the new depth replaces the old.
    void insert(std::string_view path, Depth depth);
    bool isEmpty() const { return entries_.empty(); }
    std::size_t size() const { return entries_.size(); }
    const std::map<std::string, Depth>& entries() const { return entries_; }

    // Resolves every path against the base tree. `limit` is the update's maximumChangedFolders.
    Plan plan(const ScanResult& base, std::int64_t limit) const;

    // Equal when both name the same folders, under canonical equivalence, with the same depths.
    friend bool operator==(const ChangeSet& a, const ChangeSet& b);

private:
    std::map<std::string, Depth> entries_;
    // Canonical form of each stored path -> the spelling stored in entries_.
    std::unordered_map<std::string, std::string> spellings_;
};

// Which children a name look-up considers.
enum class ChildKinds { folders, any };

// The folder child (or, with ChildKinds::any, any child) of `parent` named `name`: exact bytes
// first, then, for names with non-ASCII bytes, the first such child whose name is canonically
// equivalent. Names that are not valid UTF-8 only ever match byte for byte: decoded, two different
// ones would read as the same text.
std::optional<NodeID> childNamed(const ScanTree& tree, NodeID parent, std::string_view name,
                                 ChildKinds kinds = ChildKinds::folders);

// The folders whose listing was cut short or never run, found through subtreeIncomplete.
std::vector<NodeID> interruptedFolders(const ScanTree& tree);

} // namespace kelvarin
