#include "Cleanup/ReviewList.h"

#include "Cleanup/RejectedMatch.h"
#include "FileSystemPrimitives/JsonFields.h"
#include "Persistence/HashCombine.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <set>

namespace kelvarin {

bool ReviewList::sameItem(const ReviewItem& a, const ReviewItem& b) {
    if (a.toolObject && b.toolObject)
        return a.ruleID == b.ruleID && a.toolObject->kind == b.toolObject->kind &&
               a.toolObject->id == b.toolObject->id;
    if (a.toolObject || b.toolObject)
        return false;
    if (a.path() == b.path())
        return true;
    return a.fileIdentity.volumeUUID == b.fileIdentity.volumeUUID &&
           a.fileIdentity.inode == b.fileIdentity.inode;
}

ReviewList::AddResult ReviewList::add(const std::vector<ReviewItem>& incoming) {
    AddResult result;
    std::set<Uuid> addedIDs;
    for (const auto& item : incoming) {
        if (!item.canBeSelected()) {
            result.refused.push_back(item);
            continue;
        }
        const auto same = std::find_if(items.begin(), items.end(),
                                       [&item](const ReviewItem& listed) { return sameItem(item, listed); });
        if (same != items.end()) {
            result.merged.push_back(Merge{item, same->id, Merge::Reason::duplicate});
            continue;
        }
        const auto parent = std::find_if(items.begin(), items.end(),
                                         [&item](const ReviewItem& listed) { return item.isInside(listed); });
        if (parent != items.end()) {
            result.merged.push_back(Merge{item, parent->id, Merge::Reason::insideParent});
            continue;
        }
        // Most new items hold none of the listed ones: only then is the list rebuilt, so adding
        // many items does not move every listed item once per addition.
        if (std::none_of(items.begin(), items.end(),
                         [&item](const ReviewItem& listed) { return listed.isInside(item); })) {
            items.push_back(item);
            addedIDs.insert(item.id);
            continue;
        }
        std::vector<ReviewItem> remaining;
        remaining.reserve(items.size() + 1);
        for (auto& listed : items) {
            if (listed.isInside(item)) {
                addedIDs.erase(listed.id);
                result.merged.push_back(Merge{std::move(listed), item.id, Merge::Reason::insideParent});
            } else {
                remaining.push_back(std::move(listed));
            }
        }
        remaining.push_back(item);
        items = std::move(remaining);
        addedIDs.insert(item.id);
    }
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
    ReviewItem removed = *first;
    std::erase_if(items, [&id](const ReviewItem& item) { return item.id == id; });
    return removed;
}

bool ReviewList::setSelected(bool selected, const Uuid& id) {
    const auto found =
        std::find_if(items.begin(), items.end(), [&id](const ReviewItem& item) { return item.id == id; });
    if (found == items.end())
        return false;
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
        totals.estimatedReclaim += item.estimatedReclaim.value_or(0);
        if (item.mayFreeLess || !item.estimatedReclaim)
            totals.mayFreeLess = true;
    }
    return totals;
}

nlohmann::json toJson(ReviewList::Merge::Reason reason) {
    const char* key = reason == ReviewList::Merge::Reason::duplicate ? "duplicate" : "insideParent";
    return nlohmann::json{{key, nlohmann::json::object()}};
}

std::expected<ReviewList::Merge::Reason, JsonDecodeError> mergeReasonFromJson(const nlohmann::json& json) {
    if (!json.is_object())
        return std::unexpected(json::typeMismatch("reason"));
    if (json.size() != 1)
        return std::unexpected(JsonDecodeError{JsonDecodeError::Kind::dataCorrupted, oneKeyExpected});
    if (json.contains("duplicate"))
        return ReviewList::Merge::Reason::duplicate;
    if (json.contains("insideParent"))
        return ReviewList::Merge::Reason::insideParent;
    return std::unexpected(JsonDecodeError{JsonDecodeError::Kind::dataCorrupted, json.begin().key()});
}

nlohmann::json ReviewList::Merge::toJson() const {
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
    std::size_t seed = 0;
    kelvarin::hashCombine(seed, totals.itemCount);
    kelvarin::hashCombine(seed, totals.selectedCount);
    kelvarin::hashCombine(seed, totals.selectedBytes);
    kelvarin::hashCombine(seed, totals.estimatedReclaim);
    kelvarin::hashCombine(seed, totals.mayFreeLess);
    return seed;
}
