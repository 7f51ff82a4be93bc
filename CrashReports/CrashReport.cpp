#include "CrashReports/CrashReport.h"

#include "FileSystemPrimitives/JsonFields.h"
#include "FileSystemPrimitives/Uuid.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace kelvarin {
namespace {

using Json = nlohmann::json;

// Seconds between the Unix epoch and 2001-01-01 00:00:00 UTC, the stored dates' reference.
constexpr double referenceDateOffset = 978307200.0;
constexpr double storedDateLimit = 100 * 365.25 * 86400;

bool isMissing(const Json& object, const char* key) {
    return json::presentMember(object, key) == nullptr;
}

// The call-stack tree is read whole before any frame is taken, so a value of another type under
// any key that is read, in any stack or frame, makes the tree unreadable.
bool frameIsWellFormed(const Json& frame) {
    if (!frame.is_object())
        return false;
    if (!json::optionalText(frame, "binaryName") || !json::optionalText(frame, "binaryUUID") ||
        !json::optionalInteger(frame, "offsetIntoBinaryTextSegment"))
        return false;
    if (isMissing(frame, "subFrames"))
        return true;
    const Json& sub = frame.at("subFrames");
    return sub.is_array() && std::all_of(sub.begin(), sub.end(), frameIsWellFormed);
}

bool treeIsWellFormed(const Json& tree) {
    if (!tree.is_object() || !tree.contains("callStacks") || !tree.at("callStacks").is_array())
        return false;
    for (const Json& stack : tree.at("callStacks")) {
        if (!stack.is_object())
            return false;
        if (!isMissing(stack, "threadAttributed") && !stack.at("threadAttributed").is_boolean())
            return false;
        if (isMissing(stack, "callStackRootFrames"))
            continue;
        const Json& roots = stack.at("callStackRootFrames");
        if (!roots.is_array() || !std::all_of(roots.begin(), roots.end(), frameIsWellFormed))
            return false;
    }
    return true;
}

Json encodeFrames(const std::vector<CrashReport::Frame>& frames) {
    Json list = Json::array();
    for (const auto& frame : frames)
        list.push_back({{"binary", frame.binary}, {"uuid", frame.uuid}, {"offset", frame.offset}});
    return list;
}

Json bodyObject(const CrashReport& report) {
    Json object = {{"id", report.id},
                   {"build", report.build},
                   {"os", report.os},
                   {"arch", report.arch},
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

} // namespace

CrashReport CrashReport::make(const CrashDiagnostic& diagnostic, const RunningBundle& bundle,
                              Clock::time_point now) {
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
    const Json tree = Json::parse(callStackTree, nullptr, false);
    if (tree.is_discarded() || !treeIsWellFormed(tree))
        return {};
    const Json& stacks = tree.at("callStacks");
    if (stacks.empty())
        return {};
    const Json* chosen = &stacks.front();
    for (const Json& stack : stacks) {
        if (!isMissing(stack, "threadAttributed") && stack.at("threadAttributed").get<bool>()) {
            chosen = &stack;
            break;
        }
    }
    if (isMissing(*chosen, "callStackRootFrames") || chosen->at("callStackRootFrames").empty())
        return {};
    std::vector<Frame> result;
    const Json* current = &chosen->at("callStackRootFrames").front();
    while (current != nullptr && result.size() < maxFrames) {
        // The tree is well formed, so each read gives a value or none.
        const auto binary = json::optionalText(*current, "binaryName").value_or(std::nullopt);
        const auto uuid = json::optionalText(*current, "binaryUUID").value_or(std::nullopt);
        const auto offset =
            json::optionalInteger(*current, "offsetIntoBinaryTextSegment").value_or(std::nullopt);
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
    } catch (const Json::exception& error) {
        return std::unexpected(std::string(error.what()));
    }
}

namespace CrashReportCoding {

namespace {

std::expected<CrashReport::Frame, JsonDecodeError> storedFrame(const Json& frame) {
    CrashReport::Frame result;
    json::Reader read;
    read.take(json::text(frame, "binary"), result.binary);
    read.take(json::text(frame, "uuid"), result.uuid);
    read.take(json::integer(frame, "offset"), result.offset);
    return read.result(std::move(result));
}

} // namespace

Json stored(const CrashReport& report) {
    Json object = bodyObject(report);
    const double seconds =
        std::chrono::duration<double>(report.receivedAt.time_since_epoch()).count() - referenceDateOffset;
    object["receivedAt"] = seconds;
    return object;
}

std::optional<CrashReport> fromStored(const Json& value) {
    if (!value.is_object())
        return std::nullopt;
    CrashReport report;
    double received = 0;
    json::Reader read;
    read.take(json::text(value, "id"), report.id);
    read.take(json::text(value, "build"), report.build);
    read.take(json::optionalText(value, "version"), report.version);
    read.take(json::text(value, "os"), report.os);
    read.take(json::text(value, "arch"), report.arch);
    read.take(json::optionalInteger(value, "exceptionType"), report.exceptionType);
    read.take(json::optionalInteger(value, "exceptionCode"), report.exceptionCode);
    read.take(json::optionalInteger(value, "signal"), report.signal);
    read.take(json::list(value, "frames", storedFrame), report.frames);
    read.take(json::number(value, "receivedAt"), received);
    // A date past a century either side of 2001 was never written here, and the clock, or the age
    // worked out from it, could not hold it.
    if (!read.ok() || !(std::abs(received) <= storedDateLimit))
        return std::nullopt;
    // The list is sent as it is read back: it keeps only what framesFrom could have given, names
    // without a path and at most 64 of them, whoever wrote the settings file.
    std::erase_if(report.frames, [](const CrashReport::Frame& frame) { return frame.binary.contains('/'); });
    if (report.frames.size() > CrashReport::maxFrames)
        report.frames.resize(CrashReport::maxFrames);
    const double seconds = received + referenceDateOffset;
    report.receivedAt = CrashReport::Clock::time_point(
        std::chrono::duration_cast<CrashReport::Clock::duration>(std::chrono::duration<double>(seconds)));
    return report;
}

} // namespace CrashReportCoding

} // namespace kelvarin
