#pragma once

#include "FileSystemPrimitives/EnumText.h"
#include "Integrations/CommandRunning.h"
#include "Integrations/ToolVersion.h"
#include "Rules/LinuxPlaces.h"

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvarin {

// The tools that own objects the application lists and deletes through the tool itself.
enum class ObjectTool { docker, simctl, homebrew, ollama, flatpak };

template <>
inline constexpr auto enumNames<ObjectTool> = nameTable<ObjectTool>({
    {ObjectTool::docker, "docker"},
    {ObjectTool::simctl, "simctl"},
    {ObjectTool::homebrew, "homebrew"},
    {ObjectTool::ollama, "ollama"},
    {ObjectTool::flatpak, "flatpak"},
});

// The Docker setups whose objects are listed, each named by the CLI context that reaches it: Docker
// Desktop's virtual machine, the user's rootless daemon and the system's daemon.
enum class DockerEngine { desktop, rootless, engine };

template <>
inline constexpr auto enumNames<DockerEngine> = nameTable<DockerEngine>({
    {DockerEngine::desktop, "desktop-linux"},
    {DockerEngine::rootless, "rootless"},
    {DockerEngine::engine, "default"},
});

// Where each engine keeps its data on this machine and how the CLI reaches it. An engine is only
// ever asked about the folder it owns, so a listing made at one anchor never reaches another daemon.
struct DockerEngines {
    std::string desktopFolder;                    // ~/.docker/desktop/vms
    std::string rootlessFolder;                   // $XDG_DATA_HOME/docker
    std::string engineFolder = "/var/lib/docker"; // the daemon's default data root
    std::string runtimeFolder;                    // $XDG_RUNTIME_DIR, empty when unset

    static DockerEngines of(const std::string& home, const XdgBases::Lookup& lookup);
    // The engine whose data is the folder; none for any other folder.
    std::optional<DockerEngine> at(std::string_view folder) const;
    // Merged over the tool's variables. Never the user's DOCKER_HOST or DOCKER_CONTEXT.
    std::map<std::string, std::string> environment(DockerEngine engine) const;

    friend bool operator==(const DockerEngines&, const DockerEngines&) = default;
};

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
