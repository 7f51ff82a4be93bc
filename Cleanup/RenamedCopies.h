#pragma once

#include "Cleanup/FileIdentityReader.h"
#include "Cleanup/TrashLocator.h"
#include "Persistence/HistoryItem.h"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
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

    // What those folders hold of the item's copy under a name other than the recorded one.
    struct Found {
        enum class Kind {
            none,    // nothing that is, or may be, its copy
            renamed, // its copy, unchanged, at `path`
            changed, // its copy, written to or given a second name since: still in the Trash
            untold,  // a file alike lies there that may be its copy, and nothing tells
        };
        Kind kind = Kind::none;
        std::string path;
        friend bool operator==(const Found&, const Found&) = default;
    };

    // Where the file number tells: the one entry with the item's volume, file number, size and
    // date that no other name shares (as the Trash page tells it ours); changed when its file lies
    // there otherwise. Where the disk numbers each name on its own, what the program wrote must tie
    // the copy to the item (TrashCopyTie): nothing lies under the recorded name, whose info is still
    // the one written for the item, and exactly one regular file with the item's volume, size and
    // date, no second name and no info of its own lies in those folders; with that info and no such
    // file, a file without an info of its own is the copy written to since. Any other file alike
    // there leaves it untold.
    Found find(const HistoryItem& item);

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
        bool byFacts = false;           // the disk numbers each name on its own
        std::set<std::string> withInfo; // where byFacts: the names info/ holds an info for
    };

    Found byNumber(const HistoryItem& item, const std::string& recorded,
                   const std::vector<std::string>& folders);
    Found byTie(const HistoryItem& item, const std::string& recorded,
                const std::vector<std::string>& folders);
    const Listing& listing(const std::string& folder);

    const TrashLocator& locator_;
    const FileIdentityReader& reader_;
    std::map<std::string, std::vector<std::string>> foldersByParent_;
    std::map<std::string, Listing> listings_;
};

} // namespace kelvarin
