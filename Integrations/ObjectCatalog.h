#pragma once

#include "FileSystemPrimitives/EnumText.h"
#include "Integrations/ObjectTool.h"
#include "Rules/ToolObjectID.h"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kelvarin {

// The kind of an object a tool owns. Same ten names as the rules' ToolObjectKind, in another
// order; the two are matched by text.
enum class ObjectKind {
    dockerContainer,
    dockerVolume,
    dockerImage,
    dockerBuildCache,
    simulatorDevice,
    simulatorTestSet,
    simulatorRuntime,
    homebrewFormula,
    ollamaModel,
    flatpakApp,
};

template <>
inline constexpr auto enumNames<ObjectKind> = nameTable<ObjectKind>({
    {ObjectKind::dockerContainer, "dockerContainer"},
    {ObjectKind::dockerVolume, "dockerVolume"},
    {ObjectKind::dockerImage, "dockerImage"},
    {ObjectKind::dockerBuildCache, "dockerBuildCache"},
    {ObjectKind::simulatorDevice, "simulatorDevice"},
    {ObjectKind::simulatorTestSet, "simulatorTestSet"},
    {ObjectKind::simulatorRuntime, "simulatorRuntime"},
    {ObjectKind::homebrewFormula, "homebrewFormula"},
    {ObjectKind::ollamaModel, "ollamaModel"},
    {ObjectKind::flatpakApp, "flatpakApp"},
});

ObjectKind objectKind(ToolObjectKind kind);
ToolObjectKind toolObjectKind(ObjectKind kind);

// The facts a reader attaches to an object; their names are the keys a Review item stores.
enum class ObjectFact {
    image,
    status,
    created,
    project,
    tags,
    runtime,
    deviceType,
    unavailable,
    versions,
    digest,
    totalBytes,
    modified,
    // A Docker volume's labels, "key=value" pairs sorted by key and joined with ",".
    labels,
    // Present when the object must not be deleted; the text is a reason word ("running", "inUse",
    // "severalTags", "otherFolder", "empty", "notDeletable", "needsAdministrator").
    blocked,
};

template <>
inline constexpr auto enumNames<ObjectFact> = nameTable<ObjectFact>({
    {ObjectFact::image, "image"},
    {ObjectFact::status, "status"},
    {ObjectFact::created, "created"},
    {ObjectFact::project, "project"},
    {ObjectFact::tags, "tags"},
    {ObjectFact::runtime, "runtime"},
    {ObjectFact::deviceType, "deviceType"},
    {ObjectFact::unavailable, "unavailable"},
    {ObjectFact::versions, "versions"},
    {ObjectFact::digest, "digest"},
    {ObjectFact::totalBytes, "totalBytes"},
    {ObjectFact::modified, "modified"},
    {ObjectFact::labels, "labels"},
    {ObjectFact::blocked, "blocked"},
});

struct InventoryObject {
    ObjectKind kind;
    // What the tool's delete command takes.
    std::string id;
    std::string name;
    std::optional<std::int64_t> bytes = {};
    std::map<ObjectFact, std::string> facts = {};
    // The folder on disk that holds the object, when known.
    std::optional<std::string> folder = {};

    friend bool operator==(const InventoryObject&, const InventoryObject&) = default;
};

// The identifier check that guards every delete command: the kind's whole-text shape on top of
// ToolObjectID's refusals (selectors such as "all", a leading "-", blanks, control characters).
// The singleton kinds accept only their fixed id.
bool isValidID(ObjectKind kind, std::string_view id);
// The one id of a kind that stands for all its objects ("build-cache", "testing"); none for others.
std::optional<std::string_view> fixedID(ObjectKind kind);

// "1.5GB", "512 MiB", "12kB" at the start of the text (after horizontal space): a byte count.
// Nothing for anything else, and for counts that do not fit 64 bits.
std::optional<std::int64_t> parseByteSize(std::string_view text);

// Sums that stay absent instead of wrapping.
std::optional<std::int64_t> checkedAdd(std::optional<std::int64_t> a, std::optional<std::int64_t> b);

// One object rule: the tool, the listing queries and the delete command.
struct ObjectProfile {
    std::string ruleID;
    ObjectTool tool;
    ObjectKind kind;
    std::vector<std::vector<std::string>> queries;
    // "<...>" arguments stand for the object's id.
    std::vector<std::string> deleteTemplate;

    // "Docker", "Xcode", "Homebrew", "Ollama", "Flatpak".
    std::string_view toolName() const;
    // As shown to a person: "xcrun simctl delete <UDID>".
    std::string displayCommand() const;
    // The delete command's arguments after the executable, the tool's prefix included; nothing when
    // the id fails the identifier check.
    std::optional<std::vector<std::string>> deleteArguments(std::string_view id) const;

    friend bool operator==(const ObjectProfile&, const ObjectProfile&) = default;
};

namespace ObjectCatalog {

std::span<const ObjectProfile> all();
const ObjectProfile* profile(std::string_view ruleID);

} // namespace ObjectCatalog

} // namespace kelvarin
