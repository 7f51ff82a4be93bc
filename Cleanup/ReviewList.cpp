#include "Cleanup/ReviewList.h"

#include "Cleanup/RejectedMatch.h"
#include "Persistence/HashCombine.h"
#include "Persistence/JsonFields.h"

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
    auto droppedJson = json::field(json, "dropped");
    if (!droppedJson)
        return std::unexpected(droppedJson.error());
    auto dropped = ReviewItem::fromJson(**droppedJson);
    if (!dropped)
        return std::unexpected(dropped.error());
    auto kept = json::uuid(json, "keptID");
    if (!kept)
        return std::unexpected(kept.error());
    auto reasonJson = json::field(json, "reason");
    if (!reasonJson)
        return std::unexpected(reasonJson.error());
    auto reason = mergeReasonFromJson(**reasonJson);
    if (!reason)
        return std::unexpected(reason.error());
    return Merge{std::move(*dropped), *kept, *reason};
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
    for (auto [key, target] :
         {std::pair{"itemCount", &totals.itemCount}, std::pair{"selectedCount", &totals.selectedCount},
          std::pair{"selectedBytes", &totals.selectedBytes},
          std::pair{"estimatedReclaim", &totals.estimatedReclaim}}) {
        auto value = json::integer(json, key);
        if (!value)
            return std::unexpected(value.error());
        *target = *value;
    }
    auto mayFreeLess = json::boolean(json, "mayFreeLess");
    if (!mayFreeLess)
        return std::unexpected(mayFreeLess.error());
    totals.mayFreeLess = *mayFreeLess;
    return totals;
}

nlohmann::json ReviewList::toJson() const {
    return nlohmann::json{{"items", itemArray(items)}};
}

std::expected<ReviewList, JsonDecodeError> ReviewList::fromJson(const nlohmann::json& json) {
    auto array = json::field(json, "items");
    if (!array)
        return std::unexpected(array.error());
    if (!(*array)->is_array())
        return std::unexpected(json::typeMismatch("items"));
    ReviewList list;
    for (const auto& element : **array) {
        auto item = ReviewItem::fromJson(element);
        if (!item)
            return std::unexpected(item.error());
        list.items.push_back(std::move(*item));
    }
    return list;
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
