/*
 * Compiles path patterns into a trie of steps and walks a scan preview through it to find the
 * nodes that a pattern owns. Patterns with the same beginning share steps, starting from step 0. A
 * walk holds a set of active steps: advance turns the set and one name into the next set, close
 * adds the "**" steps that need no name, and ownerStep picks the winner. Walks only read the trie,
 * so patterns must be added beforehand.
 */
#include "Rules/PatternIndex.h"

#include <algorithm>

namespace kelvarin {

namespace {

bool containsStep(const std::vector<std::int32_t>& set, std::int32_t step) {
    return std::find(set.begin(), set.end(), step) != set.end();
}

} // namespace

// Step 0 is where add and every walk start, so it must exist before either runs.
PatternIndex::PatternIndex() {
    steps_.emplace_back();
}

void PatternIndex::add(const PathPattern& pattern, std::int32_t owner) {
    using Kind = PathPattern::Component::Kind;
    std::int32_t current = 0;
    // Stays true once a "**" is passed, so that step and all later ones in the pattern are marked
    // as below it.
    bool below = false;
    for (const auto& component : pattern.components) {
        if (component.kind == Kind::descendants) {
            below = true;
        }
        std::int32_t link = -1;
        switch (component.kind) {
        case Kind::name:
            if (const auto found = steps_[current].named.find(component.name);
                found != steps_[current].named.end()) {
                link = found->second;
            }
            break;
        case Kind::glob:
            for (const auto& [glob, step] : steps_[current].globs) {
                if (glob == component.glob) {
                    link = step;
                    break;
                }
            }
            break;
        case Kind::any:
            link = steps_[current].any;
            break;
        case Kind::descendants:
            link = steps_[current].descendants;
            break;
        }
        if (link < 0) {
            link = static_cast<std::int32_t>(steps_.size());
            Step step;
            step.isRecursive = component.kind == Kind::descendants;
            step.isBelowDescendants = below;
            steps_.push_back(std::move(step));
            // Taken only after push_back, which may reallocate steps_ and leave an earlier
            // reference dangling.
            auto& from = steps_[current];
            switch (component.kind) {
            case Kind::name:
                from.named.emplace(component.name, link);
                break;
            case Kind::glob:
                from.globs.emplace_back(component.glob, link);
                break;
            case Kind::any:
                from.any = link;
                break;
            case Kind::descendants:
                from.descendants = link;
                break;
            }
        }
        current = link;
    }
    auto& last = steps_[current];
    // A pattern without components ends at step 0 and is dropped. Owners must be zero or more,
    // because a negative one reads as unowned.
    if (current == 0 || last.owner >= 0) {
        return;
    }
    last.owner = owner;
    last.specificity = pattern.specificity();
}

void PatternIndex::close(ActiveSet& set) const {
    for (std::size_t i = 0; i < set.size(); ++i) {
        const auto d = steps_[set[i]].descendants;
        if (d != -1 && !containsStep(set, d)) {
            set.push_back(d);
        }
    }
}

// The result must be a different object from the set, since it is cleared before the set is read.
void PatternIndex::advance(const ActiveSet& set, std::string_view name, ActiveSet& result) const {
    result.clear();
    std::string normalized;
    std::string_view key = name;
    // A name is scanned once for plain ASCII, not once more by every glob it meets.
    const bool isPlainAscii = UnicodeText::isPlainAscii(name);
    bool normalizedReady = isPlainAscii;
    for (const auto s : set) {
        const auto& step = steps_[s];
        if (!step.named.empty()) {
            // The canonical key is built at most once per name, and only if an active step has
            // named links.
            if (!normalizedReady) {
                normalized = CanonicalText::key(name);
                key = normalized;
                normalizedReady = true;
            }
            if (const auto found = step.named.find(key);
                found != step.named.end() && !containsStep(result, found->second)) {
                result.push_back(found->second);
            }
        }
        for (const auto& [glob, target] : step.globs) {
            if (glob.matches(name, isPlainAscii) && !containsStep(result, target)) {
                result.push_back(target);
            }
        }
        if (step.any != -1 && !containsStep(result, step.any)) {
            result.push_back(step.any);
        }
        // A "**" step stays active after consuming a name, which lets it span several levels.
        if (step.isRecursive && !containsStep(result, s)) {
            result.push_back(s);
        }
    }
    close(result);
}

// Gives the step's index, not its owner. The strict comparison keeps the earlier step on equal
// specificity, so the order of the set decides ties.
std::int32_t PatternIndex::ownerStep(const ActiveSet& set) const {
    std::int32_t chosen = -1;
    for (const auto s : set) {
        if (steps_[s].owner < 0) {
            continue;
        }
        if (chosen < 0 ||
            PathPattern::Specificity::lessThan(steps_[chosen].specificity, steps_[s].specificity)) {
            chosen = s;
        }
    }
    return chosen;
}

void PatternIndex::removeBelowDescendants(ActiveSet& set) const {
    std::erase_if(set, [this](std::int32_t s) { return steps_[s].isBelowDescendants; });
}

bool PatternIndex::anyBelow(const ActiveSet& set) const {
    return std::any_of(set.begin(), set.end(),
                       [this](std::int32_t s) { return steps_[s].isBelowDescendants; });
}

bool PatternIndex::allBelow(const ActiveSet& set) const {
    return std::all_of(set.begin(), set.end(),
                       [this](std::int32_t s) { return steps_[s].isBelowDescendants; });
}

bool PatternIndex::leadsFurther(const ActiveSet& set) const {
    return std::any_of(set.begin(), set.end(), [this](std::int32_t s) { return steps_[s].leadsFurther(); });
}

} // namespace kelvarin

namespace kelvarin {

PatternIndex::WalkResult PatternIndex::walkPreview(const ScanPreview& preview) const {
    WalkResult result;
    if (preview.nodes.empty()) {
        return result;
    }
    const auto& rootNode = preview.nodes.front();
    std::int64_t rootParent = -1;
    ActiveSet active = advanceRootPath(rootNode.name, result, [&](std::int64_t owner) {
        result.hits.push_back(PatternHit{rootNode.node, owner, -1, rootNode.allocatedBytes});
        rootParent = 0;
    });
    struct Entry {
        std::size_t index;
        ActiveSet set;
        std::int64_t parentHit;
    };
    std::vector<Entry> stack;
    stack.push_back(Entry{0, std::move(active), rootParent});
    ActiveSet next;
    while (!stack.empty()) {
        Entry entry = std::move(stack.back());
        stack.pop_back();
        if (!leadsFurther(entry.set)) {
            continue;
        }
        const bool someBelow = anyBelow(entry.set);
        // Links from a step below "**" lead only to steps below it, so the removal further down
        // would empty each child's set.
        if (someBelow && allBelow(entry.set)) {
            continue;
        }
        const auto range = preview.children(entry.index);
        for (auto position = range.lowerBound; position < range.upperBound; ++position) {
            const auto& child = preview.nodes[static_cast<std::size_t>(position)];
            if (child.name.empty()) {
                continue;
            }
            advance(entry.set, child.name, next);
            // Must come before ownerStep, or a step carried through "**" could own the child.
            if (someBelow) {
                removeBelowDescendants(next);
            }
            if (next.empty()) {
                continue;
            }
            std::int64_t childParent = entry.parentHit;
            if (const auto owner = ownerStep(next); owner >= 0) {
                result.hits.push_back(
                    PatternHit{child.node, steps_[owner].owner, entry.parentHit, child.allocatedBytes});
                // Deeper hits refer to this one by its index, which stays valid because hits are
                // only appended.
                childParent = static_cast<std::int64_t>(result.hits.size()) - 1;
                if (steps_[owner].isBelowDescendants) {
                    removeBelowDescendants(next);
                }
            }
            if (!next.empty()) {
                stack.push_back(Entry{static_cast<std::size_t>(position), next, childParent});
            }
        }
    }
    return result;
}

} // namespace kelvarin
