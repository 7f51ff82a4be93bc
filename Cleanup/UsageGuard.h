#pragma once

#include "Cleanup/ProjectActivityReader.h"
#include "FileSystemPrimitives/JsonDecodeError.h"
#include "FileSystemPrimitives/OpenFileSnapshot.h"

#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace kelvarin {

struct RuleMatch;

// Why an item may not be cleaned now.
struct UsageHold {
    enum class Kind { recentlyChanged, inUse, inUseUnknown, unreadable } kind = Kind::unreadable;
    std::string text; // unreadable only: the path, or the message of the folder walk

    static UsageHold unreadable(std::string text) { return UsageHold{Kind::unreadable, std::move(text)}; }
    friend bool operator==(const UsageHold&, const UsageHold&) = default;
};

// The open files of running processes as one caller read them: null when they could not be read.
using OpenFilesAnswer = std::shared_ptr<const OpenFileSnapshot>;

// Reads an item's newest change and the open files; a plain value usable on any thread.
struct UsageReader {
    ProjectActivityReader projects;
    // Backed by a RecentOpenFiles cache in the program, so many checks read /proc at most once.
    std::function<OpenFilesAnswer()> openFiles;

    // The newest of the item's modification, birth and status-change dates (Linux keeps no date
    // an item was added to its folder; the change time is the conservative stand-in, since a move
    // or rename updates it), and for a real folder older than the cutoff the newest date inside.
    // An item with no date at all counts as changed just now.
    std::expected<double, UsageHold> check(std::string_view path, double cutoff) const;
};

// The recent-change and open-files condition an item must meet when it is proposed and again
// right before it is cleaned.
struct UsageGuard {
    std::optional<std::int64_t> keptForDays; // absent: no recent-change test
    std::optional<double> lastChange;        // seconds since 2001-01-01 UTC; the check reads the disk afresh
    bool checksOpenFiles = false;

    // None when the rule keeps nothing recent and does not require the item to be closed.
    static std::optional<UsageGuard> fromMatch(const RuleMatch& match);

    // The first hold that applies, or none: recent change first, then open files. `openFiles` is the
    // answer the caller already holds for many items; none: ask the reader now.
    std::optional<UsageHold> check(std::string_view path, double now,
                                   const std::optional<OpenFilesAnswer>& openFiles,
                                   const UsageReader& reader) const;

    // "keptForDays" and "lastChange" only when present; "checksOpenFiles" always.
    nlohmann::json toJson() const;
    static std::expected<UsageGuard, JsonDecodeError> fromJson(const nlohmann::json& json);

    friend bool operator==(const UsageGuard&, const UsageGuard&) = default;
};

} // namespace kelvarin

template <> struct std::hash<kelvarin::UsageGuard> {
    std::size_t operator()(const kelvarin::UsageGuard& guard) const noexcept;
};
