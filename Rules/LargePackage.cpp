/*
 * Tells what a folder package is from its extension: a row of a fixed table, else a generic answer
 * for other known package extensions, else none. Lookups by path go through the caller's cache
 * first and consult the table and the fallback only on a miss.
 */
#include "Rules/LargePackage.h"
#include "FileSystemPrimitives/PathComponents.h"

#include "Rules/PackageExtensions.h"

namespace kelvarin {

const std::unordered_map<std::string_view, LargePackage>& LargePackage::table() {
    // Built once, on the first call, and constant afterwards. The keys are views that own no text,
    // so they must point at string literals or other text that outlives the map.
    static const std::unordered_map<std::string_view, LargePackage> rows{
        {"app", {"Applications", "square.grid.2x2.fill", DataCategory::applications}},
        {"photoslibrary", {"Photos", "photo.on.rectangle.angled", DataCategory::media}},
        {"musiclibrary", {"Music", "music.note", DataCategory::media}},
        {"tvlibrary", {"TV", "tv", DataCategory::media}},
        {"imovielibrary", {"iMovie", "film", DataCategory::media}},
        {"fcpbundle", {"Final Cut Pro", "film", DataCategory::media}},
        {"logicx", {"Logic Pro", "music.note", DataCategory::media}},
        {"band", {"GarageBand", "music.note", DataCategory::media}},
        {"lrlibrary", {"Lightroom", "photo.on.rectangle.angled", DataCategory::media}},
        {"pvm", {"Parallels", "desktopcomputer", DataCategory::appData}},
        {"utm", {"UTM", "desktopcomputer", DataCategory::appData}},
        {"vmwarevm", {"VMware Fusion", "desktopcomputer", DataCategory::appData}},
        {"sparsebundle", {std::nullopt, "externaldrive.fill", DataCategory::applications}},
    };
    return rows;
}

std::optional<LargePackage> LargePackage::byType(std::string_view lowerCasedExtension) {
    // Linux has no type database that declares folder packages: the compiled-in extension set
    // stands in for it.
    if (!PackageExtensions::isPackageExtension(lowerCasedExtension))
        return std::nullopt;
    return LargePackage{std::nullopt, "shippingbox.fill", std::nullopt};
}

std::optional<LargePackage> LargePackage::forPath(std::string_view path, Cache& cache) {
    std::string extension = PackageExtensions::extension(lastComponent(path));
    if (extension.empty())
        return std::nullopt;
    // A stored none is an answer too: the test is whether the entry exists, not whether it holds a
    // package.
    if (const auto known = cache.find(extension); known != cache.end())
        return known->second;
    std::optional<LargePackage> answer;
    if (const auto row = table().find(extension); row != table().end())
        answer = row->second;
    else
        answer = byType(extension);
    // Absences are stored as well, so an unknown extension is worked out once per cache. The
    // extension is moved from here and must not be read afterwards.
    cache.emplace(std::move(extension), answer);
    return answer;
}

} // namespace kelvarin
