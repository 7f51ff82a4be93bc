#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvarin {

// One row of `flatpak list --app --columns=application,arch,branch,installation`.
struct FlatpakRow {
    std::string id;
    std::string arch;
    std::string branch;
    // "user", "system", or "system (<name>)" for an installation named in installations.d.
    std::string installation;

    bool isUser() const { return installation == "user"; }
    // The option that names the row's installation to flatpak: "--user", "--system" or
    // "--installation=<name>"; none for an installation column it cannot tell.
    std::optional<std::string> installationOption() const;
    // "app/<id>/<arch>/<branch>".
    std::string ref() const;
    // The row of a ref and an installation column; none unless the ref has the four parts.
    static std::optional<FlatpakRow> ofRef(std::string_view ref, std::string installation);
    friend bool operator==(const FlatpakRow&, const FlatpakRow&) = default;
};

// One `[Installation "<id>"]` group of an installations.d file: the name flatpak's
// `--installation=` takes, and its absolute "Path".
struct FlatpakInstallation {
    std::string id;
    std::string path;
    friend bool operator==(const FlatpakInstallation&, const FlatpakInstallation&) = default;
};

// What Flatpak's own files and output say. Pure functions over bytes.
namespace FlatpakFacts {

// The rows of a list; none when a line does not have the four columns, so a changed output format
// reads as no answer rather than as no apps.
std::optional<std::vector<FlatpakRow>> parseList(std::string_view output);
// The size `flatpak info --show-ref --show-size <ref>` prints: one line "<ref> <bytes>". None when
// the line names another ref or the size is not a whole number of bytes.
std::optional<std::int64_t> parseInfoSize(std::string_view output, std::string_view ref);
// The absolute folder paths `flatpak --installations` prints, one a line.
std::vector<std::string> parseInstallations(std::string_view output);
// The groups of an installations.d file that name an absolute path, in file order.
std::vector<FlatpakInstallation> parseInstallationsConfig(std::string_view text);

// An app's AppStream metadata: the newest release's version and the developer's name.
struct Metainfo {
    std::optional<std::string> version;
    std::optional<std::string> developer;
    friend bool operator==(const Metainfo&, const Metainfo&) = default;
};
Metainfo parseMetainfo(std::string_view xml);

// Whether an application ID has Flatpak's shape: at least three dot-separated parts of letters,
// digits, "_" and "-" (the last part without "-"), none starting with a digit, at most 255 bytes.
bool isApplicationID(std::string_view id);

} // namespace FlatpakFacts

} // namespace kelvarin
