/*
 * Holds the selection rule for review items, the path test that nests them, their saved JSON form
 * and their hashes. `make` settles the selection from risk, confidence and action, so those three
 * must be in place first, for example through `takeJudgement`. `toJson` and `fromJson` form a pair
 * that must agree on every key and on which keys may be absent. The hashes go with the defaulted
 * equality in the header, so a new field has to be added to the JSON pair and should also join the
 * hash.
 */
#include "Cleanup/ReviewItem.h"

#include "FileSystemPrimitives/JsonFields.h"
#include "Persistence/HashCombine.h"
#include "Rules/CleanupRule.h"

#include <nlohmann/json.hpp>

namespace kelvarin {

// These texts are saved as an item's `source` and compared as plain strings, so changing one cuts
// off the rows already stored under the old text. `fromJson` takes unknown codes as they are.
const ModuleID ModuleID::explorer{"QZ-02"};
const ModuleID ModuleID::applications{"QZ-03"};
const ModuleID ModuleID::leftovers{"QZ-04"};
const ModuleID ModuleID::largeFiles{"QZ-05"};
const ModuleID ModuleID::systemCleanup{"QZ-06"};
const ModuleID ModuleID::developer{"QZ-07"};
const ModuleID ModuleID::duplicates{"QZ-08"};

// All three conditions must hold. A tool command is therefore never selected by default: low risk
// with high confidence and `toolCommand` gives false here, although `canBeSelected` gives true for
// it.
bool ReviewItem::isSelectedByDefault(Risk risk, Confidence confidence, RuleAction action) {
    return risk == Risk::low && confidence == Confidence::high && action == RuleAction::moveToTrash;
}

// Protected risk wins over the action. Among the actions only the two that clean something pass,
// so an `analysisOnly` item stays unselectable even at low risk.
bool ReviewItem::canBeSelected(Risk risk, RuleAction action) {
    return risk != Risk::protected_ &&
           (action == RuleAction::moveToTrash || action == RuleAction::toolCommand);
}

// Any `isSelected` already set in `fields` is overwritten, not consulted. A caller that wants to
// keep a person's choice must pass it as the second argument. A requested true on a protected item
// still ends as false.
ReviewItem ReviewItem::make(ReviewItem fields, std::optional<bool> isSelected) {
    const bool requested =
        isSelected.value_or(isSelectedByDefault(fields.risk, fields.confidence, fields.action));
    fields.isSelected = requested && canBeSelected(fields.risk, fields.action);
    return fields;
}

// Replaces the evidence instead of adding to it, so earlier texts are gone afterwards.
// `isSelected` may no longer fit the new risk and action, so call `make` or `select` next.
void ReviewItem::takeJudgement(const CleanupRule& rule) {
    risk = rule.risk;
    confidence = rule.confidence;
    action = rule.action;
    evidence = {rule.evidence};
    impact = rule.impact;
    requiresNotRunning = rule.notRunning;
}

bool ReviewItem::isInside(const ReviewItem& other) const {
    // A tool object's path is only the place that holds it, so paths say nothing about whether one
    // object contains another.
    if (toolObject || other.toolObject)
        return false;
    const std::string parent = other.path();
    const std::string child = path();
    // The added slash keeps siblings apart: "/a/b" becomes "/a/b/", which matches "/a/b/c" but not
    // "/a/bc". The root already ends in a slash; adding another would give "//" and miss its
    // children.
    const std::string prefix = parent == "/" ? parent : parent + "/";
    // The inequality matters for the root, where the prefix equals the parent and "/" would
    // otherwise lie inside itself. For other parents the prefix is longer than the path, so an
    // equal path cannot match.
    return child.starts_with(prefix) && child != parent;
}

namespace {

// Serves both `keptCopy` and `companion`, so a change of keys here alters both and has to be
// matched in `keptCopyFromJson`.
nlohmann::json keptCopyJson(const KeptCopy& copy) {
    nlohmann::json result{{"path", copy.path}, {"identity", copy.identity.toJson()}};
    if (copy.changeTime)
        result["changeTime"] = *copy.changeTime;
    return result;
}

std::expected<KeptCopy, JsonDecodeError> keptCopyFromJson(const nlohmann::json& json) {
    KeptCopy copy;
    json::Reader read;
    read.take(json::text(json, "path"), copy.path);
    read.take(json::requiredObject(json, "identity", FileIdentity::fromJson), copy.identity);
    read.take(json::optionalNumber(json, "changeTime"), copy.changeTime);
    return read.result(std::move(copy));
}

// The matching writer is inline in `ReviewItem::toJson`; the two keys must stay the same in both
// places.
std::expected<ItemOwner, JsonDecodeError> ownerFromJson(const nlohmann::json& json) {
    ItemOwner owner;
    json::Reader read;
    read.take(json::text(json, "name"), owner.name);
    read.take(json::text(json, "path"), owner.path);
    return read.result(std::move(owner));
}

std::expected<AbsentApp, JsonDecodeError> absentAppFromJson(const nlohmann::json& json) {
    AbsentApp app;
    json::Reader read;
    read.take(json::text(json, "identifier"), app.identifier);
    read.take(json::texts(json, "appGroups"), app.appGroups);
    // Left out when false: items saved before it read false.
    if (json::presentMember(json, "flatpakOnly") != nullptr)
        read.take(json::boolean(json, "flatpakOnly"), app.flatpakOnly);
    return read.result(std::move(app));
}

} // namespace

// The keys in this first block are exactly the ones `fromJson` requires; those added below it are
// optional there. Risk, confidence and action are stored by name, so renaming a case makes older
// rows unreadable. Building the object does not check text encoding: invalid UTF-8 only shows when
// the JSON is dumped.
nlohmann::json ReviewItem::toJson() const {
    nlohmann::json result{
        {"id", id.text()},
        {"url", url.text()},
        {"fileIdentity", fileIdentity.toJson()},
        {"source", source.rawValue},
        {"mayFreeLess", mayFreeLess},
        {"risk", std::string(name(risk))},
        {"confidence", std::string(name(confidence))},
        {"cloudState", cloudState.toJson()},
        {"evidence", evidence},
        {"action", std::string(name(action))},
        {"requiresNotRunning", requiresNotRunning},
        {"scannedAt", scannedAt},
        {"isSelected", isSelected},
    };
    if (changeTime)
        result["changeTime"] = *changeTime;
    if (ruleID)
        result["ruleID"] = *ruleID;
    // Absent and 0 mean different things: `bytes()` returns a stored 0 as it is, but falls back to
    // the identity's size when the field is absent.
    if (allocatedSize)
        result["allocatedSize"] = *allocatedSize;
    // A stored 0 says that nothing would be freed, as for a duplicate hard link; an absent key
    // says that the amount is unknown.
    if (estimatedReclaim)
        result["estimatedReclaim"] = *estimatedReclaim;
    if (impact)
        result["impact"] = *impact;
    if (owner)
        result["owner"] = nlohmann::json{{"name", owner->name}, {"path", owner->path}};
    if (project)
        result["project"] = project->toJson();
    if (usage)
        result["usage"] = usage->toJson();
    if (requiresAbsentApp) {
        result["requiresAbsentApp"] = nlohmann::json{{"identifier", requiresAbsentApp->identifier},
                                                     {"appGroups", requiresAbsentApp->appGroups}};
        if (requiresAbsentApp->flatpakOnly)
            result["requiresAbsentApp"]["flatpakOnly"] = true;
    }
    if (keptCopy)
        result["keptCopy"] = keptCopyJson(*keptCopy);
    if (requiresContained)
        result["requiresContained"] = *requiresContained;
    if (requiresUnusedByAVDs)
        result["requiresUnusedByAVDs"] = *requiresUnusedByAVDs;
    if (companion)
        result["companion"] = keptCopyJson(*companion);
    if (toolObject)
        result["toolObject"] = toolObject->toJson();
    return result;
}

// Fills a fresh item field by field, and the reader's result at the end decides between that item
// and a decode error. The defaults in the struct do not stand in for required keys: a row without
// `mayFreeLess` fails instead of reading as false.
std::expected<ReviewItem, JsonDecodeError> ReviewItem::fromJson(const nlohmann::json& json) {
    if (!json.is_object())
        return std::unexpected(json::typeMismatch("item"));
    ReviewItem item;
    json::Reader read;
    read.take(json::uuid(json, "id"), item.id);
    std::string urlText;
    read.take(json::text(json, "url"), urlText);
    // The URL needs two steps, text and then parsing. Without this check a failed read would leave
    // `urlText` empty, and the parser would judge a text that never came from the row.
    if (read.ok()) {
        if (auto url = FileURL::parse(urlText))
            item.url = std::move(*url);
        else
            read.fail(json::corrupted("url"));
    }
    read.take(json::requiredObject(json, "fileIdentity", FileIdentity::fromJson), item.fileIdentity);
    read.take(json::optionalNumber(json, "changeTime"), item.changeTime);
    read.take(json::text(json, "source"), item.source.rawValue);
    read.take(json::optionalText(json, "ruleID"), item.ruleID);
    read.take(json::optionalInteger(json, "allocatedSize"), item.allocatedSize);
    read.take(json::optionalInteger(json, "estimatedReclaim"), item.estimatedReclaim);
    read.take(json::boolean(json, "mayFreeLess"), item.mayFreeLess);
    read.take(json::caseName<Risk>(json, "risk"), item.risk);
    read.take(json::caseName<Confidence>(json, "confidence"), item.confidence);
    read.take(json::requiredObject(json, "cloudState", CloudState::fromJson), item.cloudState);
    read.take(json::texts(json, "evidence"), item.evidence);
    read.take(json::optionalText(json, "impact"), item.impact);
    read.take(json::caseName<RuleAction>(json, "action"), item.action);
    read.take(json::texts(json, "requiresNotRunning"), item.requiresNotRunning);
    read.take(json::number(json, "scannedAt"), item.scannedAt);
    read.take(json::boolean(json, "isSelected"), item.isSelected);
    read.take(json::optionalObject(json, "owner", ownerFromJson), item.owner);
    read.take(json::optionalObject(json, "project", ProjectGuard::fromJson), item.project);
    read.take(json::optionalObject(json, "usage", UsageGuard::fromJson), item.usage);
    read.take(json::optionalObject(json, "requiresAbsentApp", absentAppFromJson), item.requiresAbsentApp);
    read.take(json::optionalObject(json, "keptCopy", keptCopyFromJson), item.keptCopy);
    read.take(json::optionalText(json, "requiresContained"), item.requiresContained);
    read.take(json::optionalText(json, "requiresUnusedByAVDs"), item.requiresUnusedByAVDs);
    read.take(json::optionalObject(json, "companion", keptCopyFromJson), item.companion);
    read.take(json::optionalObject(json, "toolObject", ToolObject::fromJson), item.toolObject);
    return read.result(std::move(item));
}

} // namespace kelvarin

// Equal values must hash alike. That holds because each field mixed in here is also compared by
// the defaulted equality; the same goes for the hashes below.
std::size_t std::hash<kelvarin::ItemOwner>::operator()(const kelvarin::ItemOwner& owner) const noexcept {
    std::size_t seed = 0;
    kelvarin::hashCombine(seed, owner.name);
    kelvarin::hashCombine(seed, owner.path);
    return seed;
}

std::size_t std::hash<kelvarin::AbsentApp>::operator()(const kelvarin::AbsentApp& app) const noexcept {
    std::size_t seed = 0;
    kelvarin::hashCombine(seed, app.identifier);
    // The groups are mixed in order, as the vector comparison also depends on order: the same
    // groups listed differently make a different value.
    for (const auto& group : app.appGroups)
        kelvarin::hashCombine(seed, group);
    kelvarin::hashCombine(seed, app.flatpakOnly);
    return seed;
}

std::size_t std::hash<kelvarin::KeptCopy>::operator()(const kelvarin::KeptCopy& copy) const noexcept {
    std::size_t seed = 0;
    kelvarin::hashCombine(seed, copy.path);
    kelvarin::hashCombine(seed, copy.identity);
    kelvarin::hashCombine(seed, copy.changeTime);
    return seed;
}

// Covers the whole item, not just `id`. Selecting or clearing an item therefore changes its hash,
// so an item kept as a key in a hashed container must not be changed in place.
std::size_t std::hash<kelvarin::ReviewItem>::operator()(const kelvarin::ReviewItem& item) const noexcept {
    using kelvarin::hashCombine;
    std::size_t seed = 0;
    // Mixes in the count before the texts, so the end of a list is marked and an empty list still
    // contributes: {"a", "b"} adds 2, "a", "b", and an empty one adds 0.
    const auto texts = [&seed](const std::vector<std::string>& values) {
        hashCombine(seed, values.size());
        for (const auto& value : values)
            hashCombine(seed, value);
    };
    hashCombine(seed, item.id);
    hashCombine(seed, item.url);
    hashCombine(seed, item.fileIdentity);
    hashCombine(seed, item.changeTime);
    hashCombine(seed, item.source);
    hashCombine(seed, item.ruleID);
    hashCombine(seed, item.allocatedSize);
    hashCombine(seed, item.estimatedReclaim);
    hashCombine(seed, item.mayFreeLess);
    // Hashes the case name, the same text that is saved, instead of the enum's number.
    hashCombine(seed, std::string(name(item.risk)));
    hashCombine(seed, std::string(name(item.confidence)));
    hashCombine(seed, item.cloudState);
    texts(item.evidence);
    hashCombine(seed, item.impact);
    hashCombine(seed, std::string(name(item.action)));
    texts(item.requiresNotRunning);
    hashCombine(seed, item.scannedAt);
    hashCombine(seed, item.isSelected);
    hashCombine(seed, item.owner);
    hashCombine(seed, item.project);
    hashCombine(seed, item.usage);
    hashCombine(seed, item.requiresAbsentApp);
    hashCombine(seed, item.keptCopy);
    hashCombine(seed, item.requiresContained);
    hashCombine(seed, item.requiresUnusedByAVDs);
    hashCombine(seed, item.companion);
    hashCombine(seed, item.toolObject);
    return seed;
}
