/*
 * Finds running applications by following each process's executable link to the bundle around it.
 * bundleOf maps the path to a bundle, and the bundle's own information supplies the identifier and
 * name. Processes that fail a step are skipped, and an unreadable process table gives an empty
 * list.
 */
#include "Features/Review/RunningApplications.h"

#include "FileSystemPrimitives/AppRegistry.h"
#include "FileSystemPrimitives/BundleInfo.h"

#include <set>
#include <system_error>

namespace kelvarin {
namespace {

// The bundle ("….app") directly in, or one plain folder below, an application folder.
std::optional<std::string> bundleOf(const std::string& executable, const std::vector<std::string>& folders) {
    for (const std::string& folder : folders) {
        // The slash test keeps "/opt/apps" from matching "/opt/apps2/x"; folders are therefore
        // expected without a trailing slash.
        if (folder.empty() || executable.size() <= folder.size() + 1 || !executable.starts_with(folder) ||
            executable[folder.size()] != '/')
            continue;
        std::size_t start = folder.size() + 1;
        // For folder "/opt/apps" and "/opt/apps/Tools/X.app/bin/x", the first pass sees "Tools",
        // the second "X.app", and the result is "/opt/apps/Tools/X.app".
        for (int depth = 0; depth < 2; ++depth) {
            const std::size_t slash = executable.find('/', start);
            if (slash == std::string::npos)
                break;
            if (std::string_view(executable).substr(start, slash - start).ends_with(".app"))
                return executable.substr(0, slash);
            start = slash + 1;
        }
    }
    return std::nullopt;
}

} // namespace

std::vector<RunningApplication> runningApplications() {
    return runningApplications("/proc", AppRegistry::applicationFolders());
}

std::vector<RunningApplication> runningApplications(const std::filesystem::path& processTable,
                                                    const std::vector<std::string>& applicationFolders) {
    std::vector<RunningApplication> out;
    std::set<std::string> seen;
    std::error_code error;
    for (std::filesystem::directory_iterator entry(processTable, error), end; !error && entry != end;
         entry.increment(error)) {
        const std::string pid = entry->path().filename().string();
        if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::error_code linkError;
        // Only the user's own processes let us read their executable link.
        const auto executable = std::filesystem::read_symlink(entry->path() / "exe", linkError);
        if (linkError)
            continue;
        const auto bundle = bundleOf(executable.string(), applicationFolders);
        // The bundle is marked as seen before its information is read, so one that cannot be used
        // is not read again for its other processes.
        if (!bundle || !seen.insert(*bundle).second)
            continue;
        const auto info = BundleInfo::read(*bundle);
        if (!info || !info->identifier || info->identifier->empty())
            continue;
        // value_or replaces only an absent name, so a present but empty one is caught on the next
        // line.
        const std::string name = info->displayName.value_or(info->name.value_or(*info->identifier));
        out.push_back({*info->identifier, name.empty() ? *info->identifier : name});
    }
    return out;
}

} // namespace kelvarin
