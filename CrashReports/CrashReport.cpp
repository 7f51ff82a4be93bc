#include "CrashReports/CrashReport.h"

#include "FileSystemPrimitives/Uuid.h"

#include <nlohmann/json.hpp>

namespace kelvarin {
namespace {

using nlohmann::json;

// Seconds between the Unix epoch and 2001-01-01 00:00:00 UTC, the stored dates' reference.
constexpr double referenceDateOffset = 978307200.0;

bool isMissing(const json& object, const char* key) {
    const auto it = object.find(key);
    return it == object.end() || it->is_null();
}

// Reads a key that may be missing or null; a present value of another type fails the read.
bool readText(const json& object, const char* key, std::optional<std::string>& out) {
    if (isMissing(object, key))
        return true;
    const json& value = object.at(key);
    if (!value.is_string())
        return false;
    out = value.get<std::string>();
    return true;
}

bool readInteger(const json& object, const char* key, std::optional<std::int64_t>& out) {
    if (isMissing(object, key))
        return true;
    const json& value = object.at(key);
    if (!value.is_number_integer())
        return false;
    out = value.get<std::int64_t>();
    return true;
}

// The call-stack tree is read whole before any frame is taken, so a value of another type under
// any key that is read, in any stack or frame, makes the tree unreadable.
bool frameIsWellFormed(const json& frame) {
    if (!frame.is_object())
        return false;
    std::optional<std::string> text;
    std::optional<std::int64_t> number;
    if (!readText(frame, "binaryName", text) || !readText(frame, "binaryUUID", text) ||
        !readInteger(frame, "offsetIntoBinaryTextSegment", number))
        return false;
    if (isMissing(frame, "subFrames"))
        return true;
    const json& sub = frame.at("subFrames");
    return sub.is_array() && std::all_of(sub.begin(), sub.end(), frameIsWellFormed);
}

bool treeIsWellFormed(const json& tree) {
    if (!tree.is_object() || !tree.contains("callStacks") || !tree.at("callStacks").is_array())
        return false;
    for (const json& stack : tree.at("callStacks")) {
        if (!stack.is_object())
            return false;
        if (!isMissing(stack, "threadAttributed") && !stack.at("threadAttributed").is_boolean())
            return false;
        if (isMissing(stack, "callStackRootFrames"))
            continue;
        const json& roots = stack.at("callStackRootFrames");
        if (!roots.is_array() || !std::all_of(roots.begin(), roots.end(), frameIsWellFormed))
            return false;
    }
    return true;
}

json encodeFrames(const std::vector<CrashReport::Frame>& frames) {
    json list = json::array();
    for (const auto& frame : frames)
        list.push_back({{"binary", frame.binary}, {"uuid", frame.uuid}, {"offset", frame.offset}});
    return list;
}

json bodyObject(const CrashReport& report) {
    json object = {{"id", report.id},     {"build", report.build},
                   {"os", report.os},     {"arch", report.arch},
                   {"frames", encodeFrames(report.frames)}};
    if (report.version)
        object["version"] = *report.version;
    if (report.exceptionType)
        object["exceptionType"] = *report.exceptionType;
    if (report.exceptionCode)
        object["exceptionCode"] = *report.exceptionCode;
    if (report.signal)
        object["signal"] = *report.signal;
    return object;
}

}  // namespace

CrashReport CrashReport::make(const CrashDiagnostic& diagnostic, const RunningBundle& bundle, Clock::time_point now) {
    CrashReport report;
    report.id = Uuid::random().text();
    report.build = diagnostic.build;
    // Only a crash of the running build may carry the running build's version.
    if (bundle.build && *bundle.build == diagnostic.build)
        report.version = bundle.shortVersion;
    report.os = diagnostic.os;
    report.arch = diagnostic.arch;
    report.exceptionType = diagnostic.exceptionType;
    report.exceptionCode = diagnostic.exceptionCode;
    report.signal = diagnostic.signal;
    report.frames = framesFrom(diagnostic.callStackTree);
    report.receivedAt = now;
    return report;
}

std::vector<CrashReport::Frame> CrashReport::framesFrom(std::string_view callStackTree) {
    const json tree = json::parse(callStackTree, nullptr, false);
    if (tree.is_discarded() || !treeIsWellFormed(tree))
        return {};
    const json& stacks = tree.at("callStacks");
    if (stacks.empty())
        return {};
    const json* chosen = &stacks.front();
    for (const json& stack : stacks) {
        if (!isMissing(stack, "threadAttributed") && stack.at("threadAttributed").get<bool>()) {
            chosen = &stack;
            break;
        }
    }
    if (isMissing(*chosen, "callStackRootFrames") || chosen->at("callStackRootFrames").empty())
        return {};
    std::vector<Frame> result;
    const json* current = &chosen->at("callStackRootFrames").front();
    while (current != nullptr && result.size() < maxFrames) {
        std::optional<std::string> binary;
        std::optional<std::string> uuid;
        std::optional<std::int64_t> offset;
        readText(*current, "binaryName", binary);
        readText(*current, "binaryUUID", uuid);
        readInteger(*current, "offsetIntoBinaryTextSegment", offset);
        // A path in place of a name is left out; the walk goes on through the frame.
        if (binary && uuid && offset && binary->find('/') == std::string::npos)
            result.push_back({.binary = *binary, .uuid = *uuid, .offset = *offset});
        // Only the first sub-frame of each level is the caller on the crashed thread.
        const bool hasCaller = !isMissing(*current, "subFrames") && !current->at("subFrames").empty();
        current = hasCaller ? &current->at("subFrames").front() : nullptr;
    }
    return result;
}

std::expected<std::string, std::string> CrashReport::encodedBody() const {
    try {
        // nlohmann keeps object keys sorted, which is the sent form's order.
        return bodyObject(*this).dump();
    } catch (const json::exception& error) {
        return std::unexpected(std::string(error.what()));
    }
}

namespace CrashReportCoding {

json stored(const CrashReport& report) {
    json object = bodyObject(report);
    const double seconds =
        std::chrono::duration<double>(report.receivedAt.time_since_epoch()).count() - referenceDateOffset;
    object["receivedAt"] = seconds;
    return object;
}

std::optional<CrashReport> fromStored(const json& value) {
    if (!value.is_object())
        return std::nullopt;
    CrashReport report;
    std::optional<std::string> id, build, os, arch;
    if (!readText(value, "id", id) || !readText(value, "build", build) || !readText(value, "version", report.version) ||
        !readText(value, "os", os) || !readText(value, "arch", arch) ||
        !readInteger(value, "exceptionType", report.exceptionType) ||
        !readInteger(value, "exceptionCode", report.exceptionCode) || !readInteger(value, "signal", report.signal))
        return std::nullopt;
    if (!id || !build || !os || !arch)
        return std::nullopt;
    report.id = *id;
    report.build = *build;
    report.os = *os;
    report.arch = *arch;
    const auto frames = value.find("frames");
    if (frames == value.end() || !frames->is_array())
        return std::nullopt;
    for (const json& frame : *frames) {
        std::optional<std::string> binary, uuid;
        std::optional<std::int64_t> offset;
        if (!frame.is_object() || !readText(frame, "binary", binary) || !readText(frame, "uuid", uuid) ||
            !readInteger(frame, "offset", offset) || !binary || !uuid || !offset)
            return std::nullopt;
        report.frames.push_back({.binary = *binary, .uuid = *uuid, .offset = *offset});
    }
    const auto received = value.find("receivedAt");
    if (received == value.end() || !received->is_number())
        return std::nullopt;
    const double seconds = received->get<double>() + referenceDateOffset;
    report.receivedAt = CrashReport::Clock::time_point(
        std::chrono::duration_cast<CrashReport::Clock::duration>(std::chrono::duration<double>(seconds)));
    return report;
}

}  // namespace CrashReportCoding

}  // namespace kelvarin
