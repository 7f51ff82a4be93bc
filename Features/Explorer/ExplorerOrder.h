#pragma once

#include "FileSystemPrimitives/EnumText.h"
#include "StorageEngine/FolderListing.h"
#include "StorageEngine/NodeID.h"

#include <algorithm>
#include <compare>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kelvarin {

class ScanTree;

// Where a row of a merged listing comes from: a node of the tree or an entry of the folder's live
// listing. Every node sorts before every entry; nodes by raw id, entries by index.
struct ListedSource {
    bool isEntry = false;
    std::uint32_t value = 0; // the node's raw id, or the entry's index

    static ListedSource node(NodeID id) { return {false, id.raw}; }
    static ListedSource entry(std::uint32_t index) { return {true, index}; }
    NodeID nodeID() const { return NodeID{value}; }

    friend bool operator==(const ListedSource&, const ListedSource&) = default;
    friend auto operator<=>(const ListedSource&, const ListedSource&) = default;
};

// The order of the Explorer's rows: one key and its direction.
struct ExplorerOrder {
    enum class Key { size, name, modified, files };

    Key key = Key::size;
    bool ascending = false;

    // One item to sort. `name` holds the name's collation key (NameCollation::key), so comparing
    // names is comparing bytes; `id` breaks the last tie.
    template <class ID> struct SortKey {
        std::int64_t value = 0;
        std::string name;
        ID id{};
        friend bool operator==(const SortKey&, const SortKey&) = default;
    };

    // The key's value of a node: bytes on disk, 0 for names, whole seconds, items below.
    static std::int64_t sortValue(Key key, const ScanTree& tree, NodeID node);
    // The same of a listed entry, which counts as one item.
    static std::int64_t sortValue(Key key, const FolderListing::Entry& entry);

    // A strict total order: the value in the key's direction, then the name (A to Z unless the
    // key is the name, descending), then the id ascending whatever the direction.
    template <class ID> bool precedes(const SortKey<ID>& a, const SortKey<ID>& b) const {
        if (a.value != b.value)
            return ascending ? a.value < b.value : a.value > b.value;
        if (const int names = a.name.compare(b.name); names != 0)
            return key == Key::name && !ascending ? names > 0 : names < 0;
        return a.id < b.id;
    }

    template <class ID> void sort(std::vector<SortKey<ID>>& keys) const {
        std::ranges::sort(keys,
                          [this](const SortKey<ID>& a, const SortKey<ID>& b) { return precedes(a, b); });
    }

    friend bool operator==(const ExplorerOrder&, const ExplorerOrder&) = default;
};

template <>
inline constexpr auto enumNames<ExplorerOrder::Key> = nameTable<ExplorerOrder::Key>({
    {ExplorerOrder::Key::size, "size"},
    {ExplorerOrder::Key::name, "name"},
    {ExplorerOrder::Key::modified, "modified"},
    {ExplorerOrder::Key::files, "files"},
});

} // namespace kelvarin

template <> struct std::hash<kelvarin::ExplorerOrder> {
    std::size_t operator()(const kelvarin::ExplorerOrder& order) const noexcept {
        return static_cast<std::size_t>(order.key) * 2 + (order.ascending ? 1 : 0);
    }
};
