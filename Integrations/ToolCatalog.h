#pragma once

#include "Integrations/ToolVersion.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kelvarin {

// How the folder a tool prints relates to the folder the cleanup rule matched.
struct FolderMatch {
    enum class Kind { same, appending, parent } kind = Kind::same;
    std::string component; // the added last component of `appending`

    static FolderMatch same() { return {}; }
    static FolderMatch appending(std::string component) { return {Kind::appending, std::move(component)}; }
    static FolderMatch parent() { return {Kind::parent, {}}; }

    friend bool operator==(const FolderMatch&, const FolderMatch&) = default;
};

// A package manager whose cache is emptied by its own command.
struct ToolProfile {
    std::string ruleID = {};
    std::string name = {};
    std::vector<std::string> executables = {};
    std::vector<std::string> prefix = {};
    // A found executable counts only when `node` lies in the same folder.
    bool needsNode = false;
    std::vector<std::string> versionArguments = {};
    // Supported versions: at least `minimum`, below `below`.
    ToolVersion minimum = {};
    ToolVersion below = {};
    std::vector<std::string> locationArguments = {};
    FolderMatch match = {};
    // The same for every supported version.
    std::vector<std::string> cleanArguments = {};
    std::string displayCommand = {};

    bool supports(const ToolVersion& version) const { return version >= minimum && version < below; }
    std::vector<std::string> versionCommand() const;
    std::vector<std::string> locationCommand() const;
    std::vector<std::string> cleanCommand(const ToolVersion& version) const;
    // Whether the text the tool printed for `locationArguments` designates `ruleFolder`.
    bool matchesFolder(std::string_view reported, std::string_view ruleFolder) const;

    friend bool operator==(const ToolProfile&, const ToolProfile&) = default;
};

// The form in which folders named by tools are compared: "." and ".." removed, links resolved as
// far as the path exists, one trailing "/" dropped (the root stays "/").
std::string canonicalToolPath(std::string_view path);

namespace ToolCatalog {

std::span<const ToolProfile> profiles();
const ToolProfile* profile(std::string_view ruleID);

} // namespace ToolCatalog

} // namespace kelvarin
