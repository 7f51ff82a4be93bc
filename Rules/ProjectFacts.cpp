/*
 * Finds the newest modification time in a subtree with an explicit stack instead of recursion, and
 * gives up with no result as soon as part of the subtree is not known.
 */
#include "Rules/ProjectFacts.h"

#include "Rules/UnicodeText.h"
#include "StorageEngine/CanonicalText.h"

#include <algorithm>

namespace kelvarin {

std::optional<std::chrono::system_clock::time_point>
ProjectFacts::latestChange(const ScanTree& tree, NodeID node, const std::vector<std::string>& skip) {
    const NodeFlags notKnown{NodeFlags::unreadable, NodeFlags::interrupted};
    if (tree.flags(node).intersects(notKnown)) {
        return std::nullopt;
    }
    // Only directories can be skipped; a file with an excluded name still counts. The starting
    // node itself is not tested.
    const auto skipped = [&](NodeID child) {
        if (skip.empty() || tree.kind(child) != NodeKind::directory) {
            return false;
        }
        std::string decoded;
        std::string_view name = tree.nameBytes(child);
        if (!UnicodeText::isPlainAscii(name)) {
            decoded = tree.name(child);
            name = decoded;
        }
        return std::any_of(skip.begin(), skip.end(), [&](const std::string& excluded) {
            return CanonicalText::equivalent(name, excluded);
        });
    };
    std::uint32_t newest = tree.modificationSeconds(node);
    std::vector<NodeID> stack{node};
    while (!stack.empty()) {
        const NodeID folder = stack.back();
        stack.pop_back();
        for (const NodeID child : tree.children(folder)) {
            // Tested before the flags, so an unreadable folder with an excluded name does not void
            // the result.
            if (skipped(child)) {
                continue;
            }
            const auto flags = tree.flags(child);
            if (flags.intersects(notKnown)) {
                // A newer change could lie in the unknown part, so a partial maximum would be
                // misleading.
                return std::nullopt;
            }
            if (flags.kind() == NodeKind::directory) {
                stack.push_back(child);
            }
            newest = std::max(newest, tree.modificationSeconds(child));
        }
    }
    return std::chrono::system_clock::time_point(std::chrono::seconds(newest));
}

} // namespace kelvarin
