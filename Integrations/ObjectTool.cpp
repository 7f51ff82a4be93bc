#include "Integrations/ObjectTool.h"

#include "FileSystemPrimitives/PropertyList.h"
#include "Rules/ToolText.h"

#include <algorithm>

namespace kelvarin {

namespace ObjectTools {

std::string_view executable(ObjectTool tool) {
    switch (tool) {
    case ObjectTool::docker:
        return "docker";
    case ObjectTool::simctl:
        return "xcrun";
    case ObjectTool::homebrew:
        return "brew";
    case ObjectTool::ollama:
        return "ollama";
    }
    return {};
}

std::vector<std::string> commandPrefix(ObjectTool tool) {
    if (tool == ObjectTool::simctl)
        return {"simctl"};
    return {};
}

std::vector<std::string> versionArguments(ObjectTool tool) {
    if (tool == ObjectTool::simctl)
        return {"--find", "simctl"};
    return {"--version"};
}

std::map<std::string, std::string> environment(ObjectTool tool) {
    switch (tool) {
    case ObjectTool::docker:
        // The rules anchor at Docker Desktop's disk image (~/.docker/desktop/vms), so the objects
        // listed and deleted are those of the engine in that image: the CLI's "desktop-linux"
        // context. The fixed environment leaves DOCKER_HOST unset; without that context the
        // command fails, and no other engine's objects are ever listed or deleted.
        return {{"DOCKER_CLI_HINTS", "false"}, {"DOCKER_CONTEXT", "desktop-linux"}};
    case ObjectTool::homebrew:
        return {{"HOMEBREW_NO_AUTO_UPDATE", "1"},      {"HOMEBREW_NO_ANALYTICS", "1"},
                {"HOMEBREW_NO_INSTALL_FROM_API", "1"}, {"HOMEBREW_NO_AUTOREMOVE", "1"},
                {"HOMEBREW_NO_ENV_HINTS", "1"},        {"HOMEBREW_NO_COLOR", "1"}};
    case ObjectTool::simctl:
    case ObjectTool::ollama:
        return {};
    }
    return {};
}

std::optional<ToolVersion> version(ObjectTool tool, std::string_view standardOutput) {
    const auto lines = ToolText::lines(standardOutput);
    std::optional<std::string_view> line;
    if (tool == ObjectTool::ollama) {
        const auto found = std::find_if(lines.rbegin(), lines.rend(), [](std::string_view l) {
            return l.find("version") != std::string_view::npos;
        });
        if (found != lines.rend())
            line = *found;
    } else if (!lines.empty()) {
        line = lines.front();
    }
    if (!line)
        return std::nullopt;
    return ToolVersion::parse(*line);
}

std::optional<ToolVersion> xcodeVersion(std::string_view standardOutput) {
    const auto path = ToolText::trimWhitespace(standardOutput);
    if (!path.starts_with('/'))
        return std::nullopt;
    constexpr std::string_view marker = ".app/Contents/Developer/";
    const auto at = path.find(marker);
    if (at == std::string_view::npos)
        return std::nullopt;
    const auto file = std::string(path.substr(0, at)) + ".app/Contents/version.plist";
    const auto list = PropertyList::readFile(file);
    if (!list || !list->isDictionary())
        return std::nullopt;
    const auto text = list->string("CFBundleShortVersionString");
    if (!text)
        return std::nullopt;
    return ToolVersion::parse(*text);
}

bool supports(ObjectTool tool, const ToolVersion& version) {
    switch (tool) {
    case ObjectTool::docker:
        return version.major >= 24 && version.major <= 29;
    case ObjectTool::simctl:
        return version.major >= 15 && version.major <= 27;
    case ObjectTool::homebrew:
        return version.major >= 4 && version.major <= 7;
    case ObjectTool::ollama:
        return version.major == 0 && version.minor >= 3;
    }
    return false;
}

bool isNotRunning(ObjectTool tool, const CommandOutput& output) {
    const auto text = ToolText::lowercasedAscii(output.standardError + "\n" + output.standardOutput);
    const auto holds = [&](std::initializer_list<std::string_view> phrases) {
        return std::any_of(phrases.begin(), phrases.end(),
                           [&](std::string_view p) { return text.find(p) != std::string::npos; });
    };
    switch (tool) {
    case ObjectTool::docker:
        // Without Docker Desktop's context its engine is not there to ask.
        return holds({"cannot connect to the docker daemon", "is the docker daemon running",
                      "failed to connect to the docker api", "context \"desktop-linux\": context not found"});
    case ObjectTool::ollama:
        return holds({"could not connect to ollama", "could not connect to a running"});
    case ObjectTool::simctl:
    case ObjectTool::homebrew:
        return false;
    }
    return false;
}

} // namespace ObjectTools

} // namespace kelvarin
