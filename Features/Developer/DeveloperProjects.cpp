/*
 * Groups developer entries into projects, each with a summed size and its latest activity, and
 * sums up what lies past the first two. The constructor builds and sorts the list; remainder()
 * relies on that order, so the two projects it skips are the largest.
 */
#include "Features/Developer/DeveloperProjects.h"

#include "Rules/DeveloperCatalog.h"
#include "StorageEngine/SaturatingAdd.h"

#include <algorithm>
#include <unordered_map>

namespace kelvarin {

DeveloperProjects::DeveloperProjects(const std::vector<DeveloperEntry>& entries) {
    std::unordered_map<std::string, std::size_t> index;
    for (const DeveloperEntry& entry : entries) {
        std::string name =
            entry.projectName ? *entry.projectName : DeveloperCatalog::derivedDataProjectName(entry.name);
        std::string id = entry.match && entry.match->project ? entry.match->project->path : name;
        const Date activity = entry.activity();
        // The map holds positions in all, not pointers, since push_back may move the projects. The
        // id is copied as the key before it is moved below.
        const auto [at, isNew] = index.try_emplace(id, all.size());
        if (isNew)
            all.push_back(Project{std::move(id), std::move(name), 0, activity});
        Project& project = all[at->second];
        project.size = saturatingAdd(project.size, entry.size);
        project.modified = std::max(project.modified, activity);
    }
    std::ranges::stable_sort(all, [](const Project& a, const Project& b) {
        if (a.size != b.size)
            return a.size > b.size;
        if (a.name != b.name)
            return a.name < b.name;
        return a.id < b.id;
    });
}

std::optional<DeveloperProjects::Remainder> DeveloperProjects::remainder() const {
    if (all.size() < 3)
        return std::nullopt;
    // With five projects the count is 3 and the sum starts at index 2.
    Remainder rest{static_cast<std::int64_t>(all.size() - 2), 0, all[2].modified};
    for (std::size_t i = 2; i < all.size(); ++i) {
        rest.size = saturatingAdd(rest.size, all[i].size);
        rest.newest = std::max(rest.newest, all[i].modified);
    }
    return rest;
}

} // namespace kelvarin
