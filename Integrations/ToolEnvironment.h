#pragma once

#include "Integrations/CommandRunning.h"
#include "Integrations/ToolLocator.h"

#include <expected>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

namespace kelvarin {

// One tool's work folder inside the work area, removed when the last context holding it goes: a
// command's folder goes when the command ends, not when the program starts again.
class WorkFolder final {
public:
    explicit WorkFolder(std::filesystem::path path) : path_(std::move(path)) {}
    ~WorkFolder();
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// The private folder that holds the tools' work folders: owned by us, mode 0700, never a shared
// temporary folder, where a planted .npmrc, .yarnrc or pip.conf would steer the tool.
class ToolWorkArea final {
public:
    // $XDG_RUNTIME_DIR/kelvarin-tools when that variable names an absolute folder, else
    // $XDG_CACHE_HOME (or ~/.cache) followed by /kelvarin-tools.
    static std::filesystem::path defaultRoot(const std::string& home);
    // Makes the folder (0700) when missing and checks it is a real folder of ours that nobody else
    // may enter. Work folders left by earlier runs are removed: opening is done once, at start.
    static std::expected<ToolWorkArea, std::string> open(const std::filesystem::path& root);
    // The process's one work area under defaultRoot(home), opened on first use: opening clears it,
    // so every tool caller shares this one.
    static const std::expected<ToolWorkArea, std::string>& shared(const std::string& home);

    const std::filesystem::path& root() const { return root_; }
    // A new, empty folder of our own (mkdtemp, 0700) inside the root, removed with whatever the tool
    // left in it once its last holder lets go; the error's text on failure.
    std::expected<std::shared_ptr<const WorkFolder>, std::string> makeWorkFolder() const;

    friend bool operator==(const ToolWorkArea&, const ToolWorkArea&) = default;

private:
    explicit ToolWorkArea(std::filesystem::path root) : root_(std::move(root)) {}
    std::filesystem::path root_;
};

// A complete, fixed environment for one located tool: nothing of our own environment is passed on.
namespace ToolEnvironment {

const std::map<std::string, std::string>& fixed();
// The fixed variables, HOME, TMPDIR (the work area, never a shared /tmp), PATH (the tool's folder
// first), then the launch's variables, then `extra`; later ones win.
std::map<std::string, std::string> variables(const ToolLaunch& launch, const std::string& home,
                                             const ToolWorkArea& area,
                                             const std::map<std::string, std::string>& extra);
// Those variables and a new work folder, which the context and its copies hold; the work folder's
// error text when it cannot be made.
std::expected<CommandContext, std::string> context(const ToolLaunch& launch, const std::string& home,
                                                   const ToolWorkArea& area,
                                                   const std::map<std::string, std::string>& extra);

} // namespace ToolEnvironment

} // namespace kelvarin
