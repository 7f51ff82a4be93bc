#pragma once

#include "FileSystemPrimitives/EnumText.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace kelvarin::HUDGate {

// The scan session's phases as the gate reads them.
enum class Phase { idle, scanning, done, stopped, failed, updating };

struct Capacity {
    std::int64_t total = 0;
    std::int64_t free = 0;
    std::int64_t purgeable = 0;
    // Blocks the file system keeps for root: neither free nor used, so a scan never counts them.
    std::int64_t reserved = 0;
    friend bool operator==(const Capacity&, const Capacity&) = default;
};

struct Input {
    Phase phase = Phase::idle;
    std::optional<Capacity> volume;
    std::int64_t countedBytes = 0;
    bool isFinishing = false;
    bool canScan = true;
};

// 1 once done or finishing; else counted / used, at most 0.99, so bytes alone never show 100 %.
double progress(const Input& input);

enum class StatusKind { ready, disconnected, scanning, complete };
struct Status {
    StatusKind kind = StatusKind::ready;
    int percent = 0; // only while scanning: the fraction in whole percent, rounded down
    friend bool operator==(const Status&, const Status&) = default;
};
Status status(const Input& input);
// Whole percent, rounded down, without losing 29 % to 0.29 × 100 = 28.999….
int wholePercent(double fraction);
// Only a disconnected disk speaks in the warning tone.
bool isWarning(StatusKind kind);

} // namespace kelvarin::HUDGate

namespace kelvarin {
template <>
inline constexpr auto enumNames<HUDGate::Phase> = nameTable<HUDGate::Phase>({
    {HUDGate::Phase::idle, "idle"},
    {HUDGate::Phase::scanning, "scanning"},
    {HUDGate::Phase::done, "done"},
    {HUDGate::Phase::stopped, "stopped"},
    {HUDGate::Phase::failed, "failed"},
    {HUDGate::Phase::updating, "updating"},
});

template <>
inline constexpr auto enumNames<HUDGate::StatusKind> = nameTable<HUDGate::StatusKind>({
    {HUDGate::StatusKind::ready, "ready"},
    {HUDGate::StatusKind::disconnected, "disconnected"},
    {HUDGate::StatusKind::scanning, "scanning"},
    {HUDGate::StatusKind::complete, "complete"},
});
} // namespace kelvarin

namespace kelvarin::HUDGate {
// A section still shows its waiting state while it scans, or while idle with its disk present.
bool isWaitingForMap(Phase phase, bool isDisconnected);
} // namespace kelvarin::HUDGate
