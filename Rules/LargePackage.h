#pragma once

#include "Rules/CategoryRule.h"

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace kelvarin {

// What a package bundle is, judged from its name's extension alone: the application that owns such
// bundles, the symbol that pictures it and the data category it counts for. Never reads the disk.
struct LargePackage {
    // English text; the "app" row's owner is looked up for translation by the views.
    std::optional<std::string> owner;
    std::string symbol;
    std::optional<DataCategory> category;

    // Answers per lower-cased extension, absences included; one per caller (a report build, a
    // breakdown ranking), never shared between threads.
    using Cache = std::unordered_map<std::string, std::optional<LargePackage>>;

    // The facts of a folder from its name or path: the compiled-in table first, then any other
    // extension known to name a package. None for a name without an extension (nothing cached).
    static std::optional<LargePackage> forPath(std::string_view path, Cache& cache);
    // The fallback for extensions outside the table: a package with no owner and no category when
    // the extension is one of the compiled-in package extensions.
    static std::optional<LargePackage> byType(std::string_view lowerCasedExtension);
    // The thirteen known bundle kinds, by lower-cased extension.
    static const std::unordered_map<std::string_view, LargePackage>& table();

    friend bool operator==(const LargePackage&, const LargePackage&) = default;
};

} // namespace kelvarin
