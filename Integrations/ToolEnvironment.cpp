#include "Integrations/ToolEnvironment.h"

#include "FileSystemPrimitives/ProgramFolders.h"
#include "FileSystemPrimitives/SystemErrorText.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>

namespace kelvarin {

namespace {

std::string errorText(int code) {
    return systemErrorText(code);
}

std::optional<std::string> absoluteVariable(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || value[0] != '/')
        return std::nullopt;
    return std::string(value);
}

} // namespace

std::filesystem::path ToolWorkArea::defaultRoot(const std::string& home) {
    const std::string name = ProgramFolders::folderName("-tools");
    if (const auto runtime = absoluteVariable("XDG_RUNTIME_DIR"))
        return std::filesystem::path(*runtime) / name;
    if (const auto cache = absoluteVariable("XDG_CACHE_HOME"))
        return std::filesystem::path(*cache) / name;
    return std::filesystem::path(home) / ".cache" / name;
}

std::expected<ToolWorkArea, std::string> ToolWorkArea::open(const std::filesystem::path& root) {
    std::error_code error;
    std::filesystem::create_directories(root.parent_path(), error);
    if (::mkdir(root.c_str(), 0700) != 0 && errno != EEXIST)
        return std::unexpected(errorText(errno));
    struct stat info {};
    if (::lstat(root.c_str(), &info) != 0)
        return std::unexpected(errorText(errno));
    // A link, someone else's folder or one others may enter could be swapped or seeded under us.
    if (!S_ISDIR(info.st_mode))
        return std::unexpected(errorText(ENOTDIR));
    if (info.st_uid != ::geteuid() || (info.st_mode & 077) != 0)
        return std::unexpected(errorText(EPERM));
    for (std::filesystem::directory_iterator it(root, error), end; !error && it != end; it.increment(error)) {
        std::error_code ignored;
        std::filesystem::remove_all(it->path(), ignored);
    }
    return ToolWorkArea(root);
}

const std::expected<ToolWorkArea, std::string>& ToolWorkArea::shared(const std::string& home) {
    static const std::expected<ToolWorkArea, std::string> area = open(defaultRoot(home));
    return area;
}

std::expected<std::shared_ptr<const WorkFolder>, std::string> ToolWorkArea::makeWorkFolder() const {
    std::string pattern = (root_ / "tool-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        return std::unexpected(errorText(errno));
    return std::make_shared<const WorkFolder>(std::filesystem::path(pattern));
}

WorkFolder::~WorkFolder() {
    // A tool may leave links behind: they are removed, never followed.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

namespace ToolEnvironment {

const std::map<std::string, std::string>& fixed() {
    static const std::map<std::string, std::string> table{
        {"LANG", "en_US.UTF-8"},
        {"NO_COLOR", "1"},
        {"COREPACK_ENABLE_NETWORK", "0"},
        {"COREPACK_ENABLE_DOWNLOAD_PROMPT", "0"},
        {"COREPACK_ENABLE_AUTO_PIN", "0"},
        // Corepack notes the newest release it saw in ~/.cache/node/corepack/lastKnownGood.json.
        {"COREPACK_DEFAULT_TO_LATEST", "0"},
        // The update check notes when it last looked (npm beside its cache, pnpm in
        // ~/.local/state/pnpm, which reads its own prefix from version 9).
        {"npm_config_update_notifier", "false"},
        {"pnpm_config_update_notifier", "false"},
        {"npm_config_fund", "false"},
        // npm writes a debug log into its cache, ~/.npm/_logs, at every run: a look leaves nothing.
        {"npm_config_logs_max", "0"},
        // Yarn 1 writes the time of its update check into ~/.yarnrc; Yarn 2 and later keep their
        // telemetry in the global folder.
        {"YARN_DISABLE_SELF_UPDATE_CHECK", "true"},
        {"YARN_ENABLE_TELEMETRY", "0"},
        // pip notes its version check under ~/.cache/pip/selfcheck, and Python compiles a pip
        // installed with --user into __pycache__ folders in the home.
        {"PIP_DISABLE_PIP_VERSION_CHECK", "1"},
        {"PYTHONDONTWRITEBYTECODE", "1"},
        {"PIP_NO_INPUT", "1"},
    };
    return table;
}

std::map<std::string, std::string> variables(const ToolLaunch& launch, const std::string& home,
                                             const ToolWorkArea& area,
                                             const std::map<std::string, std::string>& extra) {
    auto result = fixed();
    result["HOME"] = home;
    result["TMPDIR"] = area.root().string();
    result["PATH"] = launch.binDirectory + ":/usr/bin:/bin:/usr/sbin:/sbin";
    for (const auto& [name, value] : launch.environment)
        result[name] = value;
    for (const auto& [name, value] : extra)
        result[name] = value;
    return result;
}

std::expected<CommandContext, std::string> context(const ToolLaunch& launch, const std::string& home,
                                                   const ToolWorkArea& area,
                                                   const std::map<std::string, std::string>& extra) {
    auto folder = area.makeWorkFolder();
    if (!folder)
        return std::unexpected(folder.error());
    return CommandContext{.environment = variables(launch, home, area, extra),
                          .currentDirectory = (*folder)->path(),
                          .workFolder = std::move(*folder)};
}

} // namespace ToolEnvironment

} // namespace kelvarin
