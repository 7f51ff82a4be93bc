/*
 * Turns the checked extra copies of one duplicate group into unselected review items after looking
 * at the disk again. The kept copy comes first: it is found in the group, measured and sampled,
 * and if any of that fails no item is made. Each checked copy is then held against the find's
 * record and the kept copy's sample, and gets an estimate of the space it frees. A copy that fails
 * a check is skipped and counted as rejected, without stopping the rest.
 */
#include "Features/Duplicates/DuplicatePlan.h"

#include "Cleanup/FileIdentityReader.h"
#include "Cleanup/ItemDate.h"
#include "FileSystemPrimitives/ContentHasher.h"
#include "FileSystemPrimitives/PathComponents.h"
#include "FileSystemPrimitives/Uuid.h"

#include <sys/stat.h>

#include <cmath>
#include <optional>

namespace kelvarin::DuplicatePlan {
namespace {

// The path, or a folder that holds it below the root, is already in Review.
bool isInReview(const std::string& path, const std::set<std::string>& inReview) {
    if (inReview.contains(path))
        return true;
    for (std::string_view folder = parentOf(path); !folder.empty() && folder != "/";
         folder = parentOf(folder)) {
        if (inReview.contains(std::string(folder)))
            return true;
    }
    return false;
}

bool sameSecond(double measured, std::chrono::sys_seconds recorded) {
    // Rounds down rather than towards zero, so a time before 1970 lands in the right second: -0.5
    // becomes -1, not 0.
    const auto seconds = static_cast<std::int64_t>(std::floor(measured + ItemDate::referenceOffset));
    return seconds == recorded.time_since_epoch().count();
}

// Whether the file's change time is still the one its read held, when that is known.
bool sameChange(const std::string& path, std::int64_t changedAt) {
    if (changedAt == 0)
        return true;
    struct stat facts {};
    // Compares in whole nanoseconds: 5 s and 7 ns make 5'000'000'007. A failed lstat counts as a
    // change.
    return ::lstat(path.c_str(), &facts) == 0 &&
           static_cast<std::int64_t>(facts.st_ctim.tv_sec) * 1'000'000'000 + facts.st_ctim.tv_nsec ==
               changedAt;
}

// The file as measured now, when it is still the plain local file the find read: an edit that kept
// its size and set its date back still changed its change time.
std::optional<ItemMeasurement> unchanged(const FileIdentityReader& reader, const DuplicateMember& member,
                                         std::int64_t size) {
    const std::string& path = member.path;
    const std::chrono::sys_seconds modified = member.modified;
    const auto measured = reader.measure(path);
    if (!measured || !*measured)
        return std::nullopt;
    const ItemMeasurement& facts = **measured;
    if (facts.isDirectory || facts.cloudState.hasDatalessContent || facts.cloudState.downloadingStatus)
        return std::nullopt;
    if (facts.identity.size != size || !sameSecond(facts.identity.modificationDate, modified))
        return std::nullopt;
    // Looked at after the measurement, so an edit before or during it shows.
    if (!sameChange(path, member.changedAt))
        return std::nullopt;
    return facts;
}

} // namespace

Result make(const std::set<std::string>& checked, const DuplicateGroup& group, const CleanupRule& rule,
            double scannedAt, const std::set<std::string>& inReview, const Sampler& givenSample) {
    const Sampler sample =
        givenSample ? givenSample : [](const std::string& path) { return ContentHasher::sampleDigest(path); };
    std::vector<DuplicateMember> picked;
    // The list is a fresh copy, so its members can be moved out. A checked keeper or cloud copy is
    // not in it and so is not counted as rejected either.
    for (auto& copy : group.extraCopies()) {
        if (checked.contains(copy.path))
            picked.push_back(std::move(copy));
    }
    Result result;
    const int count = static_cast<int>(picked.size());
    if (count == 0)
        return result;
    // Set before the checks on the kept copy, so every early return below reports all picked
    // copies as rejected.
    result.rejected = count;

    const DuplicateMember* keeper = nullptr;
    for (const auto& member : group.members) {
        if (member.path == group.keeper) {
            keeper = &member;
            break;
        }
    }
    // With the kept copy or a folder above it in Review too, every copy of the content could be
    // cleaned up together.
    if (keeper == nullptr || isInReview(keeper->path, inReview))
        return result;
    const FileIdentityReader reader;
    const auto kept = unchanged(reader, *keeper, group.size);
    if (!kept)
        return result;
    const ContentRead keeperSample = sample(keeper->path);
    // Two failed reads could compare equal below, so the kept copy's sample must be a real digest.
    if (keeperSample.kind != ContentRead::Kind::digest)
        return result;
    const KeptCopy keptCopy{keeper->path, kept->identity, kept->changeTime};
    const auto peers = group.clonePeers();

    for (const auto& copy : picked) {
        const auto measured = unchanged(reader, copy, group.size);
        // Compares file identity, not path, so another name of the kept file is skipped.
        if (!measured || measured->identity.isSameFile(kept->identity))
            continue;
        if (sample(copy.path) != keeperSample)
            continue;
        const bool peer = peers.contains(copy.path);
        const bool privateKnown = copy.clone && copy.clone->privateSize;
        // Stays empty when the gain cannot be told: for a clone peer, or when blocks may be shared
        // and the private size is unknown. With 4096 bytes allocated and 1024 known private, a
        // copy that is neither a peer nor hard-linked gets 1024.
        std::optional<std::int64_t> estimate;
        if (copy.isHardLinked) {
            if (!peer)
                estimate = 0;
        } else if (!peer) {
            if (privateKnown)
                estimate = *copy.clone->privateSize;
            else if (!copy.mayShareBlocks)
                estimate = copy.allocated;
        }
        // The fresh measurement also counts here, so a hard link the find did not record still
        // sets the flag.
        const bool mayFreeLess =
            copy.isHardLinked || (!privateKnown && copy.mayShareBlocks) || peer || measured->hasHardLinks;
        ReviewItem item{
            .id = Uuid::random(),
            .url = FileURL::fromPath(copy.path),
            .fileIdentity = measured->identity,
            .changeTime = measured->changeTime,
            .source = ModuleID::duplicates,
            .ruleID = rule.id,
            .allocatedSize = copy.allocated,
            .estimatedReclaim = estimate,
            .mayFreeLess = mayFreeLess,
            .risk = rule.risk,
            .confidence = rule.confidence,
            .cloudState = CloudState{},
            .evidence = {rule.evidence},
            .impact = rule.impact,
            .action = rule.action,
            .requiresNotRunning = {},
            .scannedAt = scannedAt,
            .isSelected = false,
            .keptCopy = keptCopy,
        };
        result.items.push_back(ReviewItem::make(std::move(item), false));
    }
    // Three picked copies and one item give two rejected.
    result.rejected = count - static_cast<int>(result.items.size());
    return result;
}

} // namespace kelvarin::DuplicatePlan
