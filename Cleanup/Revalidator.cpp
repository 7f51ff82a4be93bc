#include "Cleanup/Revalidator.h"

#include "Cleanup/DeviceImages.h"
#include "Cleanup/VolumeIdentity.h"
#include "FileSystemPrimitives/FileSystemEnvironment.h"
#include "FileSystemPrimitives/MountWatch.h"
#include "FileSystemPrimitives/SystemErrorText.h"
#include "Rules/AndroidImages.h"
#include "StorageEngine/MountTable.h"

#include <stdlib.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <memory>
#include <set>

namespace kelvarin {

namespace {

using Kind = Revalidation::Kind;
using Change = Revalidation::Change;

constexpr double secondsPerDay = 86400.0;

// The item's disk named otherwise than when it was reviewed: said to be another disk only where the
// names tell so, not where one of them was a name the program gave a disk with no mark and may have
// lost.
Revalidation volumeChanged(const std::string& reviewed, const std::string& now) {
    return Revalidation::changed(Change::of(
        VolumeIdentity::sameDiskUntold(reviewed, now) ? Change::Kind::volumeUntold : Change::Kind::volume));
}

std::string lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Whether `part` is one whole part of the path `path`.
bool hasPart(std::string_view path, std::string_view part) {
    for (std::size_t at = path.find(part); at != std::string_view::npos; at = path.find(part, at + 1)) {
        const std::size_t end = at + part.size();
        if (at > 0 && path[at - 1] == '/' && (end == path.size() || path[end] == '/'))
            return true;
    }
    return false;
}

bool sameCloudState(const CloudState& a, const CloudState& b) {
    return a.hasDatalessContent == b.hasDatalessContent && a.downloadingStatus == b.downloadingStatus;
}

std::optional<Revalidation> fromHold(const UsageHold& hold) {
    switch (hold.kind) {
    case UsageHold::Kind::unreadable:
        return Revalidation::changed(Change::unreadable(hold.text));
    case UsageHold::Kind::recentlyChanged:
        return Revalidation::changed(Change::of(Change::Kind::recentlyChanged));
    case UsageHold::Kind::inUse:
        return Revalidation::of(Kind::inUse);
    case UsageHold::Kind::inUseUnknown:
        return Revalidation::of(Kind::inUseUnknown);
    }
    return Revalidation::of(Kind::inUseUnknown);
}

} // namespace

std::optional<RunningApplication>
Revalidator::blockingApplication(const ReviewItem& item, const std::vector<RunningApplication>& running) {
    if (item.requiresNotRunning.empty())
        return std::nullopt;
    std::set<std::string> blocked;
    for (const auto& id : item.requiresNotRunning)
        blocked.insert(lowered(id));
    for (const auto& app : running) {
        if (blocked.contains(lowered(app.bundleID)))
            return app;
    }
    return std::nullopt;
}

std::optional<Change> Revalidator::projectChange(const ProjectGuard& guard) const {
    if (!ProjectActivityReader::isRegularFile(guard.path + "/" + guard.marker))
        return Change::of(Change::Kind::project);
    const double cutoff = now() - static_cast<double>(guard.inactiveAfterDays) * secondsPerDay;
    const auto newest = projects.newestChange(guard.path, guard.excludedNames, cutoff);
    if (!newest) {
        if (newest.error().kind == ProjectActivityReader::Failure::Kind::notAFolder)
            return Change::of(Change::Kind::project);
        return Change::unreadable(newest.error().text);
    }
    if (*newest < cutoff)
        return std::nullopt;
    return Change::of(Change::Kind::project);
}

bool Revalidator::isIntact(const KeptCopy& copy) const {
    const auto measured = reader.measure(copy.path);
    if (!measured || !*measured)
        return false;
    const auto& m = **measured;
    return !m.isDirectory && !m.cloudState.hasDatalessContent &&
           !Change::between(copy.identity, m.identity) &&
           (!copy.changeTime || *copy.changeTime == m.changeTime);
}

const std::vector<MountInfo::Mount>& Revalidator::mountTable(std::vector<MountInfo::Mount>& read) const {
    // A run's watch reads the table again only after a mount came or went.
    MountWatch* watch = MountWatch::current();
    if (mounts)
        read = mounts();
    else if (watch == nullptr)
        read = MountInfo::readOwn();
    return mounts || watch == nullptr ? read : watch->mounts();
}

std::optional<Revalidation> Revalidator::connectionCheck(const std::string& path) const {
    std::vector<MountInfo::Mount> read;
    const std::vector<MountInfo::Mount>& table = mountTable(read);
    // Most systems have no mount that may wait: nothing more to look at.
    if (std::ranges::none_of(
            table, [](const MountInfo::Mount& mount) { return MountTable::mayWait(mount.fileSystemType); }))
        return std::nullopt;
    const MountTable whole{table};
    const MountTable::Mount* holder = whole.holderOf(path);
    if (holder && whole.mayWaitUnasked(*holder, FileSystemEnvironment::homeFolderOrRoot()))
        return Revalidation::of(Kind::notCleanable);
    return std::nullopt;
}

std::optional<Revalidation> Revalidator::mountCheck(const std::string& path) const {
    std::vector<MountInfo::Mount> read;
    const std::vector<MountInfo::Mount>& table = mountTable(read);
    // Every system has a root mount: an empty table is one that could not be read.
    if (table.empty())
        return Revalidation::changed(Change::unreadable("The mount table could not be read."));
    // The table names mounts by their real paths; the item itself is not followed, since moving a
    // link moves nothing behind it. A mount at or below the item has the item's name among the
    // parts of its path, so the item's folder is resolved only when a mount's path has that part.
    // The name is the text after the last separator, as the path's file name; one ending in a
    // separator has none and is always resolved.
    const std::size_t slash = path.rfind('/');
    const std::string_view name = std::string_view(path).substr(slash == std::string::npos ? 0 : slash + 1);
    const bool named = name.empty() || name == "." || name == ".." ||
                       std::ranges::any_of(table, [&](const MountInfo::Mount& mount) {
                           return hasPart(mount.mountPoint, name);
                       });
    if (!named)
        return std::nullopt;
    const std::filesystem::path item(path);
    const std::unique_ptr<char, decltype(&::free)> parent(::realpath(item.parent_path().c_str(), nullptr),
                                                          &::free);
    if (!parent)
        return Revalidation::changed(Change::unreadable(systemErrorText(errno)));
    const std::filesystem::path resolved = std::filesystem::path(parent.get()) / item.filename();
    if (MountInfo::firstAtOrBelow(table, resolved.native()) != nullptr)
        return Revalidation::of(Kind::mountedInside);
    return std::nullopt;
}

Revalidation Revalidator::check(const ReviewItem& item,
                                const std::vector<RunningApplication>& running) const {
    if (item.risk == Risk::protected_)
        return Revalidation::of(Kind::notCleanable);
    if (item.action != RuleAction::moveToTrash && item.action != RuleAction::toolCommand)
        return Revalidation::of(Kind::notCleanable);
    if (item.source == ModuleID::duplicates && !item.keptCopy)
        return Revalidation::of(Kind::notCleanable);
    const std::string path = item.path();
    const auto runningCheck = [&] {
        if (auto app = blockingApplication(item, running))
            return Revalidation::appRunning(std::move(*app));
        return Revalidation::of(Kind::ok);
    };

    // Objects held by a tool are only re-identified: their size and guards are the tool's business.
    if (item.toolObject && item.toolObject->kind != ToolObjectKind::simulatorDevice &&
        item.toolObject->kind != ToolObjectKind::simulatorTestSet) {
        const auto quick = reader.identity(path);
        if (!quick)
            return Revalidation::changed(Change::unreadable(quick.error().unreadable));
        if (!*quick)
            return Revalidation::of(Kind::missing);
        if ((*quick)->volumeUUID != item.fileIdentity.volumeUUID)
            return volumeChanged(item.fileIdentity.volumeUUID, (*quick)->volumeUUID);
        if ((*quick)->inode != item.fileIdentity.inode)
            return Revalidation::changed(Change::of(Change::Kind::inode));
        return runningCheck();
    }

    // Asked before the item is read, which would ask the disk's server.
    if (item.action == RuleAction::moveToTrash) {
        if (auto unconnected = connectionCheck(path))
            return *unconnected;
    }
    const auto measured = reader.measure(path);
    if (!measured)
        return Revalidation::changed(Change::unreadable(measured.error().unreadable));
    if (!*measured)
        return Revalidation::of(Kind::missing);
    if (auto mounted = mountCheck(path))
        return *mounted;
    const ItemMeasurement& now_ = **measured;
    if (item.action == RuleAction::toolCommand) {
        if (now_.identity.volumeUUID != item.fileIdentity.volumeUUID)
            return volumeChanged(item.fileIdentity.volumeUUID, now_.identity.volumeUUID);
        if (now_.identity.inode != item.fileIdentity.inode)
            return Revalidation::changed(Change::of(Change::Kind::inode));
    } else if (auto change = Change::between(item.fileIdentity, now_.identity)) {
        if (change->kind == Change::Kind::volume)
            return volumeChanged(item.fileIdentity.volumeUUID, now_.identity.volumeUUID);
        return Revalidation::changed(std::move(*change));
    } else if (item.changeTime && *item.changeTime != now_.changeTime) {
        // Size and date can be set back after an edit; the change time cannot.
        return Revalidation::changed(Change::of(Change::Kind::changeTime));
    }
    if (!sameCloudState(item.cloudState, now_.cloudState))
        return Revalidation::changed(Change::of(Change::Kind::cloudState));
    if (item.project) {
        if (auto change = projectChange(*item.project))
            return Revalidation::changed(std::move(*change));
    }
    if (item.usage && item.usage->keptForDays) {
        const double cutoff = now() - static_cast<double>(*item.usage->keptForDays) * secondsPerDay;
        const auto newest = usage.check(path, cutoff);
        if (!newest)
            return *fromHold(newest.error());
        if (*newest >= cutoff)
            return Revalidation::changed(Change::of(Change::Kind::recentlyChanged));
    }
    if (item.usage && item.usage->checksOpenFiles) {
        const OpenFilesAnswer snapshot = usage.openFiles ? usage.openFiles() : nullptr;
        if (!snapshot)
            return Revalidation::of(Kind::inUseUnknown);
        if (snapshot->contains(path))
            return Revalidation::of(Kind::inUse);
    }
    if (item.requiresAbsentApp && (!isInstalled || isInstalled(*item.requiresAbsentApp)))
        return Revalidation::appInstalled(item.requiresAbsentApp->identifier);
    if (item.keptCopy) {
        if (!isIntact(*item.keptCopy) || item.keptCopy->identity.isSameFile(now_.identity))
            return Revalidation::of(Kind::keptCopyChanged);
    }
    if (item.requiresContained && !ProjectActivityReader::isRegularFile(path + "/" + *item.requiresContained))
        return Revalidation::of(Kind::requiredFileMissing);
    if (item.requiresUnusedByAVDs) {
        const auto images = DeviceImages::imagesInUse(*item.requiresUnusedByAVDs);
        if (!images || AndroidImages::isInUse(path, images))
            return Revalidation::of(Kind::imageInUse);
    }
    if (item.companion && !isIntact(*item.companion))
        return Revalidation::of(Kind::companionChanged);
    return runningCheck();
}

} // namespace kelvarin
