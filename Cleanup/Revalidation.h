#pragma once

#include "Cleanup/CleanupReason.h"
#include "Cleanup/ToolCommand.h"
#include "Persistence/FileIdentity.h"

#include <cstdint>
#include <optional>
#include <string>

namespace kelvarin {

struct RunningApplication {
    std::string bundleID;
    std::string name;
    friend bool operator==(const RunningApplication&, const RunningApplication&) = default;
};

// The answer of the check right before an item is cleaned: ok, or the first reason not to.
struct Revalidation {
    // What changed about the item itself.
    struct Change {
        enum class Kind {
            volume,
            inode,
            size,
            modificationDate,
            cloudState,
            project,
            recentlyChanged,
            unreadable,
            changeTime,
            volumeUntold // another disk's name, where the disk may be the same (sameDiskUntold)
        };
        Kind kind = Kind::volume;
        std::int64_t reviewed = 0; // size only
        std::int64_t now = 0;      // size only
        std::string text;          // unreadable only

        // The first difference in the order volume, file number, size, date; dates compared exactly.
        static std::optional<Change> between(const FileIdentity& reviewed, const FileIdentity& now);
        static Change of(Kind kind) { return {kind, 0, 0, {}}; }
        static Change unreadable(std::string text) { return {Kind::unreadable, 0, 0, std::move(text)}; }

        friend bool operator==(const Change&, const Change&) = default;
    };

    enum class Kind {
        ok,
        changed,
        missing,
        appRunning,
        inUse,
        inUseUnknown,
        appInstalled,
        keptCopyChanged,
        requiredFileMissing,
        imageInUse,
        companionChanged,
        notCleanable,
        toolUnavailable,
        mountedInside,
    };

    Kind kind = Kind::ok;
    std::optional<Change> change;          // changed
    std::optional<RunningApplication> app; // appRunning
    std::string identifier;                // appInstalled
    std::optional<ToolProblem> problem;    // toolUnavailable

    static Revalidation of(Kind kind) { return {kind, {}, {}, {}, {}}; }
    static Revalidation changed(Change change) { return {Kind::changed, std::move(change), {}, {}, {}}; }
    static Revalidation appRunning(RunningApplication app) {
        return {Kind::appRunning, {}, std::move(app), {}, {}};
    }
    static Revalidation appInstalled(std::string id) {
        return {Kind::appInstalled, {}, {}, std::move(id), {}};
    }
    static Revalidation toolUnavailable(ToolProblem p) {
        return {Kind::toolUnavailable, {}, {}, {}, std::move(p)};
    }

    bool isOK() const { return kind == Kind::ok; }
    // The reason recorded for the answer; none for ok.
    std::optional<CleanupReason> reason() const;

    friend bool operator==(const Revalidation&, const Revalidation&) = default;
};

} // namespace kelvarin
