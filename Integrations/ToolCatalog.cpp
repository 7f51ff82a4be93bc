/*
 * Holds the fixed table of package managers and builds the arguments for asking their version,
 * asking their cache folder and emptying it. profile() finds the row of a cleanup rule, and the
 * row's matchesFolder() then tells whether the folder the tool printed belongs to that rule. Both
 * folders pass through canonicalToolPath() before they are compared, as do the simulator test
 * set's folders. The table does not change once it is built, so its rows can be pointed to for as
 * long as the program runs.
 */
#include "Integrations/ToolCatalog.h"
#include "FileSystemPrimitives/PathComponents.h"

#include "Rules/ToolText.h"

#include <filesystem>
#include <system_error>

namespace kelvarin {

namespace {

// For pip, {"-m", "pip"} and {"cache", "purge"} give "-m pip cache purge"; an empty prefix leaves
// the arguments alone. The executable itself is not part of the result.
std::vector<std::string> joined(const std::vector<std::string>& prefix,
                                const std::vector<std::string>& rest) {
    auto result = prefix;
    result.insert(result.end(), rest.begin(), rest.end());
    return result;
}

std::string withoutLastComponent(const std::string& path) {
    return std::string(parentOf(path));
}

} // namespace

std::vector<std::string> ToolProfile::versionCommand() const {
    return joined(prefix, versionArguments);
}
std::vector<std::string> ToolProfile::locationCommand() const {
    return joined(prefix, locationArguments);
}
std::vector<std::string> ToolProfile::cleanCommand(const ToolVersion&) const {
    return joined(prefix, cleanArguments);
}

bool ToolProfile::matchesFolder(std::string_view reported, std::string_view ruleFolder) const {
    auto text = ToolText::trimWhitespace(reported);
    // Peels quotes from either end, paired or not, and trims again after each round, so spaces
    // inside the quotes go too.
    while (!text.empty() && (text.front() == '"' || text.back() == '"')) {
        if (text.front() == '"')
            text.remove_prefix(1);
        // The text may have been a single quote that the step above removed, and back() needs at
        // least one character.
        if (!text.empty() && text.back() == '"')
            text.remove_suffix(1);
        text = ToolText::trimWhitespace(text);
    }
    // Refuses empty output, messages and relative paths, which name no definite folder. It also
    // guarantees that `path` has a last character to look at below.
    if (!text.starts_with('/'))
        return false;
    std::string path(text);
    // Brings the printed folder to the level the rule uses. With `appending("_cacache")`,
    // "/h/.npm" is compared as "/h/.npm/_cacache"; with `parent`, the folder above the printed one
    // is compared.
    switch (match.kind) {
    case FolderMatch::Kind::same:
        break;
    case FolderMatch::Kind::parent:
        path = withoutLastComponent(path);
        break;
    case FolderMatch::Kind::appending:
        if (path.back() != '/')
            path.push_back('/');
        path += match.component;
        break;
    }
    return canonicalToolPath(path) == canonicalToolPath(ruleFolder);
}

std::string canonicalToolPath(std::string_view text) {
    if (text.empty())
        return "";
    const auto normal = std::filesystem::path(text).lexically_normal();
    std::error_code error;
    // A relative path is only normalised, since resolving it could tie it to the current
    // directory.
    auto resolved = normal.is_absolute() ? std::filesystem::weakly_canonical(normal, error) : normal;
    // When resolving fails, for instance for lack of permission, the normalised text still serves
    // for the comparison.
    std::string result = error ? normal.string() : resolved.string();
    // Normalising keeps a trailing slash, so "/a/" becomes "/a" here; the size test spares the
    // root.
    if (result.size() >= 2 && result.back() == '/')
        result.pop_back();
    return result;
}

namespace ToolCatalog {

// Version ranges leave out their upper end: Yarn 1.22 fits the first Yarn row, 4.1 the second, and
// 2.x or 3.x neither.
std::span<const ToolProfile> profiles() {
    // Never freed, as the object table: a tool check may still read it as the program exits.
    static const std::vector<ToolProfile>& table = *new std::vector<ToolProfile>{
        {.ruleID = "node.npm-cache",
         .name = "npm",
         .executables = {"npm"},
         .needsNode = true,
         .versionArguments = {"--version"},
         .minimum = {5, 0, 0},
         .below = {13, 0, 0},
         .locationArguments = {"config", "get", "cache"},
         .match = FolderMatch::appending("_cacache"),
         .cleanArguments = {"cache", "clean", "--force"},
         .displayCommand = "npm cache clean --force"},
        {.ruleID = "node.yarn-cache",
         .name = "Yarn",
         // Debian and Ubuntu package Yarn 1 as "yarnpkg" ("yarn" there may be cmdtest's, which
         // fails the version check and so never stands in for it); every other install of it has
         // that name too, so the command the rule shows is the one that runs.
         .executables = {"yarnpkg", "yarn"},
         .needsNode = true,
         .versionArguments = {"--version"},
         .minimum = {1, 0, 0},
         .below = {2, 0, 0},
         .locationArguments = {"cache", "dir"},
         .match = FolderMatch::parent(),
         .cleanArguments = {"cache", "clean"},
         .displayCommand = "yarnpkg cache clean"},
        {.ruleID = "node.yarn-berry-cache",
         .name = "Yarn",
         .executables = {"yarn", "yarnpkg"},
         .needsNode = true,
         .versionArguments = {"--version"},
         .minimum = {4, 0, 0},
         .below = {5, 0, 0},
         .locationArguments = {"config", "get", "globalFolder"},
         .match = FolderMatch::appending("cache"),
         .cleanArguments = {"cache", "clean", "--all"},
         .displayCommand = "yarn cache clean --all"},
        {.ruleID = "node.pnpm-store",
         .name = "pnpm",
         .executables = {"pnpm"},
         .needsNode = false,
         .versionArguments = {"--version"},
         .minimum = {7, 0, 0},
         .below = {13, 0, 0},
         .locationArguments = {"store", "path"},
         .match = FolderMatch::parent(),
         .cleanArguments = {"store", "prune"},
         .displayCommand = "pnpm store prune"},
        {.ruleID = "python.pip-cache",
         .name = "pip",
         .executables = {"python3"},
         .prefix = {"-m", "pip"},
         .needsNode = false,
         .versionArguments = {"--version"},
         .minimum = {20, 1, 0},
         .below = {27, 0, 0},
         .locationArguments = {"cache", "dir"},
         .match = FolderMatch::same(),
         .cleanArguments = {"cache", "purge"},
         .displayCommand = "python3 -m pip cache purge"},
    };
    return table;
}

// Looks up by rule and not by name, as two rows are both named "Yarn". The pointer leads into the
// table, so the caller must not free it; an unknown rule gives null.
const ToolProfile* profile(std::string_view ruleID) {
    for (const auto& row : profiles()) {
        if (row.ruleID == ruleID)
            return &row;
    }
    return nullptr;
}

} // namespace ToolCatalog

} // namespace kelvarin
