/*
 * Supplies the number a row sorts by, from a scanned node or a live listing entry, so both kinds
 * can go through one comparison.
 */
#include "Features/Explorer/ExplorerOrder.h"

#include "StorageEngine/ScanTree.h"

namespace kelvarin {

std::int64_t ExplorerOrder::sortValue(Key key, const ScanTree& tree, NodeID node) {
    switch (key) {
    case Key::size:
        return tree.allocatedSize(node);
    case Key::name:
        // Names tie at 0, which leaves the order to the collation keys.
        return 0;
    case Key::modified:
        return tree.modificationSeconds(node);
    case Key::files:
        return tree.itemCount(node);
    }
    return 0;
}

std::int64_t ExplorerOrder::sortValue(Key key, const FolderListing::Entry& entry) {
    switch (key) {
    case Key::size:
        return entry.allocatedSize;
    case Key::name:
        return 0;
    case Key::modified:
        return entry.modificationDate.time_since_epoch().count();
    case Key::files:
        return 1;
    }
    return 0;
}

} // namespace kelvarin
