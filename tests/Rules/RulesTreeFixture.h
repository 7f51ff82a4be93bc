/*
 * Lets a test describe a folder tree by relative paths and turn it into a ScanTree without
 * touching the disk. The chained calls grow a tree of owned nodes under one root; build() then
 * sums sizes and item counts bottom up and appends the nodes breadth first to a single fragment,
 * and find() walks a built tree from a path back to an id. The sums live in mutable fields of the
 * nodes, so each build() works them out afresh and more entries may be added between builds.
 */
#pragma once

#include "StorageEngine/ScanPreview.h"
#include "StorageEngine/ScanTree.h"
#include "StorageEngine/TreeFragment.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kelvarin::test {

// One node of a scan preview: its name, its parent's index, its id and its allocated bytes.
inline ScanPreview::Node previewNode(const char* name, std::optional<std::int64_t> parent, std::uint32_t id,
                                     std::int64_t bytes) {
    ScanPreview::Node n;
    n.name = name;
    n.parent = parent;
    n.node = NodeID{id};
    n.allocatedBytes = bytes;
    return n;
}

// Builds a ScanTree in memory from paths relative to the root: folders are made on the way, a
// folder's size is the sum of its children, and children are stored in the order first added.
class RulesTreeFixture {
public:
    explicit RulesTreeFixture(std::string rootPath, std::uint32_t rootSeconds = 0)
        : rootPath_(std::move(rootPath)) {
        // The root is not made by at(), so its kind is set here; otherwise flagsOf() would give it
        // kind file and sum() would count it as an item.
        root_.isFolder = true;
        root_.seconds = rootSeconds;
    }

    RulesTreeFixture& file(std::string_view path, std::int64_t size, std::uint32_t seconds = 0,
                           NodeFlags flags = {}) {
        // A path that already exists yields its node, so a second call overwrites size, seconds
        // and flags instead of adding a sibling. The kind stays as it was when the node was first
        // made.
        auto& node = at(path, false);
        node.size = size;
        node.seconds = seconds;
        node.flags = flags;
        return *this;
    }
    RulesTreeFixture& folder(std::string_view path, std::uint32_t seconds = 0, NodeFlags flags = {}) {
        auto& node = at(path, true);
        node.seconds = seconds;
        node.flags = flags;
        return *this;
    }
    // The small-file aggregate of a folder: no name, kind file.
    RulesTreeFixture& aggregate(std::string_view folderPath, std::int64_t size, std::uint32_t seconds = 0) {
        auto& parent = folderPath.empty() ? root_ : at(folderPath, true);
        // Goes into the children but not into byName, so at() cannot reach it by path and each
        // call adds one more nameless entry.
        auto node = std::make_unique<Node>();
        node->size = size;
        node->seconds = seconds;
        node->flags = NodeFlags::aggregate;
        parent.children.push_back(std::move(node));
        return *this;
    }

    ScanTree build() const {
        std::vector<TreeFragment> fragments(1);
        fragments[0].id = 0;
        auto& fragment = fragments[0];
        // Must run before the first append, which stores the totals and item counts.
        sum(root_);
        const NodeID rootID = fragment.append(NodeID::none(), flagsOf(root_), root_.total, root_.total,
                                              root_.items, root_.seconds, rootPath_);
        // Breadth-first order puts the children of one folder at consecutive places, which is what
        // lets a start and a count describe them. With a/x and b the order is root, a, b, x.
        std::vector<std::pair<const Node*, NodeID>> queue{{&root_, rootID}};
        // Walks by index because the loop body adds to the queue.
        for (std::size_t i = 0; i < queue.size(); ++i) {
            // A copy, not a reference: emplace_back below may move the queue's storage.
            const auto [node, id] = queue[i];
            if (node->children.empty()) {
                continue;
            }
            NodeID first = NodeID::none();
            for (const auto& child : node->children) {
                const NodeID childID = fragment.append(id, flagsOf(*child), child->total, child->total,
                                                       child->items, child->seconds, child->name);
                if (first.isNone()) {
                    first = childID;
                }
                queue.emplace_back(child.get(), childID);
            }
            fragment.childStart[id.index()] = first;
            fragment.childCount[id.index()] = static_cast<std::uint32_t>(node->children.size());
        }
        return ScanTree(rootPath_, rootID, std::move(fragments));
    }

    // The node at a relative path of a built tree ("" for the root).
    static NodeID find(const ScanTree& tree, std::string_view relative) {
        // An empty path skips the loop and gives the root; a part with no match ends the walk with
        // none.
        NodeID current = tree.root;
        std::size_t start = 0;
        while (start < relative.size()) {
            auto end = relative.find('/', start);
            if (end == std::string_view::npos)
                end = relative.size();
            const auto part = relative.substr(start, end - start);
            NodeID found = NodeID::none();
            for (const NodeID child : tree.children(current)) {
                if (tree.nameBytes(child) == part) {
                    found = child;
                    break;
                }
            }
            if (found.isNone())
                return found;
            current = found;
            // Steps over the slash: for "a/bc" the parts start at 0 and 2. After the last part
            // this is one past the length, which ends the loop.
            start = end + 1;
        }
        return current;
    }

private:
    struct Node {
        std::string name;
        bool isFolder = false;
        std::int64_t size = 0;
        std::uint32_t seconds = 0;
        NodeFlags flags;
        // Owned through pointers, so the addresses kept in byName stay valid when this vector
        // grows.
        std::vector<std::unique_ptr<Node>> children;
        // The named children by name, so filling a folder of many stays linear.
        std::unordered_map<std::string, Node*> byName;
        // Mutable so that the const build() can fill in the sums.
        mutable std::int64_t total = 0;
        // Entries below that are not folders, as the scanner rolls item counts up.
        mutable std::uint32_t items = 0;
    };

    static NodeFlags flagsOf(const Node& node) {
        return node.flags | NodeFlags::ofKind(node.isFolder ? NodeKind::directory : NodeKind::file);
    }

    // Children are summed before their values are used: files of 40, 10 and 5 below a folder give
    // it total 55 and items 3.
    static std::int64_t sum(const Node& node) {
        node.total = node.size;
        node.items = node.isFolder ? 0 : 1;
        for (const auto& child : node.children) {
            node.total += sum(*child);
            node.items += child->items;
        }
        return node.total;
    }

    Node& at(std::string_view path, bool isFolder) {
        Node* current = &root_;
        std::size_t start = 0;
        while (start < path.size()) {
            auto end = path.find('/', start);
            if (end == std::string_view::npos)
                end = path.size();
            std::string part(path.substr(start, end - start));
            // Only the last part takes the kind asked for; the parts before it become folders.
            const bool last = end == path.size();
            // One lookup both finds the name and reserves its slot; the null in a new slot is
            // replaced just below.
            auto [slot, added] = current->byName.try_emplace(std::move(part), nullptr);
            if (added) {
                auto node = std::make_unique<Node>();
                // Read back from the map, since part has been moved from.
                node->name = slot->first;
                node->isFolder = last ? isFolder : true;
                slot->second = node.get();
                current->children.push_back(std::move(node));
            }
            current = slot->second;
            start = end + 1;
        }
        return *current;
    }

    std::string rootPath_;
    Node root_;
};

} // namespace kelvarin::test
