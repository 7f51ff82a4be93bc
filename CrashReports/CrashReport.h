#pragma once

#include <nlohmann/json_fwd.hpp>

#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvarin {

// What one crash leaves behind for the next start: the build that crashed, where, and the call
// stack as a JSON tree ({"callStacks": [{"threadAttributed", "callStackRootFrames": [...]}]}).
struct CrashDiagnostic {
    std::string build;
    std::string os;
    std::string arch;
    std::optional<std::int64_t> exceptionType;
    std::optional<std::int64_t> exceptionCode;
    std::optional<std::int64_t> signal;
    std::string callStackTree;

    friend bool operator==(const CrashDiagnostic&, const CrashDiagnostic&) = default;
};

// The running program's version texts, as its bundle information gives them (either may be
// missing).
struct RunningBundle {
    std::optional<std::string> build;        // CFBundleVersion
    std::optional<std::string> shortVersion; // CFBundleShortVersionString
};

// One crash as it is kept and sent: what crashed and which build, never files or folders.
struct CrashReport {
    using Clock = std::chrono::system_clock;

    struct Frame {
        std::string binary; // never holds "/"
        std::string uuid;
        std::int64_t offset = 0;
        friend bool operator==(const Frame&, const Frame&) = default;
    };

    std::string id;
    std::string build;
    std::optional<std::string> version;
    std::string os;
    std::string arch;
    std::optional<std::int64_t> exceptionType;
    std::optional<std::int64_t> exceptionCode;
    std::optional<std::int64_t> signal;
    std::vector<Frame> frames;
    Clock::time_point receivedAt;

    friend bool operator==(const CrashReport&, const CrashReport&) = default;

    static constexpr std::size_t maxFrames = 64;

    // Never fails: an unreadable call stack gives no frames. `id` is a new random UUID.
    static CrashReport make(const CrashDiagnostic& diagnostic, const RunningBundle& bundle,
                            Clock::time_point now);

    // The crashed thread's frames, innermost first, at most 64; unreadable input gives none.
    static std::vector<Frame> framesFrom(std::string_view callStackTree);

    // The sent form: compact, keys sorted, no "receivedAt"; the same report gives the same bytes.
    std::expected<std::string, std::string> encodedBody() const;
};

// The stored form of a report: one element of the pending list, with "receivedAt" as seconds
// since 2001-01-01 UTC. Reading fails on a missing required key or a value of another type.
namespace CrashReportCoding {
nlohmann::json stored(const CrashReport& report);
std::optional<CrashReport> fromStored(const nlohmann::json& value);
} // namespace CrashReportCoding

} // namespace kelvarin
