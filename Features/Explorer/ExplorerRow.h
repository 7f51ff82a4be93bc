#pragma once

#include "FileSystemPrimitives/EnumText.h"
#include "StorageEngine/NodeFlags.h"
#include "StorageEngine/NodeID.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>

namespace kelvarin {

// One row of the Explorer's outline, kept small: a million rows must fit the window's memory and
// be rebuilt within a frame. Names, sizes and dates are read from the tree or the listing when a
// view asks (ExplorerOutline::facts).
struct ExplorerRow {
    // A node of the tree, or the entry at `index` of the live listing of folder `node`.
    struct ID {
        static constexpr std::uint32_t notListed = std::numeric_limits<std::uint32_t>::max();

        NodeID node;
        std::uint32_t index = notListed;

        static constexpr ID ofNode(NodeID node) { return ID{node, notListed}; }
        static constexpr ID listed(NodeID parent, std::uint32_t index) { return ID{parent, index}; }
        constexpr bool isListed() const { return index != notListed; }

        friend constexpr bool operator==(const ID&, const ID&) = default;
    };

    enum class Kind : std::uint8_t { folder, file, package, smallFiles, listedFile, unreadable, other };

    ID id;
    std::uint16_t depth = 0;
    Kind kind = Kind::file;
    bool isExpandable = false;
    bool isExpanded = false;
    NodeFlags flags;

    friend bool operator==(const ExplorerRow&, const ExplorerRow&) = default;

    // What a view shows of a row.
    struct Facts {
        std::string name; // "" for a small-file aggregate; invalid bytes repaired
        std::int64_t allocated = 0;
        std::int64_t logical = 0;
        std::int64_t itemCount = 0;
        double share = 0; // of the parent folder's allocated bytes, 0 to 1
        std::chrono::sys_seconds modified{};
        friend bool operator==(const Facts&, const Facts&) = default;
    };
};

template <>
inline constexpr auto enumNames<ExplorerRow::Kind> = nameTable<ExplorerRow::Kind>({
    {ExplorerRow::Kind::folder, "folder"},
    {ExplorerRow::Kind::file, "file"},
    {ExplorerRow::Kind::package, "package"},
    {ExplorerRow::Kind::smallFiles, "smallFiles"},
    {ExplorerRow::Kind::listedFile, "listedFile"},
    {ExplorerRow::Kind::unreadable, "unreadable"},
    {ExplorerRow::Kind::other, "other"},
});

} // namespace kelvarin

template <> struct std::hash<kelvarin::ExplorerRow::ID> {
    std::size_t operator()(const kelvarin::ExplorerRow::ID& id) const noexcept {
        return std::hash<std::uint64_t>{}((std::uint64_t{id.node.raw} << 32) | id.index);
    }
};
