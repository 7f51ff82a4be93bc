#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace kelvarin {

// One installed package of dpkg's status file.
struct DpkgPackage {
    std::string name;
    std::string version;
    std::string priority;
    bool essential = false;
    std::optional<std::int64_t> installedKiB; // Installed-Size, an estimate in KiB

    // Essential, or of priority required: part of the system. Important and standard packages
    // (Vim, man pages) come with a default install but can be removed like any other.
    bool isBase() const;
    friend bool operator==(const DpkgPackage&, const DpkgPackage&) = default;
};

// One line triple of dpkg's diversions file: `from` is now at `to`; `package` diverted it (empty for
// a local diversion).
struct DpkgDiversion {
    std::string from;
    std::string to;
    std::string package;
    friend bool operator==(const DpkgDiversion&, const DpkgDiversion&) = default;
};

// What dpkg knows of the packages that own some paths, read straight from its admin folder: the
// status file, one pass over the file lists and the diversions. Asking dpkg-query per file is several
// times slower.
class DpkgDatabase final {
public:
    // The installed packages of a status file (Status "... installed"), by name.
    static std::unordered_map<std::string, DpkgPackage> parseStatus(std::string_view bytes);
    // The paths of one "<package>.list" file, in order.
    static std::vector<std::string_view> parseList(std::string_view bytes);
    static std::vector<DpkgDiversion> parseDiversions(std::string_view bytes);

    // Reads `adminFolder` (normally /var/lib/dpkg), recording the owners of `wanted` paths only. None
    // when there is no readable status file: no package authority on this system.
    static std::optional<DpkgDatabase> read(const std::string& adminFolder,
                                            const std::unordered_set<std::string>& wanted);

    // The installed package that owns the path, diversions counted.
    const DpkgPackage* owner(const std::string& path) const;
    const std::unordered_map<std::string, DpkgPackage>& packages() const { return packages_; }

private:
    std::unordered_map<std::string, DpkgPackage> packages_;
    std::unordered_map<std::string, std::string> owners_; // path -> package name
};

} // namespace kelvarin
