#pragma once

#include "Cleanup/FileIdentityReader.h"
#include "Cleanup/TrashLocator.h"
#include "Persistence/HistoryItem.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace kelvarin {

// Finds copies renamed inside the Trash: the Trash folders of an item's volume, each listed once
// per finder, and only once some item's copy is not at its recorded path. The availability check
// keeps such a copy in the Trash, a put back takes it from where it lies, and a deletion for good
// removes it there.
class RenamedCopies final {
public:
    RenamedCopies(const TrashLocator& locator, const FileIdentityReader& reader)
        : locator_(locator), reader_(reader) {}

    // Where the item's own copy lies under another name directly in one of those folders: the
    // same volume, file number, size and date, and no other name shares its file (as the Trash
    // page tells it ours). Where the disk numbers each name on its own, the one file there with
    // the volume, size and date, as TrashLocator tells it. None when no entry is.
    std::optional<std::string> find(const HistoryItem& item);
    // Whether the item's file lies there under another name but is no longer its copy: written to,
    // or given a second name; or, where each name has a number of its own, one of several files
    // alike. It is still in the Trash, changed or not to be told apart, not emptied.
    bool holdsChanged(const HistoryItem& item);

private:
    struct Named {
        std::string name;
        bool isFile = false;
        std::int64_t size = 0;
        double date = 0;
    };
    struct Listing {
        std::vector<Named> entries;
        std::unordered_multimap<std::uint64_t, std::size_t> byInode;
        bool byFacts = false; // the disk numbers each name on its own
    };
    struct Lying {
        std::string path;
        bool unchanged = false;
    };

    // The names other than the recorded one under which the item's file lies, an unchanged one
    // first when there is one.
    std::optional<Lying> lying(const HistoryItem& item);

    const Listing& listing(const std::string& folder);

    const TrashLocator& locator_;
    const FileIdentityReader& reader_;
    std::map<std::string, std::vector<std::string>> foldersByParent_;
    std::map<std::string, Listing> listings_;
};

} // namespace kelvarin
