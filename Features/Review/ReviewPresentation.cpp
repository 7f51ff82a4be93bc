#include "Features/Review/ReviewPresentation.h"

#include "Features/Resources/Texts.h"
#include "Features/Review/ReasonTitle.h"
#include "Features/Review/ReviewNote.h"
#include "Features/Review/Safety.h"
#include "Rules/DeveloperCatalog.h"

#include <algorithm>

namespace kelvarin {

namespace ReviewMaps {

QString text(const std::string& bytes) {
    return QString::fromStdString(bytes);
}

QStringList idTexts(const std::vector<Uuid>& ids) {
    QStringList out;
    out.reserve(static_cast<qsizetype>(ids.size()));
    for (const Uuid& id : ids)
        out.push_back(text(id.text()));
    return out;
}

QString labelTitle(const ItemLabel& label) {
    return label.isTitleVerbatim ? text(label.title) : Texts::text(label.title.c_str());
}

void putLabel(QVariantMap& map, const ItemLabel& label) {
    map["title"] = labelTitle(label);
    map["ecosystem"] = label.ecosystem ? text(*label.ecosystem) : QString();
    map["symbol"] = text(label.symbol);
    map["category"] = label.category ? text(std::string(name(*label.category))) : QString();
    map["ownerName"] = label.owner ? text(label.owner->name) : QString();
    map["ownerPath"] = label.owner ? text(label.owner->path) : QString();
    // A developer tool's icon: the catalog's symbol in the tool's colour (a category name, or ""
    // for neutral): a fixed category, or the label's own for a tool tinted by its rules.
    if (label.ecosystem) {
        const DeveloperCatalog::Tool tool = DeveloperCatalog::tool(*label.ecosystem);
        const std::optional<DataCategory> tint =
            tool.tint.kind == DeveloperCatalog::Tint::Kind::fixed ? tool.tint.category : label.category;
        map["toolSymbol"] = text(tool.symbol);
        map["toolTint"] = tint ? text(std::string(name(*tint))) : QString();
    } else {
        map["toolSymbol"] = QString();
        map["toolTint"] = QString();
    }
}

} // namespace ReviewMaps

ReviewPresentation::ReviewPresentation(const Input& input) {
    const LabelFacts& facts = input.facts;
    groups = ReviewGroup::groups(input.items, input.rules, facts);
    groupIndex.clear();
    for (std::size_t i = 0; i < groups.size(); ++i)
        groupIndex.emplace(groups[i].id, i);
    entries = ReviewTrayEntry::entries(groups);
    std::optional<std::pair<std::string, double>> burning;
    if (input.freeing)
        burning = std::pair{input.freeing->groupID,
                            input.freeing->total < 1
                                ? 0.0
                                : std::min(1.0, static_cast<double>(input.freeing->bytes) /
                                                    static_cast<double>(input.freeing->total))};
    const std::optional<std::string> open =
        input.phase.as<ReviewPhase::Finished>() ? std::nullopt : input.detailGroupID;
    meter = ReviewMeterModel(groups, open, burning);
    const auto* finished = input.phase.as<ReviewPhase::Finished>();
    resultRows = finished ? ResultRow::rows(finished->report, input.lastRun, input.rules, facts)
                          : std::vector<ResultRow>{};

    static const std::vector<ItemCheck> noChecks;
    const auto* changed = input.phase.as<ReviewPhase::Changed>();
    const std::vector<ItemCheck>& checks = changed ? changed->checks : noChecks;
    groupMaps.clear();
    for (const ReviewGroup& group : groups)
        groupMaps.push_back(groupMap(group, checks, input.running));
    entryMaps.clear();
    for (const ReviewTrayEntry& entry : entries) {
        QVariantMap map;
        map["id"] = ReviewMaps::text(entry.id());
        if (const auto* owner = entry.as<ReviewTrayEntry::Owner>()) {
            std::int64_t bytes = 0, selected = 0;
            for (const ReviewGroup& group : owner->groups) {
                bytes += group.bytes;
                selected += group.selectedBytes;
            }
            map["kind"] = "owner";
            map["ownerName"] = ReviewMaps::text(owner->owner.name);
            map["ownerPath"] = ReviewMaps::text(owner->owner.path);
            map["bytes"] = static_cast<double>(bytes);
            map["selectedBytes"] = static_cast<double>(selected);
            map["groupCount"] = static_cast<int>(owner->groups.size());
        } else if (const auto* heading = entry.as<ReviewTrayEntry::SafetyHeading>()) {
            map["kind"] = "safety";
            map["safety"] = ReviewMaps::text(std::string(name(heading->safety)));
            map["safetyTitle"] = Texts::text(std::string(title(heading->safety)).c_str());
            map["safetyDetail"] = Texts::text(std::string(detail(heading->safety)).c_str());
            map["isInsideApp"] = heading->owner.has_value();
            map["ownerPath"] = heading->owner ? ReviewMaps::text(heading->owner->path) : QString();
        } else {
            map["kind"] = "row";
            map["group"] =
                groupMaps[static_cast<qsizetype>(groupIndex.at(entry.as<ReviewTrayEntry::Row>()->group.id))];
        }
        entryMaps.push_back(map);
    }
    std::vector<RowListModel::Row> rows;
    rows.reserve(entryMaps.size());
    for (const QVariant& entry : entryMaps) {
        const QVariantMap map = entry.toMap();
        RowListModel::Row row{.key = map.value(QStringLiteral("id")).toString(), .values = {}};
        row.values.reserve(qsizetype(enumNames<TrayEntryRole>.size()));
        for (const auto& role : enumNames<TrayEntryRole>)
            row.values.append(
                role.value == TrayEntryRole::entryId
                    ? map.value(QStringLiteral("id"))
                    : map.value(QString::fromLatin1(role.text.data(), qsizetype(role.text.size()))));
        rows.push_back(std::move(row));
    }
    entryRows = std::move(rows);
    segmentMaps.clear();
    for (const ReviewMeterModel::Segment& segment : meter.segments) {
        QVariantMap map;
        map["id"] = ReviewMaps::text(segment.id);
        map["safety"] = ReviewMaps::text(std::string(name(segment.safety)));
        map["bytes"] = static_cast<double>(segment.bytes);
        map["selectedBytes"] = static_cast<double>(segment.selectedBytes);
        map["isOpen"] = segment.isOpen;
        map["burned"] = segment.burned;
        segmentMaps.push_back(map);
    }
    resultMaps.clear();
    for (const ResultRow& row : resultRows) {
        QVariantMap map;
        map["id"] = ReviewMaps::text(row.id);
        ReviewMaps::putLabel(map, row.label);
        map["outcome"] = ReviewMaps::text(std::string(name(row.outcome)));
        map["bytes"] = static_cast<double>(row.bytes);
        map["reviewItemIDs"] = ReviewMaps::idTexts(row.reviewItemIDs);
        map["reason"] = row.reason ? ReviewMaps::text(std::string(name(*row.reason))) : QString();
        map["reasonTitle"] =
            row.reason ? Texts::text(std::string(kelvarin::reasonTitle(*row.reason)).c_str()) : QString();
        resultMaps.push_back(map);
    }
}

QVariantMap ReviewPresentation::groupMap(const ReviewGroup& group, const std::vector<ItemCheck>& checks,
                                         const std::vector<RunningApplication>& running) {
    QVariantMap map;
    map["id"] = ReviewMaps::text(group.id);
    ReviewMaps::putLabel(map, group.label);
    map["itemIDs"] = ReviewMaps::idTexts(group.itemIDs);
    map["itemCount"] = static_cast<int>(group.itemIDs.size());
    map["bytes"] = static_cast<double>(group.bytes);
    map["selectedCount"] = static_cast<int>(group.selectedCount);
    map["selectedBytes"] = static_cast<double>(group.selectedBytes);
    map["safety"] = ReviewMaps::text(std::string(name(group.safety)));
    map["safetyTitle"] = Texts::text(std::string(title(group.safety)).c_str());
    map["safetyDetail"] = Texts::text(std::string(detail(group.safety)).c_str());
    QStringList apps;
    for (const std::string& app : group.requiresNotRunning)
        apps.push_back(ReviewMaps::text(app));
    map["requiresNotRunning"] = apps;
    const auto note = ReviewNote::forGroup(group, checks, running);
    if (!note) {
        map["note"] = QString();
        map["noteText"] = QString();
        map["canReviewAgain"] = false;
    } else if (const auto* close = note->as<ReviewNote::Close>()) {
        map["note"] = "close";
        map["noteText"] = Texts::filled("Close %@ first", ReviewMaps::text(close->app));
        map["canReviewAgain"] = false;
    } else {
        map["note"] = "changed";
        map["noteText"] =
            Texts::text(std::string(kelvarin::reasonTitle(note->as<ReviewNote::Changed>()->code)).c_str());
        map["canReviewAgain"] = note->canReviewAgain();
    }
    return map;
}

} // namespace kelvarin
