#include "Integrations/ObjectTool.h"

#include "FileSystemPrimitives/PropertyList.h"
#include "Integrations/ToolCatalog.h"
#include "Rules/ToolText.h"

#include <algorithm>

namespace kelvarin {

namespace {

std::string underHome(const std::string& home, const std::string& text) {
    if (text == "~")
        return home;
    if (text.starts_with("~/"))
        return home + text.substr(1);
    return text;
}

} // namespace

DockerEngines DockerEngines::of(const std::string& home, const XdgBases::Lookup& lookup) {
    const XdgBases bases = XdgBases::resolve(lookup);
    DockerEngines engines;
    engines.desktopFolder = home + "/.docker/desktop/vms";
    engines.rootlessFolder = underHome(home, bases.data) + "/docker";
    // A socket path is only built from an absolute folder without a comma or a quote in it.
    if (const char* runtime = lookup("XDG_RUNTIME_DIR");
        runtime != nullptr && runtime[0] == '/' &&
        std::string_view(runtime).find_first_of(",\"'") == std::string_view::npos)
        engines.runtimeFolder = runtime;
    return engines;
}

std::optional<DockerEngine> DockerEngines::at(std::string_view folder) const {
    if (!folder.starts_with('/'))
        return std::nullopt;
    const std::string wanted = canonicalToolPath(folder);
    const std::pair<const std::string*, DockerEngine> places[] = {
        {&desktopFolder, DockerEngine::desktop},
        {&rootlessFolder, DockerEngine::rootless},
        {&engineFolder, DockerEngine::engine},
    };
    for (const auto& [place, engine] : places)
        if (place->starts_with('/') && canonicalToolPath(*place) == wanted)
            return engine;
    return std::nullopt;
}

std::map<std::string, std::string> DockerEngines::environment(DockerEngine engine) const {
    switch (engine) {
    case DockerEngine::desktop:
        return {{"DOCKER_CONTEXT", "desktop-linux"}};
    case DockerEngine::rootless:
        // The socket the rootless daemon listens on, which the setup tool's "rootless" context also
        // names; without a runtime folder only that context knows where it is.
        if (runtimeFolder.empty())
            return {{"DOCKER_CONTEXT", "rootless"}};
        return {{"DOCKER_HOST", "unix://" + runtimeFolder + "/docker.sock"}};
    case DockerEngine::engine:
        // The default context with DOCKER_HOST unset: /var/run/docker.sock. Named, so a current
        // context in the user's CLI settings does not steer it elsewhere.
        return {{"DOCKER_CONTEXT", "default"}};
    }
    return {};
}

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
    case ObjectTool::flatpak:
        return "flatpak";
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
        // Which engine is asked comes from the anchor (DockerEngines::environment).
        return {{"DOCKER_CLI_HINTS", "false"}};
    case ObjectTool::homebrew:
        return {{"HOMEBREW_NO_AUTO_UPDATE", "1"},      {"HOMEBREW_NO_ANALYTICS", "1"},
                {"HOMEBREW_NO_INSTALL_FROM_API", "1"}, {"HOMEBREW_NO_AUTOREMOVE", "1"},
                {"HOMEBREW_NO_ENV_HINTS", "1"},        {"HOMEBREW_NO_COLOR", "1"}};
    case ObjectTool::simctl:
    case ObjectTool::ollama:
    case ObjectTool::flatpak: // its installations' places come with the probe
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
        // 20.10 is what Debian 12's and Ubuntu 22.04's own packages hold; every command run here
        // answers there in the same form.
        return (version.major == 20 && version.minor >= 10) || (version.major >= 21 && version.major <= 29);
    case ObjectTool::simctl:
        return version.major >= 15 && version.major <= 27;
    case ObjectTool::homebrew:
        return version.major >= 4 && version.major <= 7;
    case ObjectTool::ollama:
        return version.major == 0 && version.minor >= 3;
    case ObjectTool::flatpak:
        return version.major == 1 && version.minor >= 6;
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
        // Without Docker Desktop's or the rootless daemon's context its engine is not there to ask.
        // The 20.10 client words a missing context as 'context "desktop-linux" does not exist'.
        return holds({"cannot connect to the docker daemon", "is the docker daemon running",
                      "failed to connect to the docker api", ": context not found"}) ||
               (holds({"unable to resolve docker endpoint: context \""}) && holds({"\" does not exist"}));
    case ObjectTool::ollama:
        return holds({"could not connect to ollama", "could not connect to a running"});
    case ObjectTool::simctl:
    case ObjectTool::homebrew:
    case ObjectTool::flatpak:
        return false;
    }
    return false;
}

} // namespace ObjectTools

} // namespace kelvarin
