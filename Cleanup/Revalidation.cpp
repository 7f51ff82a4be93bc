/*
 * Compares two identities of a file and turns the outcome of a pre-cleanup check into the reason
 * recorded for it. Revalidator::check calls between on the reviewed and the current identity,
 * wraps a difference in a Revalidation, and reason later maps that to a CleanupReason. Nothing
 * here touches the disk or keeps state.
 */
#include "Cleanup/Revalidation.h"

namespace kelvarin {

std::optional<Revalidation::Change> Revalidation::Change::between(const FileIdentity& reviewed,
                                                                  const FileIdentity& now) {
    // Volume goes first because inode numbers identify a file only within one volume.
    if (reviewed.volumeUUID != now.volumeUUID)
        return Change::of(Kind::volume);
    // A file replaced under the same path shows up here even if size and date match.
    if (reviewed.inode != now.inode)
        return Change::of(Kind::inode);
    if (reviewed.size != now.size)
        return Change{Kind::size, reviewed.size, now.size, {}};
    if (reviewed.modificationDate != now.modificationDate)
        return Change::of(Kind::modificationDate);
    // None does not mean untouched: change time and cloud state are not compared here, so
    // Revalidator::check looks at them itself.
    return std::nullopt;
}

std::optional<CleanupReason> Revalidation::reason() const {
    using Code = CleanupReason::Code;
    const auto plain = [](Code code) { return CleanupReason{code, std::nullopt}; };
    switch (kind) {
    case Kind::ok:
        return std::nullopt;
    case Kind::changed:
        // With no change attached, the answer counts as unreadable with empty text, so the size
        // case is entered only when change holds a value.
        switch (change ? change->kind : Change::Kind::unreadable) {
        case Change::Kind::volume:
            return plain(Code::changedVolume);
        case Change::Kind::inode:
            return plain(Code::changedInode);
        case Change::Kind::size:
            // Sizes of 4096 and then 8192 give the detail "4096 -> 8192".
            return CleanupReason{Code::changedSize,
                                 std::to_string(change->reviewed) + " -> " + std::to_string(change->now)};
        case Change::Kind::modificationDate:
            return plain(Code::changedModificationDate);
        case Change::Kind::cloudState:
            return plain(Code::changedCloudState);
        case Change::Kind::project:
            return plain(Code::projectChanged);
        case Change::Kind::recentlyChanged:
            return plain(Code::recentlyChanged);
        case Change::Kind::unreadable:
            return CleanupReason{Code::unreadable, change ? change->text : std::string()};
        case Change::Kind::changeTime:
            return plain(Code::changedChangeTime);
        case Change::Kind::volumeUntold:
            return plain(Code::volumeUntold);
        }
        break;
    case Kind::missing:
        return plain(Code::missing);
    case Kind::appRunning:
        return CleanupReason{Code::appRunning, app ? app->bundleID : std::string()};
    case Kind::inUse:
        return plain(Code::inUse);
    case Kind::inUseUnknown:
        return plain(Code::inUseUnknown);
    case Kind::appInstalled:
        return CleanupReason{Code::appInstalled, identifier};
    case Kind::keptCopyChanged:
        return plain(Code::keptCopyChanged);
    case Kind::requiredFileMissing:
        return plain(Code::requiredFileMissing);
    case Kind::imageInUse:
        return plain(Code::imageInUse);
    case Kind::companionChanged:
        return plain(Code::companionChanged);
    case Kind::notCleanable:
        return plain(Code::notCleanable);
    case Kind::toolUnavailable:
        // Without a problem attached, the reason falls back to notCleanable.
        return problem ? problem->reason() : plain(Code::notCleanable);
    case Kind::mountedInside:
        return plain(Code::mountedInside);
    }
    // Reached only by a value outside the enumerators; it still yields a reason, since none would
    // read as ok.
    return plain(Code::notCleanable);
}

} // namespace kelvarin
