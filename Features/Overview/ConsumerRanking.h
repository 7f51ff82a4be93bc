#pragma once

#include "Features/Overview/BreakdownIndex.h"
#include "Features/Overview/StorageBreakdown.h"
#include "Rules/LargePackage.h"
#include "Rules/PackageExtensions.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace kelvarin {

namespace ConsumerNames {
// "applications.folders", the user folders, the project folders and the Library folders: opened,
// never listed whole.
bool isContainerRule(std::string_view ruleID);
bool isLibraryRule(std::string_view ruleID);
// The standard Library sub-folders that are opened; the test is exact.
bool isLibraryFolder(std::string_view name);
} // namespace ConsumerNames

// The folder shown under an item's name: "~" for the home folder, written from the scanned root.
std::string consumerLocation(std::string_view path, std::string_view home, std::string_view root);

// Lists the largest consumers of one group, or of the whole tree, best first: a max-heap of
// candidates keyed by bytes, opened only as far as needed. Equal bytes go to the lower node id,
// so every ranking of one tree gives one order. One heap buffer serves every call.
template <BreakdownTree Tree> class ConsumerRanking {
public:
    using Position = typename Tree::Position;

    struct Result {
        std::vector<BreakdownItem> items;
        // Candidates still waiting when a group ranking stopped; 0 for the whole tree.
        std::int64_t remaining = 0;
    };

    ConsumerRanking(const BreakdownIndex<Tree>& index, std::string home, std::string root)
        : index_(index), tree_(index.tree()), home_(std::move(home)), root_(std::move(root)) {}

    // None: the whole tree.
    Result top(std::optional<BreakdownGroup> group, std::size_t limit);

    // The package answers looked up so far, per lower-cased extension.
    const LargePackage::Cache& packages() const { return packages_; }

private:
    struct Candidate {
        std::int64_t key;
        NodeID node;
        Position position;
        BreakdownGroup group;
        // Stands for the children of the wide folder `position` (of `group`) that rank at or after
        // (key, node), its best remaining child: such a folder's children are served a few at a
        // time, so a folder of 300,000 files costs passes over its children, not a heap of them.
        bool rest = false;
    };
    enum class Verdict { item, drop, expand };

    // Folders with more children than this are served `perServing` children at a time.
    static constexpr std::int64_t wideFolder = 256;
    static constexpr std::size_t perServing = 16;

    // std heaps keep the greatest first: "less" means ranks after.
    static bool ranksAfter(const Candidate& a, const Candidate& b) {
        return a.key != b.key ? a.key < b.key : a.node.raw > b.node.raw;
    }
    static bool ranksBefore(const Candidate& a, const Candidate& b) { return ranksAfter(b, a); }
    // A child as a candidate of the ranking (of one group, or of the whole tree); none when it
    // does not compete.
    std::optional<Candidate> childCandidate(Position k, BreakdownGroup folderGroup,
                                            std::optional<BreakdownGroup> group) const {
        const BreakdownGroup kGroup = index_.groupOf(k, folderGroup);
        std::int64_t key;
        if (group) {
            if (kGroup != *group)
                return std::nullopt;
            key = net(k);
        } else {
            key = tree_.allocatedSize(k);
        }
        if (key <= 0)
            return std::nullopt;
        return Candidate{key, tree_.node(k), k, kGroup};
    }
    // Pushes the children of a folder that rank at or after `from` (every child when none); of a
    // wide folder only the best few, and one candidate standing for the rest.
    void pushChildrenOf(Position folder, BreakdownGroup folderGroup, std::optional<BreakdownGroup> group,
                        const Candidate* from);
    // How many children a rest candidate stands for that still count as waiting.
    std::int64_t waitingIn(const Candidate& rest, std::optional<BreakdownGroup> group) const;
    void push(Candidate candidate) {
        heap_.push_back(candidate);
        std::push_heap(heap_.begin(), heap_.end(), ranksAfter);
    }
    Candidate pop() {
        std::pop_heap(heap_.begin(), heap_.end(), ranksAfter);
        const Candidate top = heap_.back();
        heap_.pop_back();
        return top;
    }
    // Children come in whole: one heapify when they outnumber what a push each would cost.
    void pushChildren(std::size_t firstAppended) {
        const std::size_t appended = heap_.size() - firstAppended;
        if (appended == 0)
            return;
        const double pushCost =
            static_cast<double>(appended) * std::log2(static_cast<double>(heap_.size()) + 2);
        if (pushCost > static_cast<double>(heap_.size())) {
            std::make_heap(heap_.begin(), heap_.end(), ranksAfter);
        } else {
            for (std::size_t i = firstAppended + 1; i <= heap_.size(); ++i)
                std::push_heap(heap_.begin(), heap_.begin() + static_cast<std::ptrdiff_t>(i), ranksAfter);
        }
    }
    std::int64_t net(Position p) const { return tree_.allocatedSize(p) - index_.foreign(p); }
    std::pair<Verdict, BreakdownItem::Kind> judge(const Candidate& c);
    const CleanupRule* sharedChildRule(Position p, BreakdownGroup group) const;
    BreakdownItem makeItem(const Candidate& c, std::int64_t bytes, BreakdownItem::Kind kind) const;

    const BreakdownIndex<Tree>& index_;
    const Tree& tree_;
    std::string home_;
    std::string root_;
    LargePackage::Cache packages_;
    std::vector<Candidate> heap_;
    std::vector<Candidate> serving_;
};

template <BreakdownTree Tree>
void ConsumerRanking<Tree>::pushChildrenOf(Position folder, BreakdownGroup folderGroup,
                                           std::optional<BreakdownGroup> group, const Candidate* from) {
    const auto children = tree_.children(folder);
    if (!from && std::ranges::distance(children) <= wideFolder) {
        const std::size_t first = heap_.size();
        for (const Position k : children)
            if (auto candidate = childCandidate(k, folderGroup, group))
                heap_.push_back(*candidate);
        pushChildren(first);
        return;
    }
    // The best perServing + 1, kept as a heap whose top ranks last.
    serving_.clear();
    for (const Position k : children) {
        auto candidate = childCandidate(k, folderGroup, group);
        if (!candidate || (from && ranksBefore(*candidate, *from)))
            continue;
        if (serving_.size() <= perServing) {
            serving_.push_back(*candidate);
            std::push_heap(serving_.begin(), serving_.end(), ranksBefore);
        } else if (ranksBefore(*candidate, serving_.front())) {
            std::pop_heap(serving_.begin(), serving_.end(), ranksBefore);
            serving_.back() = *candidate;
            std::push_heap(serving_.begin(), serving_.end(), ranksBefore);
        }
    }
    std::sort_heap(serving_.begin(), serving_.end(), ranksBefore);
    for (std::size_t i = 0; i < serving_.size(); ++i) {
        Candidate candidate = serving_[i];
        if (i == perServing)
            candidate = Candidate{candidate.key, candidate.node, folder, folderGroup, true};
        push(candidate);
    }
}

template <BreakdownTree Tree>
std::int64_t ConsumerRanking<Tree>::waitingIn(const Candidate& rest,
                                              std::optional<BreakdownGroup> group) const {
    std::int64_t waiting = 0;
    for (const Position k : tree_.children(rest.position)) {
        const auto candidate = childCandidate(k, rest.group, group);
        if (candidate && !ranksBefore(*candidate, rest) && !tree_.traits(k).isPassedOver())
            ++waiting;
    }
    return waiting;
}

template <BreakdownTree Tree>
typename ConsumerRanking<Tree>::Result ConsumerRanking<Tree>::top(std::optional<BreakdownGroup> group,
                                                                  std::size_t limit) {
    heap_.clear();
    if (group) {
        for (const Position b : index_.boundaries(*group))
            heap_.push_back(Candidate{net(b), tree_.node(b), b, *group});
        std::make_heap(heap_.begin(), heap_.end(), ranksAfter);
    } else {
        const Position root = tree_.root();
        heap_.push_back(Candidate{tree_.allocatedSize(root), tree_.node(root), root,
                                  index_.groupOf(root, BreakdownGroup::other)});
    }

    Result result;
    while (result.items.size() < limit && !heap_.empty()) {
        const Candidate c = pop();
        if (c.key < 1)
            break;
        if (c.rest) {
            pushChildrenOf(c.position, c.group, group, &c);
            continue;
        }
        auto [verdict, kind] = judge(c);
        switch (verdict) {
        case Verdict::drop:
            break;
        case Verdict::item: {
            const std::int64_t own = net(c.position);
            if (own >= c.key) {
                result.items.push_back(makeItem(c, own, std::move(kind)));
                break;
            }
            // Bytes of nested boundaries were still in its key: they compete on their own.
            const std::size_t first = heap_.size();
            if (own > 0)
                heap_.push_back(Candidate{own, c.node, c.position, c.group});
            for (const Position b : index_.boundariesInside(c.position)) {
                const std::int64_t size = tree_.allocatedSize(b);
                if (size > 0)
                    heap_.push_back(Candidate{size, tree_.node(b), b, index_.groupOf(b, c.group)});
            }
            pushChildren(first);
            break;
        }
        case Verdict::expand:
            pushChildrenOf(c.position, c.group, group, nullptr);
            break;
        }
    }
    if (group) {
        for (const Candidate& waiting : heap_) {
            if (waiting.rest)
                result.remaining += waitingIn(waiting, group);
            else if (waiting.key > 0 && !tree_.traits(waiting.position).isPassedOver())
                ++result.remaining;
        }
    }
    return result;
}

template <BreakdownTree Tree>
std::pair<typename ConsumerRanking<Tree>::Verdict, BreakdownItem::Kind>
ConsumerRanking<Tree>::judge(const Candidate& c) {
    const Position p = c.position;
    const NodeTraits traits = tree_.traits(p);
    if (traits.isPassedOver())
        return {Verdict::drop, {}};
    if (traits.contains(NodeTraits::file))
        return {Verdict::item, BreakdownItem::File{}};
    if (!traits.contains(NodeTraits::folder))
        return {Verdict::drop, {}};
    if (p == tree_.root())
        return {Verdict::expand, {}};
    const std::string name = tree_.name(p);
    if (auto facts = LargePackage::forPath(name, packages_)) {
        if (PackageExtensions::extension(name) == "app")
            return {Verdict::item, BreakdownItem::App{}};
        return {Verdict::item, BreakdownItem::Package{std::move(*facts)}};
    }
    if (const CleanupRule* rule = index_.cleanupRule(p))
        return {Verdict::item, BreakdownItem::Recognized{*rule, false}};
    const std::string* id = index_.ruleID(p);
    if (index_.isSplitBelow(p)) {
        if (!id) {
            if (const CleanupRule* shared = sharedChildRule(p, c.group))
                return {Verdict::item, BreakdownItem::Recognized{*shared, true}};
        }
        return {Verdict::expand, {}};
    }
    if (index_.isPendingBelow(p))
        return {Verdict::expand, {}};
    if (id && ConsumerNames::isContainerRule(*id))
        return {Verdict::expand, {}};
    const std::optional<Position> parent = tree_.parent(p);
    const std::string* parentID = parent ? index_.ruleID(*parent) : nullptr;
    if (!parentID)
        return {Verdict::item, BreakdownItem::Folder{}};
    if (ConsumerNames::isLibraryRule(*parentID) && ConsumerNames::isLibraryFolder(name))
        return {Verdict::expand, {}};
    if (*parentID == "applications.folders" && PackageExtensions::extension(name).empty())
        return {Verdict::expand, {}};
    return {Verdict::item, BreakdownItem::Folder{}};
}

template <BreakdownTree Tree>
const CleanupRule* ConsumerRanking<Tree>::sharedChildRule(Position p, BreakdownGroup group) const {
    const CleanupRule* shared = nullptr;
    for (const Position s : tree_.children(p)) {
        if (!tree_.traits(s).contains(NodeTraits::folder))
            continue;
        const CleanupRule* rule = index_.cleanupRule(s);
        if (!rule || (shared && rule->id != shared->id))
            return nullptr;
        if (const auto own = index_.category(s); own && breakdownGroup(*own) != group)
            return nullptr;
        shared = rule;
    }
    return shared;
}

template <BreakdownTree Tree>
BreakdownItem ConsumerRanking<Tree>::makeItem(const Candidate& c, std::int64_t bytes,
                                              BreakdownItem::Kind kind) const {
    const NodeTraits traits = tree_.traits(c.position);
    std::string path = tree_.path(c.position);
    std::string location = consumerLocation(path, home_, root_);
    return BreakdownItem{
        .id = c.node,
        .name = tree_.name(c.position),
        .path = std::move(path),
        .location = std::move(location),
        .bytes = bytes,
        .kind = std::move(kind),
        .group = c.group,
        .isCounting = traits.isCounting(),
        .isLowerBound = traits.isLowerBound(),
    };
}

} // namespace kelvarin
