/*
 * Decides which rule matches may be offered for cleaning and builds the items for them. `build`
 * takes one snapshot of the open files if needed and hands it to `makeItem` for each match; that
 * method tests rule, scan flags, usage and the disk in turn and stops at the first refusal.
 * `toolItem` does the same for objects of an outside tool, but reads only the identity of their
 * place. Both fill the fields first, then apply the selection rule, and last test that the item
 * can be saved.
 */
#include "Cleanup/ReviewItemBuilder.h"
#include "FileSystemPrimitives/PathComponents.h"

#include "Cleanup/DeviceImages.h"
#include "Cleanup/ItemDate.h"
#include "Cleanup/ProjectActivityReader.h"
#include "FileSystemPrimitives/OpenFiles.h"
#include "FileSystemPrimitives/RecentOpenFiles.h"
#include "Rules/AndroidImages.h"
#include "Rules/RuleMatch.h"
#include "StorageEngine/ScanTree.h"
#include "StorageEngine/Utf8Repair.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace kelvarin {

namespace {

using RejectKind = RejectedMatch::Reason::Kind;

// Only an unreadable hold carries its text along; the other kinds become fixed reasons. Unreadable
// leaves the switch so that the function ends in a return whatever the value.
RejectedMatch::Reason rejectionFromHold(const UsageHold& hold) {
    switch (hold.kind) {
    case UsageHold::Kind::recentlyChanged:
        return RejectedMatch::Reason::of(RejectKind::recentlyChanged);
    case UsageHold::Kind::inUse:
        return RejectedMatch::Reason::of(RejectKind::inUse);
    case UsageHold::Kind::inUseUnknown:
        return RejectedMatch::Reason::of(RejectKind::inUseUnknown);
    case UsageHold::Kind::unreadable:
        break;
    }
    return RejectedMatch::Reason::unreadable(hold.text);
}

// The saved Review list is JSON: a text field that is not valid UTF-8 cannot be stored without
// naming another file, so such an item is refused. The item's own path travels percent-encoded.
bool storable(const ReviewItem& item) {
    // The output is thrown away; only the exception counts. With its default settings nlohmann's
    // `dump` throws `type_error` on text that is not valid UTF-8.
    try {
        (void)item.toJson().dump();
        return true;
    } catch (const nlohmann::json::type_error&) {
        return false;
    }
}

} // namespace

bool ReviewItemBuilder::isRegularFile(std::string_view path) {
    return ProjectActivityReader::isRegularFile(path);
}

std::optional<KeptCopy> ReviewItemBuilder::companionCopy(std::string_view itemPath,
                                                         std::string_view suffix) const {
    // The suffix is appended as it stands, so it must bring its own dot: "/a/disk.img" with ".ini"
    // gives "/a/disk.ini".
    const std::string path = withoutExtension(itemPath) + std::string(suffix);
    // An item that already ends in the suffix would become its own companion.
    if (path == itemPath)
        return std::nullopt;
    const auto measured = reader.measure(path);
    // A failed read, nothing at the path and a folder all mean no companion. None of them refuses
    // the item, which is then offered without one.
    if (!measured || !*measured || (*measured)->isDirectory)
        return std::nullopt;
    return KeptCopy{path, (*measured)->identity, (*measured)->changeTime};
}

// The order of the checks decides which reason is reported when several apply. It also puts tests
// on the rule and the scan's flags before the reads of the item on disk. `match.rule` must not be
// null.
std::expected<ReviewItem, RejectedMatch>
ReviewItemBuilder::makeItem(const RuleMatch& match, const ScanTree& tree,
                            const std::optional<OpenFilesAnswer>& openFiles) const {
    const CleanupRule& rule = *match.rule;
    const std::string path = tree.rawPath(match.node);
    const auto reject = [&](RejectedMatch::Reason reason) {
        return std::unexpected(RejectedMatch{rule.id, path, std::move(reason)});
    };

    // Tests the raw bytes and the repaired text, so an ignored folder recorded in either form
    // holds the match back. For valid UTF-8 both are the same.
    if (ignored.overlaps(path) || ignored.overlaps(repairUtf8(path)))
        return reject(RejectedMatch::Reason::of(RejectKind::ignoredFolder));
    if (rule.risk == Risk::protected_)
        return reject(RejectedMatch::Reason::of(RejectKind::protected_));
    if (rule.action == RuleAction::removeDownload)
        return reject(RejectedMatch::Reason::of(RejectKind::removeDownloadNotSupported));
    if (rule.action == RuleAction::analysisOnly)
        return reject(RejectedMatch::Reason::of(RejectKind::analysisOnly));

    std::optional<ProjectGuard> project;
    // When the rule depends on a project but no guard can be made from the match, the match is
    // refused instead of being offered unguarded.
    if (rule.project) {
        project = ProjectGuard::fromMatch(match);
        if (!project)
            return reject(RejectedMatch::Reason::of(RejectKind::projectNotInactive));
        // The rules name the project by its display text; the guard must name the very folder.
        project->path = tree.rawPath(match.project->folder);
    }

    // These flags date from the scan. Refusing cloud content here saves a disk read, and the fresh
    // measurement below tests it again because the state may have changed since.
    const NodeFlags flags = tree.flags(match.node);
    if (flags.contains(NodeFlags::aggregate))
        return reject(RejectedMatch::Reason::of(RejectKind::smallFilesGroup));
    if (flags.contains(NodeFlags::dataless))
        return reject(RejectedMatch::Reason::of(RejectKind::cloudItem));

    const auto usageGuard = UsageGuard::fromMatch(match);
    if (usageGuard) {
        if (rule.keepRecent) {
            // Missing or unknown retention counts as unreadable: without it nothing shows that the
            // match is not among the recent ones to keep.
            if (!match.retention || match.retention->state == RetentionState::unknown)
                return reject(RejectedMatch::Reason::unreadable(path));
            if (match.retention->state == RetentionState::recent)
                return reject(RejectedMatch::Reason::of(RejectKind::recentlyChanged));
        }
        const double current = now();
        // With 30 days kept, the cutoff lies 30 days before now, and the newest date found must be
        // strictly earlier. A change exactly at the cutoff still refuses the match.
        if (usageGuard->keptForDays) {
            const double cutoff = ItemDate::minusDays(current, *usageGuard->keptForDays);
            const auto newest = usage.check(path, cutoff);
            if (!newest)
                return reject(rejectionFromHold(newest.error()));
            if (!(*newest < cutoff))
                return reject(RejectedMatch::Reason::of(RejectKind::recentlyChanged));
        }
        if (usageGuard->checksOpenFiles) {
            // A set `openFiles` means somebody already read them, even if that answer holds no
            // list, so it is not read again. An answer without a list refuses the match, since
            // nothing shows that the path is closed.
            const OpenFilesAnswer answer =
                openFiles ? *openFiles : (usage.openFiles ? usage.openFiles() : OpenFilesAnswer{});
            if (!answer)
                return reject(RejectedMatch::Reason::of(RejectKind::inUseUnknown));
            if (answer->contains(path))
                return reject(RejectedMatch::Reason::of(RejectKind::inUse));
        }
    }

    const FileURL url = FileURL::fromPath(path);
    const auto measured = reader.measure(url.path);
    // The outer test catches a failed read, the inner one a path where nothing is left since the
    // scan. They give different reasons, unreadable and missing.
    if (!measured)
        return reject(RejectedMatch::Reason::unreadable(measured.error().unreadable));
    if (!*measured)
        return reject(RejectedMatch::Reason::of(RejectKind::missing));
    const ItemMeasurement& measurement = **measured;
    if (measurement.cloudState.hasDatalessContent)
        return reject(RejectedMatch::Reason::of(RejectKind::cloudItem));

    // The name is looked up directly below the item: "x.cfg" for "/a/b" means "/a/b/x.cfg", and a
    // folder of that name does not count. The name stays with the item as `requiresContained`.
    if (rule.contains && !isRegularFile(path + "/" + *rule.contains))
        return reject(RejectedMatch::Reason::of(RejectKind::requiredFileMissing));

    // Doubt counts as in use: a match without a devices folder and a failed read of the images are
    // refused just like an image found in use.
    if (rule.notUsedByAVDs) {
        if (!match.devicesFolder)
            return reject(RejectedMatch::Reason::of(RejectKind::imageInUse));
        const auto inUse = DeviceImages::imagesInUse(*match.devicesFolder);
        if (!inUse || AndroidImages::isInUse(path, inUse))
            return reject(RejectedMatch::Reason::of(RejectKind::imageInUse));
    }

    ReviewItem item;
    item.id = Uuid::random();
    item.url = url;
    item.fileIdentity = measurement.identity;
    item.changeTime = measurement.changeTime;
    item.source = source;
    item.ruleID = rule.id;
    item.allocatedSize = match.allocatedSize;
    // Take 4096 allocated bytes. A duplicate hard link promises 0, since its blocks belong to
    // another name too. Possibly shared blocks or other hard links leave the estimate empty,
    // because the amount cannot be known. Otherwise the full 4096 is promised and `mayFreeLess`
    // stays false.
    if (flags.contains(NodeFlags::hardLinkDuplicate)) {
        item.estimatedReclaim = 0;
        item.mayFreeLess = true;
    } else if (flags.contains(NodeFlags::mayShareBlocks) || measurement.hasHardLinks) {
        item.mayFreeLess = true;
    } else {
        item.estimatedReclaim = match.allocatedSize;
    }
    // Has to come before `make`, which reads the risk, confidence and action set here.
    item.takeJudgement(rule);
    item.cloudState = measurement.cloudState;
    item.scannedAt = scannedAt;
    item.project = std::move(project);
    item.usage = usageGuard;
    item.requiresContained = rule.contains;
    item.requiresUnusedByAVDs = match.devicesFolder;
    if (rule.companion)
        item.companion = companionCopy(path, *rule.companion);
    item = ReviewItem::make(std::move(item));
    // Tested last because any text field can spoil the JSON, including the companion's path. The
    // refusal quotes the repaired path, so the message itself is readable text.
    if (!storable(item))
        return reject(
            RejectedMatch::Reason::unreadable("The name is not valid UTF-8, so the item could not be kept "
                                              "in the Review list: " +
                                              repairUtf8(path)));
    return item;
}

std::expected<ReviewItem, RejectedMatch> ReviewItemBuilder::toolItem(const ToolObject& object,
                                                                     const CleanupRule& rule,
                                                                     const std::string& path) const {
    const auto reject = [&](RejectedMatch::Reason reason) {
        return std::unexpected(RejectedMatch{rule.id, path, std::move(reason)});
    };
    // Presence is tested before the kinds are compared, so the optional is never read empty.
    // Passing this also fixes the action as `toolCommand`, which makes a separate test for the
    // other actions needless.
    if (!rule.objects || *rule.objects != object.kind || rule.action != RuleAction::toolCommand)
        return reject(RejectedMatch::Reason::of(RejectKind::notThisRulesObject));
    if (rule.risk == Risk::protected_)
        return reject(RejectedMatch::Reason::of(RejectKind::protected_));
    if (ignored.overlaps(path) || ignored.overlaps(repairUtf8(path)))
        return reject(RejectedMatch::Reason::of(RejectKind::ignoredFolder));
    // The tool vouches for its object; its folder is only named, never read: a user in the
    // `docker` group cannot list /var/lib/docker, yet its engine answers for every object there.
    const FileURL url = FileURL::fromPath(path);
    const auto identity = reader.identity(url.path);
    if (!identity)
        return reject(RejectedMatch::Reason::unreadable(identity.error().unreadable));
    if (!*identity)
        return reject(RejectedMatch::Reason::of(RejectKind::missing));

    ReviewItem item;
    item.id = Uuid::random();
    item.url = url;
    item.fileIdentity = **identity;
    // The identity's own size describes the folder, so the tool's count replaces it. With 5000
    // bytes reported, size, allocation and estimate are all 5000. With none reported, the size is
    // 0, the other two stay empty and `mayFreeLess` is true.
    item.fileIdentity.size = object.bytes.value_or(0);
    // No change time: the engine, asked again before the delete, says whether the object changed.
    item.source = source;
    item.ruleID = rule.id;
    item.allocatedSize = object.bytes;
    item.estimatedReclaim = object.bytes;
    item.mayFreeLess = !object.bytes.has_value();
    item.takeJudgement(rule);
    item.scannedAt = scannedAt;
    item.toolObject = object;
    // Tool items start unselected, because the default selection requires `moveToTrash`; a person
    // can still select them.
    item = ReviewItem::make(std::move(item));
    if (!storable(item))
        return reject(RejectedMatch::Reason::unreadable(
            "The name is not valid UTF-8, so the item could not be kept in the Review list: " +
            repairUtf8(path)));
    return item;
}

ReviewItemBuilder::Result ReviewItemBuilder::build(const std::vector<RuleMatch>& matches,
                                                   const ScanTree& tree) const {
    // Stays empty when no rule asks for open files. Otherwise one answer serves all matches, so
    // they are judged against the same moment.
    std::optional<OpenFilesAnswer> openFiles;
    const bool needsOpenFiles = std::any_of(
        matches.begin(), matches.end(), [](const RuleMatch& match) { return match.rule->requiresNotOpen; });
    if (needsOpenFiles)
        openFiles = usage.openFiles ? usage.openFiles() : OpenFilesAnswer{};
    Result result;
    // Each match ends in exactly one of the two lists, and both keep the order of the matches.
    for (const auto& match : matches) {
        auto outcome = makeItem(match, tree, openFiles);
        if (outcome)
            result.items.push_back(std::move(*outcome));
        else
            result.rejected.push_back(std::move(outcome.error()));
    }
    return result;
}

} // namespace kelvarin

namespace kelvarin {

ReviewItemBuilder ReviewItemBuilder::handPicked(ModuleID source, double scannedAt) {
    // One open-files cache per builder: the process table is read at most every 2 s.
    auto openFiles = std::make_shared<RecentOpenFiles>([] { return OpenFiles::read(); }, 2.0);
    // The values follow the declaration order of the members, so reordering those means reordering
    // these. The lambda holds the cache by shared pointer: copies of the builder share it, and it
    // lives as long as the last of them.
    return ReviewItemBuilder{
        std::move(source),
        scannedAt,
        IgnoredFolders{},
        FileIdentityReader{},
        UsageReader{ProjectActivityReader{},
                    [openFiles] { return openFiles->current(RecentOpenFiles::Clock::now()); }},
        [] { return ItemDate::fromTimePoint(std::chrono::system_clock::now()); }};
}

} // namespace kelvarin
