#pragma once

#include "FileSystemPrimitives/DirectoryReading.h"
#include "FileSystemPrimitives/EnumText.h"
#include "StorageEngine/NodeFlags.h"

#include <chrono>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

// Lists one folder right now, outside any scan, in the scan tree's own vocabulary. Never enters
// subfolders, never measures folders, refuses a cloud-only folder before opening it.
namespace kelvarin::FolderListing {

struct Entry {
    // Decoded as UTF-8 with invalid sequences replaced: for showing only.
    std::string name;
    // The exact bytes the folder holds: what paths are built from and names compared by.
    std::string rawName;
    NodeKind kind = NodeKind::other;
    // 0 for folders and unreadable entries.
    std::int64_t allocatedSize = 0;
    std::int64_t logicalSize = 0;
    std::chrono::sys_seconds modificationDate{};
    NodeFlags flags;
    // At least 1 for files; 1 for every other kind and for unreadable entries.
    std::int64_t linkCount = 1;

    bool hasHardLinks() const { return linkCount > 1; }
    friend bool operator==(const Entry&, const Entry&) = default;
};

struct Failure {
    enum class Kind { system, permissionDenied, notFound, notAFolder, dataless };
    Kind kind = Kind::system;
    std::int32_t error = 0; // errno, for system only

    static Failure system(std::int32_t error) { return Failure{Kind::system, error}; }
    static Failure of(Kind kind) { return Failure{kind, 0}; }
    friend bool operator==(const Failure& a, const Failure& b) {
        return a.kind == b.kind && (a.kind != Kind::system || a.error == b.error);
    }
};

} // namespace kelvarin::FolderListing

namespace kelvarin {
template <>
inline constexpr auto enumNames<FolderListing::Failure::Kind> = nameTable<FolderListing::Failure::Kind>(
    {{FolderListing::Failure::Kind::system, "system"},
     {FolderListing::Failure::Kind::permissionDenied, "permissionDenied"},
     {FolderListing::Failure::Kind::notFound, "notFound"},
     {FolderListing::Failure::Kind::notAFolder, "notAFolder"},
     {FolderListing::Failure::Kind::dataless, "dataless"}});
} // namespace kelvarin

namespace kelvarin::FolderListing {

// The case name, with the errno for system: "system(5)".
std::string describe(const Failure& failure);

// Entries in the order the file system hands them out; no partial list on failure.
std::expected<std::vector<Entry>, Failure> list(std::string_view path);
// The same through a given reader (tests pass a scripted one).
std::expected<std::vector<Entry>, Failure> list(std::string_view path, DirectoryReading& reader);

Entry makeEntry(const DirectoryEntry& entry, std::string_view name);

} // namespace kelvarin::FolderListing
