/*
 * Decides whether an item must be left alone for now because it changed too recently or is open in
 * a running process. A guard is built from a rule match, can be stored as JSON, and is checked
 * against the disk through a UsageReader. The guard turns its days into a cutoff, the reader
 * returns the newest date it finds, and the guard compares the two. A failed reading becomes a
 * hold, so doubt keeps the item.
 */
#include "Cleanup/UsageGuard.h"

#include "Cleanup/ItemDate.h"
#include "FileSystemPrimitives/JsonFields.h"
#include "Persistence/HashCombine.h"
#include "Rules/RuleMatch.h"

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>

namespace kelvarin {

std::optional<UsageGuard> UsageGuard::fromMatch(const RuleMatch& match) {
    if (!match.rule->keepRecent && !match.rule->requiresNotOpen)
        return std::nullopt;
    UsageGuard guard;
    // Without a retention the guard has no day count, so its check skips the recent-change test
    // even when the rule keeps recent items.
    if (match.retention) {
        guard.keptForDays = match.retention->keptForDays;
        if (match.retention->lastChange)
            guard.lastChange = ItemDate::fromTimePoint(*match.retention->lastChange);
    }
    guard.checksOpenFiles = match.rule->requiresNotOpen;
    return guard;
}

std::expected<double, UsageHold> UsageReader::check(std::string_view path, double cutoff) const {
    const std::string text(path);
    struct statx info {};
    if (::statx(AT_FDCWD, text.c_str(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT,
                STATX_TYPE | STATX_MTIME | STATX_CTIME | STATX_BTIME, &info) != 0)
        return std::unexpected(UsageHold::unreadable(text));
    std::optional<double> own;
    // A date counts only if its mask bit is set: a file system without birth times leaves that bit
    // clear, and the field then holds no date.
    const auto consider = [&own](unsigned mask, unsigned bit, const struct statx_timestamp& date) {
        if (mask & bit)
            own = std::max(own.value_or(ItemDate::distantPast),
                           ItemDate::fromTimespec(date.tv_sec, date.tv_nsec));
    };
    consider(info.stx_mask, STATX_MTIME, info.stx_mtime);
    consider(info.stx_mask, STATX_CTIME, info.stx_ctime);
    consider(info.stx_mask, STATX_BTIME, info.stx_btime);
    const double ownDate = own.value_or(ItemDate::distantFuture);
    // A folder whose own date already reaches the cutoff is decided, so the walk is spared.
    if (!S_ISDIR(info.stx_mode) || !(ownDate < cutoff))
        return ownDate;
    auto walked = projects.newestChange(text, {}, cutoff);
    if (!walked) {
        if (walked.error().kind == ProjectActivityReader::Failure::Kind::notAFolder)
            return std::unexpected(UsageHold::unreadable(text));
        return std::unexpected(UsageHold::unreadable(walked.error().text));
    }
    return std::max(*walked, ownDate);
}

std::optional<UsageHold> UsageGuard::check(std::string_view path, double now,
                                           const std::optional<OpenFilesAnswer>& openFiles,
                                           const UsageReader& reader) const {
    if (keptForDays) {
        const double cutoff = ItemDate::minusDays(now, *keptForDays);
        auto newest = reader.check(path, cutoff);
        if (!newest)
            return newest.error();
        // A change exactly at the cutoff still holds. With 30 days kept, one 10 days old holds the
        // item and one 40 days old does not.
        if (!(*newest < cutoff))
            return UsageHold{UsageHold::Kind::recentlyChanged, {}};
    }
    if (!checksOpenFiles)
        return std::nullopt;
    // A null answer passed by the caller is final and not asked for again; only an absent one goes
    // to the reader.
    OpenFilesAnswer answer = openFiles ? *openFiles : (reader.openFiles ? reader.openFiles() : nullptr);
    if (!answer)
        return UsageHold{UsageHold::Kind::inUseUnknown, {}};
    if (answer->contains(path))
        return UsageHold{UsageHold::Kind::inUse, {}};
    return std::nullopt;
}

nlohmann::json UsageGuard::toJson() const {
    nlohmann::json result{{"checksOpenFiles", checksOpenFiles}};
    if (keptForDays)
        result["keptForDays"] = *keptForDays;
    if (lastChange)
        result["lastChange"] = *lastChange;
    return result;
}

std::expected<UsageGuard, JsonDecodeError> UsageGuard::fromJson(const nlohmann::json& json) {
    UsageGuard guard;
    // The parameter does not hide the namespace json here, as a name before :: is looked up only
    // among namespaces and types.
    json::Reader read;
    read.take(json::optionalInteger(json, "keptForDays"), guard.keptForDays);
    read.take(json::optionalNumber(json, "lastChange"), guard.lastChange);
    read.take(json::boolean(json, "checksOpenFiles"), guard.checksOpenFiles);
    return read.result(std::move(guard));
}

} // namespace kelvarin

std::size_t std::hash<kelvarin::UsageGuard>::operator()(const kelvarin::UsageGuard& guard) const noexcept {
    std::size_t seed = 0;
    // Hashes the fields that equality compares, so equal guards hash alike.
    kelvarin::hashCombine(seed, guard.keptForDays);
    kelvarin::hashCombine(seed, guard.lastChange);
    kelvarin::hashCombine(seed, guard.checksOpenFiles);
    return seed;
}
