#pragma once

#include "Rules/RuleSet.h"
#include "StorageEngine/ScanTree.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kelvarin {

// The folders the footprint rules name, listed from the disk once, with size, date and kind answers
// from the scan tree where it holds the path and from the disk (links not followed) where it does
// not. Built for one computation and thrown away; immutable once built.
class FolderIndex final {
public:
    struct Listing {
        std::string path;
        // Entry names in the order the file system gave them, hidden names left out; empty when the
        // folder does not exist; none when it could not be read or lies in an unreadable folder.
        std::optional<std::vector<std::string>> names;
        friend bool operator==(const Listing&, const Listing&) = default;
    };
    struct Size {
        std::optional<std::int64_t> bytes;
        bool incomplete = false;
        friend bool operator==(const Size&, const Size&) = default;
    };

    // Lists the folders of every rule that applies to some kind of application. A rule folder with a
    // "*" piece ("icons/hicolor/*/apps") stands for each real subfolder there.
    FolderIndex(const ScanTree& tree, const RuleSet& rules,
                const std::vector<std::string>& unreadableFolders);

    // The listings of a rule's resolved parent: one, or one per expansion of a "*" piece; empty
    // when the parent was never listed.
    std::vector<const Listing*> listings(const std::string& resolvedParent) const;
    Size allocatedSize(const std::string& path) const;
    std::optional<std::chrono::sys_seconds> modificationDate(const std::string& path) const;
    bool isDirectory(const std::string& path) const;

    // Entry names of a folder, hidden ones left out, in listing order; empty when it does not exist;
    // none on any other failure, a link in the folder's place included.
    static std::optional<std::vector<std::string>> listFolder(const std::string& folder);

private:
    std::optional<NodeID> node(const std::string& path) const;
    void add(const std::string& folder, const std::vector<std::string>& unreadableFolders);

    const ScanTree* tree_;
    std::unordered_map<std::string, Listing> listings_;
    std::unordered_map<std::string, std::vector<std::string>> expansions_;
    std::unordered_map<std::string, std::unordered_map<std::string, NodeID>> children_;
};

} // namespace kelvarin
