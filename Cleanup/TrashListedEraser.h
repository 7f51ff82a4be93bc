#pragma once

#include "Cleanup/FileIdentityReader.h"
#include "Cleanup/TrashEmptier.h"
#include "FileSystemPrimitives/TrashEnvironment.h"
#include "Persistence/FileIdentity.h"

#include <map>
#include <string>

namespace kelvarin {

// Erases for good only the Trash entries it was handed, each examined again right before it goes:
// its folder, opened without following a link anywhere, is still one of the user's Trash folders,
// and what its name holds there is still the listed item (the identity measured anew equals the
// listed one, and the held folder still shows the same file number under the name). Where the disk
// numbers each name on its own, the same volume, length and date stand for the number, as
// TrashLocator::isRecordedItem and removeTrashCopyIn tell the item there: that the entry is the
// item's at all, its listing and the emptier's checks have told by what the program wrote.
class TrashListedEraser final : public TrashEraser {
public:
    static constexpr const char* notListed = "The item is not one of those listed for deletion.";
    static constexpr const char* notInTrash = "The item is no longer directly in a Trash folder.";
    static constexpr const char* changed = "The item changed since it was listed.";

    TrashListedEraser(std::map<std::string, FileIdentity> listed, FileIdentityReader reader,
                      TrashEnvironment environment)
        : listed_(std::move(listed)), reader_(std::move(reader)), environment_(std::move(environment)) {}

    // Looks the path up written plainly, and refuses an entry that is not the same file as the
    // history's item (when one is given); then judges by the identity the entry was listed with.
    std::expected<void, FileManagerError> erase(const std::string& path,
                                                const FileIdentity& recorded) override;
    std::expected<void, FileManagerError> erase(const std::string& path) { return erase(path, {}); }

private:
    std::map<std::string, FileIdentity> listed_;
    FileIdentityReader reader_;
    TrashEnvironment environment_;
};

} // namespace kelvarin
