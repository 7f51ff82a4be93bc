#pragma once

#include "Integrations/ObjectTool.h"
#include "Integrations/ToolCatalog.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvarin {

// One runnable candidate: the executable as found (links not resolved), the folder put first on
// its search path, and the variables that folder needs.
struct ToolLaunch {
    std::string executable;
    std::string binDirectory;
    std::map<std::string, std::string> environment = {};

    friend bool operator==(const ToolLaunch&, const ToolLaunch&) = default;
};

// Finds tools only in fixed folders, never through our own search path.
struct ToolLocator {
    struct Place {
        std::string directory;
        std::map<std::string, std::string> environment = {};
        friend bool operator==(const Place&, const Place&) = default;
    };

    std::string home;
    // Put before every system folder (everything not under `home`); empty in the application.
    std::string root = {};

    std::vector<Place> places(const ToolProfile& profile) const;
    std::vector<Place> objectPlaces(ObjectTool tool) const;
    // Where distributions install flatpak.
    std::vector<Place> flatpakPlaces() const;
    // Existing executable regular files in search order, one per resolved file.
    std::vector<ToolLaunch> candidates(const std::vector<std::string>& names,
                                       const std::vector<Place>& places, bool needsNode) const;
    std::vector<ToolLaunch> launches(const ToolProfile& profile) const;
    // The "bin" folder of nvm's default Node.js version.
    std::optional<std::string> nvmBinDirectory() const;
    // Whether an Xcode application carries the simulator tool (never on Linux, where there is none).
    bool hasXcodeSimulatorTool() const;

    friend bool operator==(const ToolLocator&, const ToolLocator&) = default;
};

// Tries the candidates in order: the first answer `succeeded` accepts wins; when none does, the
// first candidate's answer stands (a later one never replaces it). `none` when there is no candidate.
template <typename Result, typename Try, typename Succeeded>
Result firstSuccessfulCandidate(const std::vector<ToolLaunch>& launches, Result none, Try tryOne,
                                Succeeded succeeded) {
    std::optional<Result> first;
    for (const auto& launch : launches) {
        auto result = tryOne(launch);
        if (succeeded(result))
            return result;
        if (!first)
            first = std::move(result);
    }
    return first ? std::move(*first) : std::move(none);
}

// Links followed: a regular file we may execute.
bool isExecutableRegularFile(const std::string& path);

} // namespace kelvarin
