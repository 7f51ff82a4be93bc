/*
 * Merges incoming items into the list, answers questions about the selection, and turns the list
 * and its results into JSON and back. An add checks each item in turn: refused if it cannot be
 * selected, merged if it is already listed or lies in a listed folder, otherwise entered, taking
 * the place of listed items inside it. A lookup index private to this code holds positions in
 * `items`, so it must be kept in step with that vector or thrown away. Removal, selection and
 * totals scan the vector directly and need no index.
 */
#include "Cleanup/ReviewList.h"

#include "Cleanup/RejectedMatch.h"
#include "FileSystemPrimitives/JsonFields.h"
#include "Persistence/HashCombine.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <utility>

namespace kelvarin {

// `ListIndex::same` answers the same question through map keys, so a change to what counts as the
// same item has to be made in both places.
bool ReviewList::sameItem(const ReviewItem& a, const ReviewItem& b) {
    if (a.toolObject && b.toolObject)
        return a.ruleID == b.ruleID && a.toolObject->isSameObject(*b.toolObject);
    // A tool object never equals a plain file, even when both report the same path.
    if (a.toolObject || b.toolObject)
        return false;
    if (a.path() == b.path())
        return true;
    // Reached when the paths differ: one file seen under two paths still counts as one item, and
    // the volume is compared too because inode numbers repeat across volumes.
    return a.fileIdentity.volumeUUID == b.fileIdentity.volumeUUID &&
           a.fileIdentity.inode == b.fileIdentity.inode;
}

namespace {

// Where the listed items stand, by what `sameItem` and `isInside` compare: the item's place in the
// list, so the first match in list order is the smallest place. Lookups cost a search each instead
// of a walk of the whole list per incoming item.
class ListIndex {
public:
    explicit ListIndex(const std::vector<ReviewItem>& items) {
        for (std::size_t i = 0; i < items.size(); ++i)
            note(items[i], i);
    }

    // Must be called in rising order of place: `try_emplace` keeps the first place stored for a
    // key, which is what makes a lookup return the earliest match.
    void note(const ReviewItem& item, std::size_t place) {
        if (item.toolObject) {
            tools_.try_emplace(toolKey(item), place);
            return;
        }
        paths_.try_emplace(item.path(), place);
        files_.try_emplace(std::pair{item.fileIdentity.volumeUUID, item.fileIdentity.inode}, place);
    }

    // The first listed item `sameItem` takes for `item`.
    std::optional<std::size_t> same(const ReviewItem& item, const std::string& path) const {
        // Tool objects live only in `tools_` and files only in the other two maps, so the two
        // sorts can never match each other.
        if (item.toolObject)
            return found(tools_, toolKey(item));
        // Path and file identity may point at different listed items, and the earlier one wins: a
        // path match at place 5 and an identity match at place 2 give 2.
        return earliest(found(paths_, path),
                        found(files_, std::pair{item.fileIdentity.volumeUUID, item.fileIdentity.inode}));
    }

    // The first listed item that holds `item` (`item.isInside(listed)`).
    std::optional<std::size_t> parent(const ReviewItem& item, const std::string& path) const {
        if (item.toolObject)
            return std::nullopt;
        std::optional<std::size_t> first;
        // A parent P holds the path when the path begins with P and "/" ("/" itself for the root).
        if (path.starts_with('/') && path != "/")
            first = found(paths_, std::string("/"));
        // Looks up each prefix that ends before a slash: for "/a/b/c" these are the empty text,
        // "/a" and "/a/b". The full path is not tried, since an equal path is a duplicate and not
        // a parent.
        for (std::size_t slash = path.find('/'); slash != std::string::npos;
             slash = path.find('/', slash + 1))
            first = earliest(first, found(paths_, path.substr(0, slash)));
        return first;
    }

    // Whether a listed item lies inside `item` (`listed.isInside(item)`).
    bool holdsListed(const ReviewItem& item, const std::string& path) const {
        if (item.toolObject)
            return false;
        // The closing slash keeps siblings out: for "/a/b" the prefix is "/a/b/", so a listed
        // "/a/b-c" does not count while "/a/b/x" does. Sorted keys put all paths with the prefix
        // side by side, so looking at the first key not below it is enough.
        const std::string prefix = path == "/" ? path : path + "/";
        const auto below = paths_.lower_bound(prefix);
        if (below == paths_.end() || !below->first.starts_with(prefix))
            return false;
        // The root's prefix is its own path: a listed "/" is not inside "/".
        if (below->first != path)
            return true;
        const auto next = std::next(below);
        return next != paths_.end() && next->first.starts_with(prefix);
    }

private:
    using ToolKey =
        std::tuple<std::optional<std::string>, ToolObjectKind, std::string, std::optional<std::string>>;
    // Reads `toolObject` without a check, so callers must first make sure the item has one.
    static ToolKey toolKey(const ReviewItem& item) {
        return {item.ruleID, item.toolObject->kind, item.toolObject->id, item.toolObject->engine()};
    }
    template <class Map, class Key> static std::optional<std::size_t> found(const Map& map, const Key& key) {
        const auto at = map.find(key);
        return at == map.end() ? std::nullopt : std::optional(at->second);
    }
    static std::optional<std::size_t> earliest(std::optional<std::size_t> a, std::optional<std::size_t> b) {
        return a && b ? std::min(*a, *b) : a ? a : b;
    }

    // Each key's first place only: a later item with the same key is never the first match.
    std::map<std::string, std::size_t> paths_;
    std::map<std::pair<std::string, std::uint64_t>, std::size_t> files_;
    std::map<ToolKey, std::size_t> tools_;
};

} // namespace

ReviewList::AddResult ReviewList::add(const std::vector<ReviewItem>& incoming) {
    AddResult result;
    // Ids entered by this call and not yet displaced by a later folder; `result.added` is drawn
    // from them at the end.
    std::set<Uuid> addedIDs;
    std::optional<ListIndex> index;
    for (const auto& item : incoming) {
        if (!item.canBeSelected()) {
            result.refused.push_back(item);
            continue;
        }
        // Built on first need and again after a rebuild of the list, so a call whose items are all
        // refused never pays for it.
        if (!index)
            index.emplace(items);
        const std::string path = item.path();
        // The duplicate test comes before the parent test, so an item that is both is reported as
        // a duplicate.
        if (const auto same = index->same(item, path)) {
            result.merged.push_back(Merge{item, items[*same].id, Merge::Reason::duplicate});
            continue;
        }
        if (const auto parent = index->parent(item, path)) {
            result.merged.push_back(Merge{item, items[*parent].id, Merge::Reason::insideParent});
            continue;
        }
        // Most new items hold none of the listed ones: only then is the list rebuilt, so adding
        // many items does not move every listed item once per addition.
        if (!index->holdsListed(item, path)) {
            items.push_back(item);
            // The index must learn of the new item at once, so that later items of the same call
            // are compared with it too.
            index->note(items.back(), items.size() - 1);
            addedIDs.insert(item.id);
            continue;
        }
        std::vector<ReviewItem> remaining;
        remaining.reserve(items.size() + 1);
        for (auto& listed : items) {
            if (listed.isInside(item)) {
                // An item entered earlier in this call and now swallowed by a folder is reported
                // as merged, not as added. Its id is read before the item is moved away on the
                // next line.
                addedIDs.erase(listed.id);
                result.merged.push_back(Merge{std::move(listed), item.id, Merge::Reason::insideParent});
            } else {
                remaining.push_back(std::move(listed));
            }
        }
        // The folder goes to the end of the list, not to the place of the items it replaced; the
        // others keep their order.
        remaining.push_back(item);
        items = std::move(remaining);
        addedIDs.insert(item.id);
        index.reset(); // places moved
    }
    // Walking the list, not the incoming items, gives list order and leaves out whatever was
    // displaced on the way.
    for (const auto& listed : items)
        if (addedIDs.contains(listed.id))
            result.added.push_back(listed);
    return result;
}

std::optional<ReviewItem> ReviewList::remove(const Uuid& id) {
    const auto first =
        std::find_if(items.begin(), items.end(), [&id](const ReviewItem& item) { return item.id == id; });
    if (first == items.end())
        return std::nullopt;
    // Copied before the erase, which would leave `first` invalid.
    ReviewItem removed = *first;
    std::erase_if(items, [&id](const ReviewItem& item) { return item.id == id; });
    return removed;
}

bool ReviewList::setSelected(bool selected, const Uuid& id) {
    const auto found =
        std::find_if(items.begin(), items.end(), [&id](const ReviewItem& item) { return item.id == id; });
    if (found == items.end())
        return false;
    // Changes the first item with the id only, whereas `remove` takes out all of them.
    found->select(selected);
    return true;
}

std::vector<ReviewItem> ReviewList::selectedItems() const {
    std::vector<ReviewItem> result;
    std::copy_if(items.begin(), items.end(), std::back_inserter(result),
                 [](const ReviewItem& item) { return item.isSelected; });
    return result;
}

ReviewList::Totals ReviewList::totals() const {
    Totals totals;
    totals.itemCount = static_cast<std::int64_t>(items.size());
    for (const auto& item : items) {
        if (!item.isSelected)
            continue;
        ++totals.selectedCount;
        totals.selectedBytes += item.bytes();
        // A missing estimate adds nothing but raises `mayFreeLess`: selected items with estimates
        // of 100 and none total 100, flagged as possibly less. Once raised, the flag stays up.
        totals.estimatedReclaim += item.estimatedReclaim.value_or(0);
        if (item.mayFreeLess || !item.estimatedReclaim)
            totals.mayFreeLess = true;
    }
    return totals;
}

nlohmann::json toJson(ReviewList::Merge::Reason reason) {
    // The reason is written as an object with one key and an empty object as its value, such as
    // {"duplicate": {}}.
    const char* key = reason == ReviewList::Merge::Reason::duplicate ? "duplicate" : "insideParent";
    return nlohmann::json{{key, nlohmann::json::object()}};
}

std::expected<ReviewList::Merge::Reason, JsonDecodeError> mergeReasonFromJson(const nlohmann::json& json) {
    if (!json.is_object())
        return std::unexpected(json::typeMismatch("reason"));
    // This also guarantees that `json.begin()` below has a key to report. The value under the key
    // is not examined.
    if (json.size() != 1)
        return std::unexpected(JsonDecodeError{JsonDecodeError::Kind::dataCorrupted, oneKeyExpected});
    if (json.contains("duplicate"))
        return ReviewList::Merge::Reason::duplicate;
    if (json.contains("insideParent"))
        return ReviewList::Merge::Reason::insideParent;
    return std::unexpected(JsonDecodeError{JsonDecodeError::Kind::dataCorrupted, json.begin().key()});
}

nlohmann::json ReviewList::Merge::toJson() const {
    // The free `toJson` needs its namespace spelled out, because inside this member the plain name
    // finds the member itself.
    return nlohmann::json{
        {"dropped", dropped.toJson()}, {"keptID", keptID.text()}, {"reason", kelvarin::toJson(reason)}};
}

std::expected<ReviewList::Merge, JsonDecodeError> ReviewList::Merge::fromJson(const nlohmann::json& json) {
    Merge merge;
    json::Reader read;
    read.take(json::requiredObject(json, "dropped", ReviewItem::fromJson), merge.dropped);
    read.take(json::uuid(json, "keptID"), merge.keptID);
    read.take(json::requiredObject(json, "reason", mergeReasonFromJson), merge.reason);
    return read.result(std::move(merge));
}

namespace {

nlohmann::json itemArray(const std::vector<ReviewItem>& items) {
    // Started as an array because a default JSON value is null; an empty list is thus written as
    // [].
    nlohmann::json array = nlohmann::json::array();
    for (const auto& item : items)
        array.push_back(item.toJson());
    return array;
}

} // namespace

nlohmann::json ReviewList::AddResult::toJson() const {
    nlohmann::json merges = nlohmann::json::array();
    for (const auto& merge : merged)
        merges.push_back(merge.toJson());
    return nlohmann::json{
        {"added", itemArray(added)}, {"merged", std::move(merges)}, {"refused", itemArray(refused)}};
}

nlohmann::json ReviewList::Totals::toJson() const {
    return nlohmann::json{{"itemCount", itemCount},
                          {"selectedCount", selectedCount},
                          {"selectedBytes", selectedBytes},
                          {"estimatedReclaim", estimatedReclaim},
                          {"mayFreeLess", mayFreeLess}};
}

std::expected<ReviewList::Totals, JsonDecodeError> ReviewList::Totals::fromJson(const nlohmann::json& json) {
    Totals totals;
    json::Reader read;
    read.take(json::integer(json, "itemCount"), totals.itemCount);
    read.take(json::integer(json, "selectedCount"), totals.selectedCount);
    read.take(json::integer(json, "selectedBytes"), totals.selectedBytes);
    read.take(json::integer(json, "estimatedReclaim"), totals.estimatedReclaim);
    read.take(json::boolean(json, "mayFreeLess"), totals.mayFreeLess);
    return read.result(totals);
}

nlohmann::json ReviewList::toJson() const {
    return nlohmann::json{{"items", itemArray(items)}};
}

std::expected<ReviewList, JsonDecodeError> ReviewList::fromJson(const nlohmann::json& json) {
    ReviewList list;
    json::Reader read;
    read.take(json::list(json, "items", ReviewItem::fromJson), list.items);
    return read.result(std::move(list));
}

} // namespace kelvarin

std::size_t std::hash<kelvarin::ReviewList::Totals>::operator()(
    const kelvarin::ReviewList::Totals& totals) const noexcept {
    // Covers the same fields that the defaulted `==` compares, so equal totals hash alike; a field
    // added to `Totals` belongs here as well.
    std::size_t seed = 0;
    kelvarin::hashCombine(seed, totals.itemCount);
    kelvarin::hashCombine(seed, totals.selectedCount);
    kelvarin::hashCombine(seed, totals.selectedBytes);
    kelvarin::hashCombine(seed, totals.estimatedReclaim);
    kelvarin::hashCombine(seed, totals.mayFreeLess);
    return seed;
}
