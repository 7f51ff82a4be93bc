#include "Features/ToolCards/DeveloperProjects.h"

#include "Rules/DeveloperCatalog.h"
#include "StorageEngine/SaturatingAdd.h"

#include <algorithm>
#include <unordered_map>

namespace kelvarin {

// Made for an open row's detail on every change of the section, over a thousand projects: the
// order is sorted as indices and the projects moved once into it.
DeveloperProjects::DeveloperProjects(const std::vector<DeveloperEntry>& entries) {
    std::unordered_map<std::string, std::size_t> index;
    index.reserve(entries.size());
    std::vector<Project> found;
    for (const DeveloperEntry& entry : entries) {
        std::string name =
            entry.projectName ? *entry.projectName : DeveloperCatalog::derivedDataProjectName(entry.name);
        std::string id = entry.match && entry.match->project ? entry.match->project->path : name;
        const Date activity = entry.activity();
        const auto [at, isNew] = index.try_emplace(id, found.size());
        if (isNew)
            found.push_back(Project{std::move(id), std::move(name), 0, activity});
        Project& project = found[at->second];
        project.size = saturatingAdd(project.size, entry.size);
        project.modified = std::max(project.modified, activity);
    }
    // Ids are unique, so the order is total and needs no stable sort.
    std::vector<std::size_t> order(found.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::ranges::sort(order, [&](std::size_t x, std::size_t y) {
        const Project& a = found[x];
        const Project& b = found[y];
        if (a.size != b.size)
            return a.size > b.size;
        if (a.name != b.name)
            return a.name < b.name;
        return a.id < b.id;
    });
    all.reserve(found.size());
    for (const std::size_t i : order)
        all.push_back(std::move(found[i]));
}

std::optional<DeveloperProjects::Remainder> DeveloperProjects::remainder() const {
    if (all.size() < 3)
        return std::nullopt;
    Remainder rest{static_cast<std::int64_t>(all.size() - 2), 0, all[2].modified};
    for (std::size_t i = 2; i < all.size(); ++i) {
        rest.size = saturatingAdd(rest.size, all[i].size);
        rest.newest = std::max(rest.newest, all[i].modified);
    }
    return rest;
}

} // namespace kelvarin
