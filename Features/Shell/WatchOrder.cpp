/*
 * Lists the folders inside the home that are to be watched first, without repeats. Each candidate
 * goes through one `add` step that trims, filters and keeps the first occurrence, so the order of
 * the calls is the order of the result. The overload without arguments gathers this user's places
 * and passes them on.
 */
#include "Features/Shell/WatchOrder.h"

#include "Features/Duplicates/DuplicateScope.h"
#include "FileSystemPrimitives/FileSystemEnvironment.h"
#include "FileSystemPrimitives/PathComponents.h"

#include <algorithm>
#include <string_view>

namespace kelvarin::WatchOrder {

std::vector<std::string> firstFolders(const std::string& home,
                                      const std::map<std::string, std::string>& userFolders,
                                      const RuleSet& rules) {
    std::vector<std::string> out;
    const auto add = [&](std::string folder) {
        // Trimmed before the duplicate check, so "/home/a/Music/" and "/home/a/Music" count as
        // one.
        while (folder.size() > 1 && folder.back() == '/')
            folder.pop_back();
        if (pathLiesWithin(folder, home) && folder != "/" && std::ranges::find(out, folder) == out.end())
            out.push_back(std::move(folder));
    };
    if (home.empty() || home == "/")
        return out;
    for (const auto& [name, folder] : userFolders)
        add(folder);
    const DuplicateHome duplicates = DuplicateHome::make(home, userFolders, home);
    for (const std::string& root : DuplicateScope::make(duplicates).roots)
        add(root);
    for (const auto* group : {&rules.cleanupRules, &rules.objectRules})
        for (const CleanupRule& rule : *group)
            for (const std::string& path : rule.paths) {
                // The place is the path up to the component that holds its first wildcard (a
                // pattern's text is cut here, not a path's, so the path helpers do not apply).
                const std::string_view written(path);
                const auto wildcard = written.find_first_of("*?[");
                const std::string_view plain = written.substr(0, wildcard);
                const auto cut = wildcard == std::string_view::npos ? plain.size() : plain.rfind('/');
                if (cut == std::string_view::npos || cut == 0)
                    continue;
                add(rules.resolve(plain.substr(0, cut)));
            }
    add(home);
    return out;
}

std::vector<std::string> firstFolders() {
    const std::string home = FileSystemEnvironment::homeFolderOrRoot();
    return firstFolders(home, FileSystemEnvironment::userFolders(),
                        RuleSet::builtInWithPlaces(home, FileSystemEnvironment::temporaryDirectory()));
}

} // namespace kelvarin::WatchOrder
