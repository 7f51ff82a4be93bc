#pragma once

#include "FileSystemPrimitives/EnumText.h"
#include "Integrations/CommandRunning.h"
#include "Integrations/ToolVersion.h"

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvarin {

// The four tools that own objects the application lists and deletes through the tool itself.
enum class ObjectTool { docker, simctl, homebrew, ollama };

template <>
inline constexpr auto enumNames<ObjectTool> = nameTable<ObjectTool>({
    {ObjectTool::docker, "docker"},
    {ObjectTool::simctl, "simctl"},
    {ObjectTool::homebrew, "homebrew"},
    {ObjectTool::ollama, "ollama"},
});

namespace ObjectTools {

// The file name the locator looks for ("xcrun" for the simulator tool).
std::string_view executable(ObjectTool tool);
// Put before every listing and delete command, never before the version probe.
std::vector<std::string> commandPrefix(ObjectTool tool);
std::vector<std::string> versionArguments(ObjectTool tool);
// Merged over the tool environment; these win.
std::map<std::string, std::string> environment(ObjectTool tool);
// The version from a version probe that exited with 0 (docker, homebrew, ollama).
std::optional<ToolVersion> version(ObjectTool tool, std::string_view standardOutput);
// The version of the Xcode application holding the path "xcrun --find simctl" printed.
std::optional<ToolVersion> xcodeVersion(std::string_view standardOutput);
bool supports(ObjectTool tool, const ToolVersion& version);
// Whether a failed listing says the tool's background service is not running.
bool isNotRunning(ObjectTool tool, const CommandOutput& output);

} // namespace ObjectTools

} // namespace kelvarin
