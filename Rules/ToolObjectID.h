#pragma once

#include "FileSystemPrimitives/EnumText.h"

#include <expected>
#include <string>
#include <string_view>

namespace kelvarin {

// Kind of object an outside tool lists.
enum class ToolObjectKind {
    dockerContainer,
    dockerVolume,
    dockerImage,
    dockerBuildCache,
    simulatorRuntime,
    homebrewFormula,
    ollamaModel,
    simulatorDevice,
    simulatorTestSet,
    flatpakApp
};
template <>
inline constexpr auto enumNames<ToolObjectKind> = nameTable<ToolObjectKind>({
    {ToolObjectKind::dockerContainer, "dockerContainer"},
    {ToolObjectKind::dockerVolume, "dockerVolume"},
    {ToolObjectKind::dockerImage, "dockerImage"},
    {ToolObjectKind::dockerBuildCache, "dockerBuildCache"},
    {ToolObjectKind::simulatorRuntime, "simulatorRuntime"},
    {ToolObjectKind::homebrewFormula, "homebrewFormula"},
    {ToolObjectKind::ollamaModel, "ollamaModel"},
    {ToolObjectKind::simulatorDevice, "simulatorDevice"},
    {ToolObjectKind::simulatorTestSet, "simulatorTestSet"},
    {ToolObjectKind::flatpakApp, "flatpakApp"},
});

// Objects of these kinds are folders on disk, looked up and measured by path like file items.
bool isFolder(ToolObjectKind kind);
bool isDocker(ToolObjectKind kind);

struct ToolObjectIDError {
    enum class Kind { empty, tooLong, startsWithDash, reservedWord, invalidCharacter, badShape } kind;
    friend bool operator==(const ToolObjectIDError&, const ToolObjectIDError&) = default;
};

// The id of an object an outside tool lists, checked before it can reach a command line. A tool
// reads words such as "all" or "booted" and anything beginning with "-" as selectors or options,
// so such a text never becomes an id, whatever the tool printed.
class ToolObjectID final {
public:
    static std::expected<ToolObjectID, ToolObjectIDError> make(ToolObjectKind kind, std::string_view text);

    ToolObjectKind kind() const { return kind_; }
    const std::string& value() const { return value_; }

    friend bool operator==(const ToolObjectID&, const ToolObjectID&) = default;

private:
    ToolObjectID(ToolObjectKind kind, std::string value) : kind_(kind), value_(std::move(value)) {}

    ToolObjectKind kind_;
    std::string value_;
};

} // namespace kelvarin
