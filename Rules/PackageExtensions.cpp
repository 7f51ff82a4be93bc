/*
 * Decides from a folder's name alone whether it is a package: the extension is cut off,
 * lower-cased and looked up in a compiled-in table. The cache keeps yes and no answers by
 * extension, so "A.app" and "B.APP" share one entry.
 */
#include "Rules/PackageExtensions.h"

#include <algorithm>
#include <iterator>
#include <vector>

namespace kelvarin::PackageExtensions {

namespace {

// Sorted, lower case.
constexpr std::string_view kPackageExtensions[] = {
    "action",
    "app",
    "appex",
    "aplibrary",
    "band",
    "bundle",
    "caction",
    "component",
    "docset",
    "dsym",
    "fcpbundle",
    "framework",
    "ideplugin",
    "imovielibrary",
    "kext",
    "key",
    "logicx",
    "mdimporter",
    "mlmodelc",
    "mlpackage",
    "mpkg",
    "musiclibrary",
    "nib",
    "numbers",
    "oo3",
    "pages",
    "photolibrary",
    "photoslibrary",
    "pkg",
    "playground",
    "plugin",
    "prefpane",
    "pvm",
    "qlgenerator",
    "rcproject",
    "reality",
    "rtfd",
    "saver",
    "scptd",
    "sdk",
    "service",
    "simruntime",
    "sparsebundle",
    "spotlight",
    "systemextension",
    "theater",
    "tvlibrary",
    "utm",
    "vmwarevm",
    "vst",
    "vst3",
    "wdgt",
    "workflow",
    "xcarchive",
    "xcframework",
    "xcodeproj",
    "xcplayground",
    "xcworkspace",
    "xpc",
    "xctest",
    "xcdatamodeld",
    "xcmappingmodel",
};

} // namespace

std::string extension(std::string_view name) {
    const auto dot = name.rfind('.');
    // No dot, only a leading one (".app") or a trailing one ("x.") gives no extension; "a.tar.PKG"
    // gives "pkg".
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size()) {
        return {};
    }
    std::string result(name.substr(dot + 1));
    for (auto& c : result) {
        // Only ASCII letters are folded, so the result does not depend on the locale.
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return result;
}

bool isPackageExtension(std::string_view lowerCasedExtension) {
    // Binary search needs byte order, so a sorted copy is made once, on the first call. Table
    // entries must be lower case, since the search compares exact bytes.
    static const auto sorted = [] {
        std::vector<std::string_view> copy(std::begin(kPackageExtensions), std::end(kPackageExtensions));
        std::sort(copy.begin(), copy.end());
        return copy;
    }();
    return std::binary_search(sorted.begin(), sorted.end(), lowerCasedExtension);
}

bool Cache::isPackage(std::string_view name) {
    auto ext = extension(name);
    if (ext.empty()) {
        return false;
    }
    if (const auto found = answers_.find(ext); found != answers_.end()) {
        return found->second;
    }
    const bool answer = isPackageExtension(ext);
    // The extension is moved into the map only here, after its last use as a lookup text.
    answers_.emplace(std::move(ext), answer);
    return answer;
}

} // namespace kelvarin::PackageExtensions
