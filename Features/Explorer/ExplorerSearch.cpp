/*
 * Searches a scan tree for items that satisfy a filter and keeps the first ones in the Explorer's
 * order. run walks depth-first with its own stack; each entry carries the path state its parent
 * handed down, and PathQuery::advance turns that into the item's own. Hits go to a Collector,
 * which counts each one but holds at most limit of them in a heap, while a KindLookup remembers
 * file kinds by extension for the one run.
 */
#include "Features/Explorer/ExplorerSearch.h"

#include "Rules/NameCollation.h"

#include <algorithm>
#include <bit>

namespace kelvarin {

std::optional<PathQuery> PathQuery::make(std::string_view query) {
    if (query.find('/') == std::string_view::npos)
        return std::nullopt;
    PathQuery path;
    std::size_t start = 0;
    while (true) {
        const std::size_t slash = query.find('/', start);
        // At the last piece slash is npos, so the length is huge and substr stops at the end of
        // the text. "/a" gives an empty first piece and then "a".
        path.components.push_back(FoldedText::make(query.substr(start, slash - start)));
        // With 63 pieces the highest state bit is 62, so a state fits in 64 bits.
        if (path.components.size() > 63)
            return std::nullopt;
        if (slash == std::string_view::npos)
            break;
        start = slash + 1;
    }
    return path;
}

std::uint64_t PathQuery::advance(std::uint64_t state, std::string_view name) const {
    if (state & 1)
        return 1;
    const std::size_t last = components.size() - 1;
    std::uint64_t result = 0;
    // A set bit k asks for piece k in this name. For "a/b/c", state 2 with name "b" gives 4, and
    // state 4 with name "cat" gives 1.
    for (std::uint64_t bits = state; bits != 0; bits &= bits - 1) {
        const auto k = static_cast<std::size_t>(std::countr_zero(bits));
        if (k == last) {
            if (components[k].matches(name, FoldedText::Mode::prefix))
                return 1;
        } else if (k < last && components[k].matches(name, FoldedText::Mode::equal)) {
            result |= std::uint64_t{1} << (k + 1);
        }
    }
    // Tried at each level, so a path may start at any depth. For "a/a/b", the second of two nested
    // folders "a" gets 4 from the loop and 2 from here, together 6.
    if (components[0].matches(name, FoldedText::Mode::suffix)) {
        // A one-piece path cannot be made; with two or more, piece 1 comes next.
        result |= 2;
    }
    return result;
}

std::optional<std::string_view> KindLookup::fileExtension(std::string_view name) {
    const std::size_t first = name.find_first_not_of('.');
    if (first == std::string_view::npos)
        return std::nullopt;
    const std::size_t dot = name.rfind('.');
    // ".profile" has no extension, as its dot at 0 lies before first at 1; "a." has none either,
    // and "a.tar.gz" gives "gz".
    if (dot == std::string_view::npos || dot < first || dot + 1 == name.size())
        return std::nullopt;
    return name.substr(dot + 1);
}

LargeFileKind KindLookup::kind(std::string_view fileName) {
    static const FoldedText backup = FoldedText::make("backup");
    // Looked up by the whole name and not remembered: kinds_ holds one kind per extension, and
    // "backup.zip" must not decide for later "zip" files.
    if (backup.matches(fileName, FoldedText::Mode::contains))
        return largeFileKindForPath(fileName, types_);
    const auto extension = fileExtension(fileName);
    if (!extension)
        return LargeFileKind::other;
    std::string key(*extension);
    if (const auto found = kinds_.find(key); found != kinds_.end())
        return found->second;
    // The made-up name keeps the remembered kind free of this file's own name. Keys keep their
    // letter case, so "JPG" and "jpg" take an entry each.
    const LargeFileKind kind = largeFileKindForPath("x." + key, types_);
    kinds_.emplace(std::move(key), kind);
    return kind;
}

bool KindLookup::isPackage(std::string_view folderName) {
    return folderName.find('.') != std::string_view::npos &&
           LargePackage::forPath(folderName, packages_).has_value();
}

namespace ExplorerSearch {

namespace {

// The first `limit` hits in the order, held in a heap whose top comes last. A hit's name key is
// made only when its value ties the worst held one or it is taken.
class Collector {
    using Key = ExplorerOrder::SortKey<NodeID>;

public:
    Collector(const ScanTree& tree, const ExplorerOrder& order) : tree_(tree), order_(order) {}

    void offer(NodeID node) {
        ++total_;
        const std::int64_t value = ExplorerOrder::sortValue(order_.key, tree_, node);
        if (held_.size() == limit) {
            const Key& worst = held_.front();
            // With the largest first and 500 as the worst held value, 400 ends here, while another
            // 500 goes on to be settled by precedes.
            if (value != worst.value && (order_.ascending ? value > worst.value : value < worst.value))
                return;
        }
        Key key{value, NameCollation::key(tree_.nameBytes(node)), node};
        if (held_.size() < limit) {
            held_.push_back(std::move(key));
            std::ranges::push_heap(held_, before());
            return;
        }
        if (!order_.precedes(key, held_.front()))
            return;
        // pop_heap moves the worst key to the back, where it is overwritten; push_heap then
        // restores the heap, so that front() is again the worst.
        std::ranges::pop_heap(held_, before());
        held_.back() = std::move(key);
        std::ranges::push_heap(held_, before());
    }

    Result result() {
        // Sorting breaks the heap, so no offer may follow.
        std::ranges::sort(held_, before());
        Result result{.total = total_};
        for (const Key& key : held_)
            result.nodes.push_back(key.id);
        return result;
    }

private:
    struct Before {
        const ExplorerOrder* order;
        bool operator()(const Key& a, const Key& b) const { return order->precedes(a, b); }
    };
    Before before() const { return Before{&order_}; }

    const ScanTree& tree_;
    const ExplorerOrder& order_;
    std::vector<Key> held_;
    std::int64_t total_ = 0;
};

} // namespace

Result run(const ScanTree& tree, NodeID root, const ExplorerFilter& filter, const ExplorerOrder& order,
           std::chrono::system_clock::time_point now, const std::function<bool()>& cancelled,
           const FileTypeLookup& types) {
    const std::string& query = filter.query;
    const std::optional<PathQuery> path = PathQuery::make(query);
    if (query.find('/') != std::string::npos && !path)
        return {};
    const std::optional<FoldedText> name =
        !query.empty() && !path ? std::optional(FoldedText::make(query)) : std::nullopt;
    const auto range = filter.modifiedRange(now);
    KindLookup kinds(types);
    Collector collector(tree, order);

    // A leading "/" counts as piece 0 already matched, so piece 1 can match the root's direct
    // children.
    const std::uint64_t initial = path && path->components[0].text.empty() ? 2 : 0;
    struct Entry {
        NodeID node;
        std::uint64_t state;
    };
    std::vector<Entry> stack;
    const auto pushChildren = [&](NodeID folder, std::uint64_t state) {
        const NodeChildren children = tree.children(folder);
        const std::size_t before = stack.size();
        for (const NodeID child : children)
            stack.push_back({child, state});
        // The stack pops from its end, so children 1, 2, 3 are turned to 3, 2, 1 and visited in
        // tree order.
        std::reverse(stack.begin() + static_cast<std::ptrdiff_t>(before), stack.end());
    };
    pushChildren(root, initial);
    std::size_t visited = 0;
    constexpr NodeFlags notCounted = NodeFlags::hardLinkDuplicate | NodeFlags::dataless;
    constexpr NodeFlags inexact = NodeFlags::subtreeIncomplete | NodeFlags::unreadable;
    while (!stack.empty()) {
        if (visited++ % 4'096 == 0 && cancelled && cancelled())
            break;
        const auto [node, state] = stack.back();
        stack.pop_back();
        const NodeFlags flags = tree.flags(node);
        if (flags.kind() == NodeKind::symbolicLink || flags.kind() == NodeKind::other ||
            flags.contains(NodeFlags::aggregate))
            continue;
        const std::string_view nodeName = tree.nameBytes(node);
        const std::uint64_t own = !path ? 0 : state == 1 ? 1 : path->advance(state, nodeName);
        const bool isFolder = flags.isDirectory();
        const bool isPackage = isFolder && kinds.isPackage(nodeName);
        const std::int64_t allocated = tree.allocatedSize(node);
        // A package counts as one item and is not entered. Skipping a folder below the minimum
        // relies on its size covering what lies inside it.
        const bool descend =
            isFolder && !isPackage && (!filter.minimumSize || allocated >= *filter.minimumSize);
        bool hit = flags.isDisjoint(notCounted) && filter.admitsSize(allocated, flags.isDisjoint(inexact)) &&
                   ExplorerFilter::admitsDate(tree.modificationSeconds(node), range);
        if (hit && !filter.kinds.empty()) {
            hit = isFolder ? isPackage && filter.kinds.contains(LargeFileKind::package)
                           : filter.kinds.contains(kinds.kind(nodeName));
        }
        if (hit && path)
            hit = own == 1;
        else if (hit && name)
            hit = name->matches(nodeName, FoldedText::Mode::contains);
        if (hit)
            collector.offer(node);
        // Does not depend on hit: a folder that fails the kind, date or text test may still hold
        // items that pass.
        if (descend)
            pushChildren(node, own);
    }
    return collector.result();
}

} // namespace ExplorerSearch

} // namespace kelvarin
