#pragma once

#include "Rules/MatchableTree.h"
#include "Rules/PackageExtensions.h"
#include "Rules/PathPattern.h"
#include "Rules/PatternHit.h"
#include "Rules/UnicodeText.h"
#include "StorageEngine/CanonicalText.h"
#include "StorageEngine/ScanPreview.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kelvarin {

// Path patterns of one consumer compiled into a trie of steps. A walk carries the set of steps
// still possible at each node and gives every matched node exactly one owner: the most specific
// pattern, ties going to the step reached first.
class PatternIndex {
public:
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };

    struct Step {
        std::unordered_map<std::string, std::int32_t, NameHash, std::equal_to<>> named;
        std::vector<std::pair<PathPattern::NameGlob, std::int32_t>> globs;
        std::int32_t any = -1;
        std::int32_t descendants = -1;
        bool isRecursive = false;
        bool isBelowDescendants = false;
        std::int32_t owner = -1;
        PathPattern::Specificity specificity;

        bool leadsFurther() const {
            return !named.empty() || !globs.empty() || any != -1 || descendants != -1 || isRecursive;
        }
    };

    struct WalkResult {
        std::vector<PatternHit> hits;
        // Owner of the deepest folder above the scan root that a pattern owns.
        std::optional<std::int64_t> ancestorOwner;
    };

    PatternIndex();

    // The first owner of an identical pattern keeps it.
    void add(const PathPattern& pattern, std::int32_t owner);

    const std::vector<Step>& steps() const { return steps_; }
    bool hasPatterns() const { return steps_.size() > 1; }

    template <MatchableTree Tree> WalkResult walk(const Tree& tree) const;

    // Below the root, steps under a "**" never carry from one preview level to the next.
    WalkResult walkPreview(const ScanPreview& preview) const;

private:
    using ActiveSet = std::vector<std::int32_t>;

    void close(ActiveSet& set) const;
    void advance(const ActiveSet& set, std::string_view name, ActiveSet& result) const;
    // The owning step of a set, or -1.
    std::int32_t ownerStep(const ActiveSet& set) const;
    void removeBelowDescendants(ActiveSet& set) const;
    bool anyBelow(const ActiveSet& set) const;
    bool allBelow(const ActiveSet& set) const;
    bool leadsFurther(const ActiveSet& set) const;

    // Advances the start set along the root path; the root is the last component.
    template <class RootHit>
    ActiveSet advanceRootPath(std::string_view rootPath, WalkResult& result, RootHit&& rootHit) const;

    std::vector<Step> steps_;
};

template <class RootHit>
PatternIndex::ActiveSet PatternIndex::advanceRootPath(std::string_view rootPath, WalkResult& result,
                                                      RootHit&& rootHit) const {
    ActiveSet active{0};
    close(active);
    ActiveSet next;
    const auto components = PathPattern::pathComponents(rootPath);
    for (std::size_t i = 0; i < components.size(); ++i) {
        advance(active, components[i], next);
        active.swap(next);
        const auto owner = ownerStep(active);
        if (owner < 0) {
            continue;
        }
        if (i + 1 < components.size()) {
            result.ancestorOwner = steps_[owner].owner;
        } else {
            rootHit(steps_[owner].owner);
            if (steps_[owner].isBelowDescendants) {
                removeBelowDescendants(active);
            }
        }
    }
    return active;
}

template <MatchableTree Tree> PatternIndex::WalkResult PatternIndex::walk(const Tree& tree) const {
    using Position = TreePosition<Tree>;
    WalkResult result;
    PackageExtensions::Cache packages;
    std::int64_t rootParent = -1;
    const Position root = tree.root;
    ActiveSet active = advanceRootPath(tree.rootPath, result, [&](std::int64_t owner) {
        result.hits.push_back(
            PatternHit{NodeID(root), owner, -1, static_cast<std::int64_t>(tree.allocatedSize(root))});
        rootParent = 0;
    });

    // Active sets of pending entries live in one arena; the stack pops in the order it pushes,
    // so the popped entry's set is always at the arena's end.
    struct Entry {
        Position node;
        std::uint32_t offset;
        std::uint32_t length;
        std::int64_t parentHit;
    };
    std::vector<Entry> stack;
    std::vector<std::int32_t> arena(active.begin(), active.end());
    stack.push_back(Entry{root, 0, static_cast<std::uint32_t>(active.size()), rootParent});
    ActiveSet current;
    ActiveSet next;
    constexpr NodeFlags opaqueFlags{NodeFlags::aggregate, NodeFlags::dataless, NodeFlags::unreadable,
                                    NodeFlags::mountPoint};

    while (!stack.empty()) {
        const Entry entry = stack.back();
        stack.pop_back();
        current.assign(arena.begin() + entry.offset, arena.begin() + entry.offset + entry.length);
        arena.resize(entry.offset);
        if (!leadsFurther(current)) {
            continue;
        }
        const bool someBelow = anyBelow(current);
        const bool everyBelow = someBelow && allBelow(current);
        for (const auto child : tree.children(entry.node)) {
            bool plainDirectory = false;
            if (someBelow) {
                const bool isDirectory = NodeKind(tree.kind(child)) == NodeKind::directory;
                const bool opaque = isDirectory && NodeFlags(tree.flags(child)).intersects(opaqueFlags);
                if (everyBelow && (!isDirectory || opaque)) {
                    continue;
                }
                plainDirectory = isDirectory && !opaque;
            }
            // Plain ASCII bytes need no repair; anything else goes through the tree's decoding.
            std::string decoded;
            std::string_view name;
            if constexpr (requires {
                              { tree.nameBytes(child) } -> std::convertible_to<std::string_view>;
                          }) {
                name = tree.nameBytes(child);
                if (!UnicodeText::isPlainAscii(name)) {
                    decoded = tree.name(child);
                    name = decoded;
                }
            } else {
                decoded = tree.name(child);
                name = decoded;
            }
            if (name.empty()) {
                continue;
            }
            advance(current, name, next);
            if (someBelow &&
                !(plainDirectory && !CanonicalText::equivalent(name, ".git") && !packages.isPackage(name))) {
                removeBelowDescendants(next);
            }
            if (next.empty()) {
                continue;
            }
            std::int64_t childParent = entry.parentHit;
            if (const auto owner = ownerStep(next); owner >= 0) {
                result.hits.push_back(PatternHit{NodeID(child), steps_[owner].owner, entry.parentHit,
                                                 static_cast<std::int64_t>(tree.allocatedSize(child))});
                childParent = static_cast<std::int64_t>(result.hits.size()) - 1;
                if (steps_[owner].isBelowDescendants) {
                    removeBelowDescendants(next);
                }
            }
            if (!next.empty()) {
                const auto offset = static_cast<std::uint32_t>(arena.size());
                arena.insert(arena.end(), next.begin(), next.end());
                stack.push_back(Entry{child, offset, static_cast<std::uint32_t>(next.size()), childParent});
            }
        }
    }
    return result;
}

} // namespace kelvarin
