/*
 * Builds what the tray shows from the review's state: groups, list entries, the meter, result
 * rows, and the maps and model rows made from them. The constructor does the whole work, but takes
 * over groups, indexes, maps and rows from the previous presentation where what they depend on is
 * unchanged. update changes a built presentation in place when only values of known items changed;
 * it answers false, with nothing altered, when that is not enough. Both paths make maps through
 * groupMap and entryMap, and keep groups and entries parallel to their maps and rows.
 */
#include "Features/Review/ReviewPresentation.h"

#include "Cleanup/ToolObject.h"
#include "Features/HUD/FileIconProvider.h"
#include "Features/Resources/FileTexts.h"
#include "Features/Resources/Texts.h"
#include "Features/Review/ReasonTitle.h"
#include "Features/Review/ReviewNote.h"
#include "Features/Review/Safety.h"
#include "FileSystemPrimitives/FileSystemEnvironment.h"
#include "FileSystemPrimitives/SystemTrash.h"
#include "Rules/DeveloperCatalog.h"

#include <algorithm>

namespace kelvarin {

// Keys as literals: a list of thousands of maps would otherwise convert every key from UTF-8.
using namespace Qt::Literals::StringLiterals;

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

bool holdsEngines(const SharedGroups& groups) {
    return kelvarin::holdsEngines(groups,
                                  [](const ReviewGroup& group) -> const ItemLabel& { return group.label; });
}

bool holdsEngines(const std::vector<ResultRow>& rows) {
    return kelvarin::holdsEngines(rows, [](const ResultRow& row) -> const ItemLabel& { return row.label; });
}

// Each key is set for each label, empty when the label has nothing for it, so a reader of the map
// gets an empty string instead of a missing value.
void putLabel(QVariantMap& map, const ItemLabel& label, bool namesEngine) {
    map[u"title"_s] = labelTitle(label);
    map[u"engine"_s] = namesEngine && label.engine ? Texts::text(dockerEngineName(*label.engine)) : QString();
    map[u"ecosystem"_s] = label.ecosystem ? text(*label.ecosystem) : QString();
    map[u"symbol"_s] = text(label.symbol);
    map[u"category"_s] = label.category ? text(std::string(name(*label.category))) : QString();
    map[u"ownerName"_s] = label.owner ? text(label.owner->name) : QString();
    map[u"ownerPath"_s] = label.owner ? text(label.owner->path) : QString();
    // The icon's source holds the path's exact bytes; the path as text is for reading only.
    map[u"ownerIcon"_s] = label.owner ? FileIconProvider::appSource(label.owner->path) : QString();
    // A developer tool's icon: the catalog's symbol in the tool's colour (a category name, or ""
    // for neutral): a fixed category, or the label's own for a tool tinted by its rules.
    if (label.ecosystem) {
        const DeveloperCatalog::Tool tool = DeveloperCatalog::tool(*label.ecosystem);
        const std::optional<DataCategory> tint =
            tool.tint.kind == DeveloperCatalog::Tint::Kind::fixed ? tool.tint.category : label.category;
        map[u"toolSymbol"_s] = text(tool.symbol);
        map[u"toolTint"_s] = tint ? text(std::string(name(*tint))) : QString();
    } else {
        map[u"toolSymbol"_s] = QString();
        map[u"toolTint"_s] = QString();
    }
}

} // namespace ReviewMaps

// Order matters here: the groups come first, then the entries and the meter made from them, then
// the inputs of the notes, which decide whether old maps can be taken over, and last the maps and
// rows. `previous` is only read, but must live until the constructor returns.
ReviewPresentation::ReviewPresentation(const Input& input) {
    const LabelFacts& facts = input.facts;
    const ReviewPresentation* previous = input.previous;
    std::optional<ReviewGroup::Grouping> regrouped;
    if (previous && input.touched)
        regrouped = ReviewGroup::regroup(previous->grouping, input.items, *input.touched, input.rules, facts,
                                         previous->groupIndex_.get());
    grouping = regrouped ? std::move(*regrouped) : ReviewGroup::grouping(input.items, input.rules, facts);
    const SharedGroups& groups = grouping.groups;
    // Every group in its place as before, under the same owner and class: the groups and the
    // entries have the ids and places they had.
    const bool sameShape = regrouped && previous->grouping.groups.size() == groups.size() && [&] {
        for (std::size_t g = 0; g < groups.size(); ++g) {
            // An empty `from` differs from any place, so a group that is new also breaks the
            // shape. A group that was kept needs no look at its class or owner.
            if (grouping.from[g] != g)
                return false;
            const ReviewGroup& before = previous->grouping.groups[g];
            if (!grouping.kept[g] &&
                (before.safety != groups[g].safety || before.label.owner != groups[g].label.owner))
                return false;
        }
        return true;
    }();
    if (sameShape) {
        // Shared rather than copied: neither the constructor nor update changes an index once it
        // is filled.
        groupIndex_ = previous->groupIndex_;
    } else {
        auto index = std::make_shared<Index>();
        index->reserve(groups.size());
        for (std::size_t i = 0; i < groups.size(); ++i)
            index->emplace(groups[i].id, i);
        groupIndex_ = std::move(index);
    }
    // `rowGroups` gets one value per entry: for a row the place of its group, for an owner or a
    // heading a value not below the number of groups, which is how the loops below tell them
    // apart.
    std::vector<std::size_t> rowGroups;
    entries = ReviewTrayEntry::entries(groups, &rowGroups);
    std::optional<std::pair<std::string, double>> burning;
    // 300 bytes freed of 400 burn 0.75 of the segment. The share stops at 1 when more was freed
    // than the total, and a total below 1 gives 0 instead of a division by zero.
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

    const auto* changed = input.phase.as<ReviewPhase::Changed>();
    checks = changed ? changed->checks : std::vector<ItemCheck>{};
    running = input.running;
    cannotMove = input.cannotMove ? *input.cannotMove : std::unordered_set<Uuid>{};
    namesEngines_ = ReviewMaps::holdsEngines(groups);
    // A second engine coming or the last but one leaving names or unnames every Docker row.
    const bool sameNotes = previous && previous->checks == checks && previous->running == running &&
                           previous->cannotMove == cannotMove && previous->namesEngines_ == namesEngines_;
    // The map shown before for a group that is the same now, when the notes are made alike.
    const auto shownMap = [&](std::size_t g) -> const QVariant* {
        // Besides its group, a map depends on the checks, the running applications, the items that
        // cannot move and the naming of engines; a change in one of them may touch any map.
        if (!sameNotes)
            return nullptr;
        // After a regroup `kept` tells at once; after a full grouping the old group is found by id
        // and compared by value, which still spares making its map.
        if (regrouped)
            return grouping.kept[g] ? &previous->groupMaps[qsizetype(*grouping.from[g])] : nullptr;
        const auto before = previous->groupAt(groups[g].id);
        if (!before || !(previous->grouping.groups[*before] == groups[g]))
            return nullptr;
        return &previous->groupMaps[qsizetype(*before)];
    };
    groupMaps.clear();
    groupMaps.reserve(qsizetype(groups.size()));
    std::vector<bool> groupShown;
    groupShown.reserve(groups.size());
    for (std::size_t g = 0; g < groups.size(); ++g) {
        const QVariant* shown = shownMap(g);
        groupMaps.push_back(
            shown ? *shown : QVariant(groupMap(groups[g], checks, running, namesEngines_, cannotMove)));
        groupShown.push_back(shown != nullptr);
    }
    entryMaps.clear();
    entryMaps.reserve(qsizetype(entries.size()));
    std::shared_ptr<Index> entryIndex;
    if (sameShape) {
        entryIndex_ = previous->entryIndex_;
    } else {
        entryIndex = std::make_shared<Index>();
        entryIndex->reserve(entries.size());
    }
    std::vector<RowListModel::Row> rows;
    rows.reserve(entries.size());
    for (std::size_t e = 0; e < entries.size(); ++e) {
        const ReviewTrayEntry& entry = entries[e];
        const bool isRow = rowGroups[e] < groups.size();
        // Owners and headings are made each time: an owner's sums can change though its place in
        // the list does not.
        const bool kept = isRow && groupShown[rowGroups[e]];
        // A group's row whose map is the one shown keeps its map and row as they were: in the same
        // place when the shape is kept, else where its id was.
        if (sameShape && kept) {
            entryMaps.push_back(previous->entryMaps[qsizetype(e)]);
            rows.push_back(previous->entryRows[e]);
            continue;
        }
        const std::string id = entry.id();
        // The id enters the index before the row can be taken over below, since that path leaves
        // the loop early and its row must be found later as well.
        if (entryIndex)
            entryIndex->emplace(id, e);
        if (kept) {
            if (const auto before = previous->entryAt(id)) {
                entryMaps.push_back(previous->entryMaps[qsizetype(*before)]);
                rows.push_back(previous->entryRows[*before]);
                continue;
            }
        }
        const QVariantMap map =
            entryMap(entry, id, isRow ? groupMaps.at(qsizetype(rowGroups[e])) : QVariant());
        rows.push_back(entryRow(map));
        entryMaps.push_back(map);
    }
    if (entryIndex)
        entryIndex_ = std::move(entryIndex);
    entryRows = std::move(rows);
    // Kept for update, which finds the rows' groups by `rowGroups_`, moves the open segment on
    // from `open_`, and declines when a segment burned or results were shown.
    rowGroups_ = std::move(rowGroups);
    open_ = open;
    hasBurning_ = burning.has_value();
    hasResults_ = finished != nullptr;
    made_ = true;
    resultMaps.clear();
    const bool resultsNameEngines = ReviewMaps::holdsEngines(resultRows);
    for (const ResultRow& row : resultRows) {
        QVariantMap map;
        map[u"id"_s] = pathKey(row.id);
        ReviewMaps::putLabel(map, row.label, resultsNameEngines);
        map[u"outcome"_s] = ReviewMaps::text(std::string(name(row.outcome)));
        map[u"bytes"_s] = static_cast<double>(row.bytes);
        map[u"reviewItemIDs"_s] = ReviewMaps::idTexts(row.reviewItemIDs);
        map[u"reason"_s] = row.reason ? ReviewMaps::text(std::string(name(*row.reason))) : QString();
        // The first that applies is shown: a disk mounted inside, then a folder that stayed, then
        // the plain reason. With none of them the text is empty.
        map[u"reasonTitle"_s] =
            row.stayedAt       ? Texts::filled("A disk is mounted inside it: it stayed in the Trash at %@",
                                               ReviewMaps::text(FileSystemEnvironment::inNamedHome(*row.stayedAt)))
            : row.folderStayed ? Texts::text(row.folderStayed->c_str())
            : row.reason       ? reasonText(*row.reason, row.holdingTool)
                               : QString();
        resultMaps.push_back(map);
    }
}

// `groupMap` is used for a row alone; callers pass an empty variant for owners and headings. `id`
// comes from the caller, who has already made it from the entry.
QVariantMap ReviewPresentation::entryMap(const ReviewTrayEntry& entry, const std::string& id,
                                         const QVariant& groupMap) {
    QVariantMap map;
    map[u"id"_s] = pathKey(id);
    if (const auto* owner = entry.as<ReviewTrayEntry::Owner>()) {
        // Summed from the groups the entry itself holds, not from the grouping, so update must put
        // remade groups into the owner before it makes this map.
        std::int64_t bytes = 0, selected = 0;
        for (const ReviewGroup& group : owner->groups) {
            bytes += group.bytes;
            selected += group.selectedBytes;
        }
        map[u"kind"_s] = "owner";
        map[u"ownerName"_s] = ReviewMaps::text(owner->owner.name);
        map[u"ownerPath"_s] = ReviewMaps::text(owner->owner.path);
        map[u"ownerIcon"_s] = FileIconProvider::appSource(owner->owner.path);
        map[u"bytes"_s] = static_cast<double>(bytes);
        map[u"selectedBytes"_s] = static_cast<double>(selected);
        map[u"groupCount"_s] = static_cast<int>(owner->groups.size());
    } else if (const auto* heading = entry.as<ReviewTrayEntry::SafetyHeading>()) {
        map[u"kind"_s] = "safety";
        map[u"safety"_s] = ReviewMaps::text(std::string(name(heading->safety)));
        map[u"safetyTitle"_s] = Texts::text(std::string(title(heading->safety)).c_str());
        map[u"safetyDetail"_s] =
            Texts::text(std::string(detail(heading->safety, heading->comesBack)).c_str());
        map[u"isInsideApp"_s] = heading->owner.has_value();
        map[u"ownerPath"_s] = heading->owner ? ReviewMaps::text(heading->owner->path) : QString();
    } else {
        map[u"kind"_s] = "row";
        map[u"group"_s] = groupMap;
    }
    return map;
}

// The values stand in the order of the TrayEntryRole names, the order the keys are listed in. The
// entryId role reads the key "id", each other role the key of its own name. A key the map lacks
// gives an invalid variant: a heading, for one, has no "group".
RowListModel::Row ReviewPresentation::entryRow(const QVariantMap& map) {
    static const QStringList roleKeys = [] {
        QStringList keys;
        for (const auto& role : enumNames<TrayEntryRole>)
            keys.append(role.value == TrayEntryRole::entryId
                            ? u"id"_s
                            : QString::fromLatin1(role.text.data(), qsizetype(role.text.size())));
        return keys;
    }();
    RowListModel::Row row{.key = map.value(u"id"_s).toString(), .values = {}};
    row.values.reserve(roleKeys.size());
    for (const QString& key : roleKeys)
        row.values.append(map.value(key));
    return row;
}

// `entries[e]` must already hold its new value: the id, map and row are made from it, and map and
// row are replaced together so that they agree.
void ReviewPresentation::setEntry(std::size_t e, const QVariant& groupMap) {
    const QVariantMap map = entryMap(entries[e], entries[e].id(), groupMap);
    entryRows[e] = entryRow(map);
    entryMaps[qsizetype(e)] = map;
}

// Works in two halves: everything that can lead to false is checked first, including making the
// touched groups anew, and only then is anything changed. After false the presentation is as it
// was, and the new input needs one built by the constructor. `changedEntries` is added to, not
// cleared, and names the places of the entries made again.
bool ReviewPresentation::update(const Input& input, std::vector<std::size_t>& changedEntries) {
    const std::vector<ReviewItem>& items = input.items;
    const SharedGroups& groups = grouping.groups;
    // Burning and results need more than new values, both when they are there now and when they
    // were there before, as the meter or the result rows would have to change back.
    if (!made_ || !input.touched || !input.valuesOnly || hasBurning_ || hasResults_ || input.freeing ||
        input.phase.as<ReviewPhase::Finished>() || items.size() != grouping.itemIDs.size())
        return false;
    const auto* changed = input.phase.as<ReviewPhase::Changed>();
    // Any of these can change the note of an untouched group, whose map this path would leave as
    // it is.
    if (!(checks == (changed ? changed->checks : std::vector<ItemCheck>{})) || !(running == input.running) ||
        !(cannotMove == (input.cannotMove ? *input.cannotMove : std::unordered_set<Uuid>{})))
        return false;
    // The groups of the touched items, each item where it was and in the group it was in: one pass
    // over the list's ids, with nothing made for the untouched.
    std::vector<std::size_t> touchedGroups;
    std::size_t found = 0;
    if (!input.touched->empty())
        for (std::size_t j = 0; j < items.size(); ++j) {
            if (!input.touched->contains(items[j].id))
                continue;
            // A touched item at another place or in another group changes the shape of the list,
            // which new values alone cannot express.
            if (grouping.itemIDs[j] != items[j].id ||
                ReviewGroup::groupID(items[j], input.rules) != groups[grouping.groupOf[j]].id)
                return false;
            touchedGroups.push_back(grouping.groupOf[j]);
            if (++found == input.touched->size())
                break;
        }
    if (found != input.touched->size())
        return false;
    // Two touched items of one group make it again only once: {5, 2, 5} becomes {2, 5}.
    std::ranges::sort(touchedGroups);
    const auto [last, end] = std::ranges::unique(touchedGroups);
    touchedGroups.erase(last, end);
    // Every touched group's members in one more pass: a tick of many groups stays linear.
    std::vector<std::size_t> slot(groups.size(), noEntry);
    // For touched groups {2, 5}, slot[2] is 0 and slot[5] is 1; the others stay noEntry, so their
    // items are passed over in the loop below.
    for (std::size_t k = 0; k < touchedGroups.size(); ++k)
        slot[touchedGroups[k]] = k;
    std::vector<std::vector<const ReviewItem*>> members(touchedGroups.size());
    for (std::size_t j = 0; j < items.size(); ++j)
        if (const std::size_t k = slot[grouping.groupOf[j]]; k != noEntry)
            members[k].push_back(&items[j]);
    // Made again before anything changes: a group that changes class or owner moves in the list.
    std::vector<std::pair<std::size_t, SharedGroups::Pointer>> remade;
    for (std::size_t k = 0; k < touchedGroups.size(); ++k) {
        const std::size_t g = touchedGroups[k];
        const ReviewGroup& before = groups[g];
        auto group = ReviewGroup::make(before.id, members[k], input.rules, input.facts);
        if (!group || group->safety != before.safety || group->label.owner != before.label.owner)
            return false;
        // A group that came out equal keeps its pointer, and its entry is not reported.
        if (!(*group == before))
            remade.emplace_back(g, std::make_shared<const ReviewGroup>(std::move(*group)));
    }
    // Made at the first update that gets this far and kept for the next ones, because update moves
    // no entry, group or segment.
    if (!places_) {
        auto places = std::make_shared<Places>();
        places->entry.assign(groups.size(), noEntry);
        places->ownerEntry.assign(groups.size(), noEntry);
        std::size_t owner = noEntry;
        for (std::size_t e = 0; e < entries.size(); ++e) {
            if (entries[e].as<ReviewTrayEntry::Owner>())
                owner = e;
            if (const std::size_t g = rowGroups_[e]; g < groups.size()) {
                places->entry[g] = e;
                // The last owner header seen counts only for a group that has an owner; one
                // without must not inherit the header of the rows above it.
                places->ownerEntry[g] = groups[g].label.owner ? owner : noEntry;
            }
        }
        places->segment.resize(groups.size());
        // Numbered in the order of ReviewMeterModel's constructor: groups of the classes
        // checkFirst, safe, safe get the segments 2, 0, 1.
        std::size_t segment = 0;
        for (Safety safety : enumCases<Safety>())
            for (std::size_t g = 0; g < groups.size(); ++g)
                if (groups[g].safety == safety)
                    places->segment[g] = segment++;
        places_ = std::move(places);
    }
    std::vector<std::size_t> owners;
    for (auto& [g, group] : remade) {
        // A copy, not a reference: replace overwrites the slot, while the owner's header below is
        // still searched for the old pointer.
        const SharedGroups::Pointer before = groups.shared(g);
        grouping.groups.replace(g, group);
        // The flags are filled per group when regrouped, hence the test of the size. A group made
        // again here no longer counts as kept.
        if (g < grouping.kept.size())
            grouping.kept[g] = false;
        groupMaps[qsizetype(g)] = groupMap(*group, checks, running, namesEngines_, cannotMove);
        ReviewMeterModel::Segment& segment = meter.segments[places_->segment[g]];
        // Class, open state and burned share stay: the class was checked above, nothing burns on
        // this path, and the open segment is moved at the end.
        segment.group = group;
        segment.bytes = group->bytes;
        segment.selectedBytes = group->selectedBytes;
        const std::size_t e = places_->entry[g];
        entries[e] = {ReviewTrayEntry::Row{group}};
        setEntry(e, groupMaps.at(qsizetype(g)));
        changedEntries.push_back(e);
        if (const std::size_t o = places_->ownerEntry[g]; o != noEntry) {
            auto& header = std::get<ReviewTrayEntry::Owner>(entries[o].value);
            SharedGroups shared;
            shared.reserve(header.groups.size());
            // Matched by pointer, as the header shares its groups with the grouping; the other
            // groups are carried over without being copied.
            for (std::size_t k = 0; k < header.groups.size(); ++k)
                shared.push_back(header.groups.shared(k) == before ? group : header.groups.shared(k));
            header.groups = std::move(shared);
            if (std::ranges::find(owners, o) == owners.end())
                owners.push_back(o);
        }
    }
    // Done after the loop, so an owner with two changed groups is summed with both in place and
    // reported once.
    for (const std::size_t o : owners) {
        setEntry(o, {});
        changedEntries.push_back(o);
    }
    // The open segment follows the detail.
    if (input.detailGroupID != open_) {
        // The old id is closed before the new one is opened, and an id with no group in the list
        // is passed over. No entry is reported, since the open state is in the meter alone.
        for (const auto& [id, isOpen] : {std::pair{open_, false}, std::pair{input.detailGroupID, true}})
            if (const auto g = id ? groupAt(*id) : std::nullopt)
                meter.segments[places_->segment[*g]].isOpen = isOpen;
        open_ = input.detailGroupID;
    }
    return true;
}

std::optional<std::size_t> ReviewPresentation::groupAt(const std::string& id) const {
    if (!groupIndex_)
        return std::nullopt;
    const auto found = groupIndex_->find(id);
    return found == groupIndex_->end() ? std::nullopt : std::optional(found->second);
}

std::optional<std::size_t> ReviewPresentation::entryAt(const std::string& id) const {
    if (!entryIndex_)
        return std::nullopt;
    const auto found = entryIndex_->find(id);
    return found == entryIndex_->end() ? std::nullopt : std::optional(found->second);
}

QVariantMap ReviewPresentation::groupMap(const ReviewGroup& group, const std::vector<ItemCheck>& checks,
                                         const std::vector<RunningApplication>& running, bool namesEngine,
                                         const std::unordered_set<Uuid>& cannotMove) {
    QVariantMap map;
    // The meter's rows pass the group id through pathKey too, so a segment and the group it stands
    // for carry the same id.
    map[u"id"_s] = pathKey(group.id);
    ReviewMaps::putLabel(map, group.label, namesEngine);
    map[u"itemIDs"_s] = ReviewMaps::idTexts(group.itemIDs);
    map[u"itemCount"_s] = static_cast<int>(group.itemIDs.size());
    // Sizes go out as double, which holds whole numbers exactly up to 2^53.
    map[u"bytes"_s] = static_cast<double>(group.bytes);
    map[u"selectedCount"_s] = static_cast<int>(group.selectedCount);
    map[u"selectedBytes"_s] = static_cast<double>(group.selectedBytes);
    map[u"safety"_s] = ReviewMaps::text(std::string(name(group.safety)));
    map[u"safetyTitle"_s] = Texts::text(std::string(title(group.safety)).c_str());
    map[u"safetyDetail"_s] = Texts::text(std::string(detail(group.safety, group.comesBack)).c_str());
    QStringList apps;
    for (const std::string& app : group.requiresNotRunning)
        apps.push_back(ReviewMaps::text(app));
    map[u"requiresNotRunning"_s] = apps;
    const auto note = ReviewNote::forGroup(group, checks, running, cannotMove);
    if (!note) {
        map[u"note"_s] = QString();
        map[u"noteText"_s] = QString();
        map[u"canReviewAgain"_s] = false;
    } else if (note->as<ReviewNote::CannotMove>()) {
        map[u"note"_s] = "cannotMove";
        map[u"noteText"_s] = Texts::text(SystemTrash::folderNeedsExclusiveRename);
        map[u"canReviewAgain"_s] = false;
    } else if (const auto* close = note->as<ReviewNote::Close>()) {
        map[u"note"_s] = "close";
        map[u"noteText"_s] = Texts::filled("Close %@ first", ReviewMaps::text(close->app));
        map[u"canReviewAgain"_s] = false;
    } else {
        map[u"note"_s] = "changed";
        map[u"noteText"_s] = reasonText(note->as<ReviewNote::Changed>()->code);
        map[u"canReviewAgain"_s] = note->canReviewAgain();
    }
    // The row's tooltip holds in full what its line may cut: the note, then what the class means.
    QStringList help{map[u"noteText"_s].toString(), map[u"safetyDetail"_s].toString()};
    // Without a note its empty line is dropped, and the tooltip starts with the meaning of the
    // class.
    help.removeAll(QString());
    map[u"help"_s] = help.join(u'\n');
    return map;
}

} // namespace kelvarin
