#pragma once

#include "Cleanup/ReviewItem.h"
#include "Features/Resources/RowListModel.h"
#include "Features/Review/ItemLabel.h"
#include "Features/Review/ResultRow.h"
#include "Features/Review/ReviewGroup.h"
#include "Features/Review/ReviewMeterModel.h"
#include "Features/Review/ReviewStore.h"
#include "Features/Review/ReviewTrayEntry.h"
#include "Features/Review/RunningApplications.h"

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace kelvarin {

// The pieces of the maps QML reads that the store's other lists share.
namespace ReviewMaps {
QString text(const std::string& bytes);
QStringList idTexts(const std::vector<Uuid>& ids);
QString labelTitle(const ItemLabel& label);
// title, ecosystem, symbol, category, ownerName, ownerPath, ownerIcon (the owner's icon source),
// engine: the name of a Docker object's
// engine when `namesEngine` (the list shown holds objects of more than one engine), else empty.
void putLabel(QVariantMap& map, const ItemLabel& label, bool namesEngine = false);
// Whether the labels hold Docker objects of more than one engine.
bool holdsEngines(const SharedGroups& groups);
bool holdsEngines(const std::vector<ResultRow>& rows);
} // namespace ReviewMaps

// The tray's presentation of a Review list in a phase: the groups, the tray entries (also as the
// rows of the entry list model), the meter and the result rows, as values and as the maps QML
// reads. Made anew for every change that shows; it needs neither a store nor a run.
class ReviewPresentation {
public:
    struct Input {
        const std::vector<ReviewItem>& items;
        const RulesByID& rules;
        const LabelFacts& facts;
        const ReviewPhase& phase;
        const std::optional<std::string>& detailGroupID;
        const std::optional<Freeing>& freeing;
        const std::vector<ReviewItem>& lastRun;
        const std::vector<RunningApplication>& running;
        // The presentation shown before this one: a group that has not changed keeps its map, so a
        // change of one item builds one group's map and the row model compares shared maps.
        const ReviewPresentation* previous = nullptr;
        // With `previous`, made from the same rules and facts: the items changed, added or removed
        // since it was made. Only their groups are made again. None: the list is grouped anew.
        const std::unordered_set<Uuid>* touched = nullptr;
        // With `touched`: those items changed their values where they lie (a tick); none came, left
        // or moved, so `update` may bring the presentation up to date in place.
        bool valuesOnly = false;
        // The listed items whose folder cannot move to the Trash of its disk; none: no such item.
        const std::unordered_set<Uuid>* cannotMove = nullptr;
    };

    ReviewPresentation() = default;
    explicit ReviewPresentation(const Input& input);

    // A group's map, with the note its item checks and the running applications give it.
    // `namesEngine`: the list holds Docker objects of more than one engine (`holdsEngines`).
    static QVariantMap groupMap(const ReviewGroup& group, const std::vector<ItemCheck>& checks,
                                const std::vector<RunningApplication>& running, bool namesEngine = false,
                                const std::unordered_set<Uuid>& cannotMove = {});

    // Brings this presentation up to date in place when only the touched items' values changed
    // since it was made (`valuesOnly`; the rules, facts, phase, notes and running applications as
    // they were) and their groups keep their class and owner: only those groups, their entries,
    // meter segments, maps and rows are made again, and the open segment follows the detail.
    // `changedEntries` gets the places of the entries whose rows changed. False, having changed
    // nothing, when the change needs a presentation made anew.
    bool update(const Input& input, std::vector<std::size_t>& changedEntries);

    const SharedGroups& groups() const { return grouping.groups; }
    // The place of the group with the id in `groups()`, of the entry with the id in `entries`.
    std::optional<std::size_t> groupAt(const std::string& id) const;
    std::optional<std::size_t> entryAt(const std::string& id) const;

    ReviewGroup::Grouping grouping;
    std::vector<ReviewTrayEntry> entries;
    ReviewMeterModel meter;
    std::vector<ResultRow> resultRows;
    QVariantList groupMaps, entryMaps, resultMaps;
    // What the group maps' notes were made from.
    std::vector<ItemCheck> checks;
    std::vector<RunningApplication> running;
    std::unordered_set<Uuid> cannotMove;
    // The entries as rows whose values follow `TrayEntryRole`, keyed by the entry's id.
    std::vector<RowListModel::Row> entryRows;

private:
    // An entry's map and row; a row's map holds its group's map.
    static QVariantMap entryMap(const ReviewTrayEntry& entry, const std::string& id,
                                const QVariant& groupMap);
    static RowListModel::Row entryRow(const QVariantMap& map);
    void setEntry(std::size_t e, const QVariant& groupMap);

    using Index = std::unordered_map<std::string, std::size_t>;
    // Shared with the presentations made from this one while the groups and entries keep their ids.
    std::shared_ptr<const Index> groupIndex_, entryIndex_;
    // Made by the constructor (an empty presentation is never updated in place).
    bool made_ = false;
    // What the meter and the result rows were made from.
    std::optional<std::string> open_;
    bool hasBurning_ = false, hasResults_ = false;
    // The groups' maps name their Docker objects' engines.
    bool namesEngines_ = false;
    // Per entry, the place of a row's group (the number of groups for a heading).
    std::vector<std::size_t> rowGroups_;
    // Per group, its row's entry, its owner's header entry (or `noEntry`) and its meter segment;
    // made on the first update in place and kept while the presentation is.
    struct Places {
        std::vector<std::size_t> entry, ownerEntry, segment;
    };
    static constexpr std::size_t noEntry = SIZE_MAX;
    std::shared_ptr<const Places> places_;
};

} // namespace kelvarin
