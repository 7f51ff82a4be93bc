#pragma once

#include "StorageEngine/CatchUp.h"
#include "StorageEngine/FolderChanges.h"
#include "StorageEngine/HistoryMark.h"
#include "StorageEngine/WatchRescanReason.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <variant>

namespace kelvarin {

// The limits of catching up from the event history: whether a replay is allowed at all, and when
// a replay in progress must give up.
struct CatchUpPolicy {
    std::uint64_t maximumGap = 4'000'000;
    std::chrono::nanoseconds replayDeadline = std::chrono::seconds(20);
    std::int64_t maximumFolders = 50'000;

    struct Replay {
        std::uint64_t since = 0;
        friend bool operator==(const Replay&, const Replay&) = default;
    };
    struct Decision {
        std::variant<Replay, WatchRescanReason> value;

        static Decision replay(std::uint64_t since) { return Decision{Replay{since}}; }
        static Decision fullRescan(WatchRescanReason reason) { return Decision{reason}; }
        const Replay* replaying() const { return std::get_if<Replay>(&value); }
        const WatchRescanReason* rescanReason() const { return std::get_if<WatchRescanReason>(&value); }

        friend bool operator==(const Decision&, const Decision&) = default;
    };

    // Compares a saved mark with the current mark of the same device.
    Decision decide(const HistoryMark& saved, const HistoryMark& current) const;
    // Judges a replay after each batch; none means it must keep reading.
    std::optional<CatchUp> verdict(const FolderChanges& changes, bool everyStreamFinished,
                                   std::chrono::nanoseconds taken) const;

    friend bool operator==(const CatchUpPolicy&, const CatchUpPolicy&) = default;
};

} // namespace kelvarin
