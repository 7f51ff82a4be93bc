/*
 * Looks for each absent ecosystem's commands in a fixed list of folders under `root` and `home`,
 * and returns the ecosystems that have one. The command table says which names count for which
 * ecosystem; Android also passes on its SDK folder alone. No result is kept between calls, so a
 * later call sees what has been installed since.
 */
#include "Features/Developer/DeveloperToolPresence.h"

#include "Integrations/ToolLocator.h"

#include <sys/stat.h>

#include <string_view>

namespace kelvarin {

namespace {

struct Commands {
    std::string_view ecosystem;
    std::vector<std::string_view> names;
};

// The commands that tell a tool is there; the README's limits list them.
const std::vector<Commands>& commandTable() {
    static const std::vector<Commands> table{
        {"docker", {"docker"}},
        {"android", {"sdkmanager", "adb", "emulator"}},
        {"llm", {"ollama", "lms"}},
        {"ai-coding", {"cursor", "claude", "codex"}},
    };
    return table;
}

// `stat` follows links, so a link to a folder counts; a path that is missing or can't be examined
// gives false.
bool isFolder(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace

std::set<std::string> DeveloperToolPresence::installed(const std::vector<std::string>& absent) const {
    // The system's and the package managers' folders, then the users' own installers' folders.
    const std::vector<std::string> folders{
        root + "/usr/local/bin",
        root + "/usr/bin",
        root + "/opt/homebrew/bin",
        root + "/home/linuxbrew/.linuxbrew/bin",
        root + "/snap/bin",
        home + "/.local/bin",
        home + "/.npm-global/bin",
        home + "/.lmstudio/bin",
        home + "/Android/Sdk/platform-tools",
        home + "/Android/Sdk/cmdline-tools/latest/bin",
        home + "/Android/Sdk/emulator",
    };
    std::set<std::string> found;
    for (const std::string& ecosystem : absent) {
        if (ecosystem == "android" && isFolder(home + "/Android/Sdk")) {
            found.insert(ecosystem);
            continue;
        }
        // An ecosystem without a row in the table matches nothing and stays out of the result.
        for (const Commands& commands : commandTable()) {
            if (commands.ecosystem != ecosystem)
                continue;
            // `found` is asked before the disk, so the first hit ends the probing: "llm" costs at
            // most 2 names in 11 folders, 22 probes.
            for (const std::string& folder : folders)
                for (std::string_view name : commands.names)
                    if (!found.contains(ecosystem) &&
                        isExecutableRegularFile(folder + "/" + std::string(name)))
                        found.insert(ecosystem);
        }
    }
    return found;
}

} // namespace kelvarin
