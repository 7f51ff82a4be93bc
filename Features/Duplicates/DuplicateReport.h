#pragma once

#include "Features/Duplicates/DuplicateScope.h"
#include "FileSystemPrimitives/CloneInfo.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace kelvarin {

// One copy of a content. Its identity in lists is its path.
struct DuplicateMember {
    std::string path;
    std::int64_t allocated = 0;
    std::chrono::sys_seconds modified{};
    // The change time (nanoseconds since 1970) that held through the read of its whole content;
    // 0 when unknown. An edit since, even one that set the date back, shows in it.
    std::int64_t changedAt = 0;
    // The facts could not be read: shown, never counted, checked or proposed.
    bool isCloud = false;
    bool isHardLinked = false;
    bool mayShareBlocks = false;
    std::optional<CloneInfo> clone;

    friend bool operator==(const DuplicateMember&, const DuplicateMember&) = default;
};

// Copies whose whole content is identical, and the one that stays.
struct DuplicateGroup {
    // Logical size in decimal, "|", the lower-case hexadecimal SHA-256 of the content.
    std::string id;
    std::int64_t size = 0;
    std::vector<DuplicateMember> members;
    std::string keeper;

    // The members other than the keeper that are not cloud copies, in member order.
    std::vector<DuplicateMember> extraCopies() const;
    // Extra copies sharing a clone family with another extra copy, the keeper's family left out.
    std::set<std::string> clonePeers() const;
    // What moving every extra copy frees, by the estimate of `freedBytes(member, peers)`.
    std::int64_t freedBytes() const;
    bool mayFreeLess() const;
    // One extra copy's share of freedBytes, given the group's clone peers.
    static std::int64_t freedBytes(const DuplicateMember& copy, const std::set<std::string>& peers);

    // 0 in the filing folders (documents, pictures, videos, music), 2 on the desktop, 3 in the
    // downloads, 1 anywhere else; the home's folders as prefixes with the closing "/".
    static int locationRank(std::string_view path, const DuplicateHome& home);
    // The copy that stays: best rank, then the older date, then fewer characters, then the path
    // that sorts first; empty for no members.
    static std::string defaultKeeper(const std::vector<DuplicateMember>& members, const DuplicateHome& home);

    friend bool operator==(const DuplicateGroup&, const DuplicateGroup&) = default;
};

// What a find gives: the groups by freed bytes (largest first, ties by id), the paths that could
// not be read (sorted), and whether it was stopped before the end.
struct DuplicateReport {
    std::vector<DuplicateGroup> groups;
    std::vector<std::string> unreadable;
    bool isPartial = false;

    DuplicateReport() = default;
    DuplicateReport(std::vector<DuplicateGroup> groups, std::vector<std::string> unreadable, bool isPartial);

    friend bool operator==(const DuplicateReport&, const DuplicateReport&) = default;
};

} // namespace kelvarin
