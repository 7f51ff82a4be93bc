/*
 * Answers what the views read, from one cached presentation and one cached set of sums. A change
 * marks the presentation dirty, and the next getter that needs it calls refreshPresentation, which
 * updates it in place or builds it anew before the getter reads. The row model is pushed rather
 * than pulled, so each change also queues a refresh for it. Sums are made on first use after they
 * are emptied, while the run's counts and texts come straight from the current phase. References
 * and pointers handed out point into the store's own state and must not be kept across a change.
 */
#include "Features/Review/ReviewStore.h"

#include "Features/Review/ReviewStorePrivate.h"

#include "Features/Resources/FileTexts.h"
#include "Features/Resources/RelativeDates.h"
#include "Features/Resources/Texts.h"
#include "Features/Review/ItemLabel.h"
#include "Features/Review/ReasonTitle.h"
#include "Features/Review/ResultRow.h"
#include "Features/Review/ReviewDetailInfo.h"
#include "Features/Review/ReviewNote.h"
#include "Features/Review/ReviewSelectionFacts.h"
#include "Features/Review/ToolStatusText.h"
#include "FileSystemPrimitives/FileSystemEnvironment.h"
#include "FileSystemPrimitives/PathComponents.h"

#include <QMetaObject>
#include <QTimeZone>

#include <algorithm>
#include <unordered_set>

// What the views read of the Review store: the presentation made once per change, the list's sums,
// one group's items and detail, the run's counts and the tray's texts.
namespace kelvarin {

using namespace ReviewStoreHelpers;

using ReviewMaps::putLabel;

// The signal goes out before the refresh is queued, so a listener that reads at once makes the
// presentation itself, and the queued refresh then finds nothing dirty and returns.
void ReviewStore::presentationDidChange() {
    d_->dirty = true;
    ++revision_;
    emit presentationChanged();
    // The rows follow whether or not anything reads the lists; one refresh for a burst of changes.
    if (d_->rowsPending)
        return;
    // Ten changes in one turn of the event loop queue one refresh: the first raises this flag and
    // the other nine return above.
    d_->rowsPending = true;
    // The store is the context object, so Qt drops the queued call if the store is destroyed
    // first.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Lowered before the refresh, so that a change made while the rows are being set can
            // queue its own.
            d_->rowsPending = false;
            refreshPresentation();
        },
        Qt::QueuedConnection);
}

// Const for the getters' sake: it writes only behind `d_`. Calling it again without a change costs
// one test of the flag.
void ReviewStore::refreshPresentation() const {
    if (!d_->dirty)
        return;
    Private& d = *d_;
    // Cleared first, so a getter called while the rows are being set below reads the new `shown`
    // instead of starting another refresh.
    d.dirty = false;
    if (!d.stuckIDs) {
        // An engaged but empty set means that no item is stuck; none means that the list has to be
        // asked again. The input below dereferences it, so it must be filled by then.
        d.stuckIDs.emplace();
        for (const ReviewItem& item : list_.items)
            if (cannotMove(item))
                d.stuckIDs->insert(item.id);
    }
    // The input only refers to the store's state. `previous` is the presentation about to be
    // replaced, which works because a new one is built completely before it is assigned over the
    // old. A null `touched` says that the changes are not known item by item.
    const ReviewPresentation::Input input{.items = list_.items,
                                          .rules = rules_,
                                          .facts = d.labelFacts,
                                          .phase = phase_,
                                          .detailGroupID = detailGroupID_,
                                          .freeing = freeing_,
                                          .lastRun = lastRun_,
                                          .running = d.running,
                                          .previous = &d.shown,
                                          .touched = d.touched ? &*d.touched : nullptr,
                                          .valuesOnly = d.valuesOnly,
                                          .cannotMove = &*d.stuckIDs};
    // A tick changes one group's maps and rows where they are; anything else makes them anew.
    std::vector<std::size_t> changedEntries;
    // False means the old presentation could not be kept, and the next line builds a new one from
    // the same input. On true, `changedEntries` holds the indexes of the rows to send to the
    // model.
    const bool updated = d.shown.update(input, changedEntries);
    if (!updated)
        d.shown = ReviewPresentation(input);
    // An empty set, not none: from here on, changes are collected against the presentation just
    // made. Resetting to none would make the next one group everything anew.
    d.touched.emplace();
    d.valuesOnly = true;
    if (!updated)
        return d.entryRows->setRows(d.shown.entryRows);
    for (const std::size_t e : changedEntries)
        d.entryRows->setRow(e, d.shown.entryRows[e]);
}

// The reference is into `shown`, whose content the next refresh may replace; copy what has to
// outlive a change.
const SharedGroups& ReviewStore::groupValues() const {
    refreshPresentation();
    return d_->shown.groups();
}

const std::vector<ResultRow>& ReviewStore::resultRowValues() const {
    refreshPresentation();
    return d_->shown.resultRows;
}

const ReviewMeterModel& ReviewStore::meter() const {
    refreshPresentation();
    return d_->shown.meter;
}

int ReviewStore::groupCount() const {
    return static_cast<int>(groupValues().size());
}
// Walks the list once for all the getters below and keeps the answer until `d_->sums` is emptied,
// so each change of the list has to empty it. `totalBytes` counts every listed item, ticked or
// not, unlike the selected sums in `totals`.
const ReviewStore::Sums& ReviewStore::sums() const {
    if (!d_->sums) {
        Sums sums{.totals = list_.totals(), .selectionFacts = ReviewSelectionFacts::of(list_.items)};
        for (const ReviewItem& item : list_.items)
            sums.totalBytes += item.bytes();
        d_->sums = std::move(sums);
    }
    return *d_->sums;
}

int ReviewStore::selectedCount() const {
    return static_cast<int>(sums().totals.selectedCount);
}
// A double holds whole byte counts exactly up to 2^53, far more than an int would.
double ReviewStore::selectedBytes() const {
    return static_cast<double>(sums().totals.selectedBytes);
}
double ReviewStore::estimatedReclaim() const {
    return static_cast<double>(sums().totals.estimatedReclaim);
}
bool ReviewStore::mayFreeLess() const {
    return sums().totals.mayFreeLess;
}

double ReviewStore::totalBytes() const {
    return static_cast<double>(sums().totalBytes);
}

// A missing key reads as an invalid QVariant, whose toInt is 0.
int ReviewStore::oneWaySelectedCount() const {
    return sums().selectionFacts.value(QStringLiteral("oneWayCount")).toInt();
}

// The label's keys go in first, so a key of the same name set further down replaces the label's.
QVariantMap ReviewStore::itemMap(const ReviewItem& item) const {
    QVariantMap map;
    map["id"] = qs(item.id.text());
    map["path"] = qs(item.path());
    putLabel(map, ItemLabel::of(item, rules_, d_->labelFacts));
    map["bytes"] = static_cast<double>(item.bytes());
    map["isSelected"] = item.isSelected;
    // Both must hold: an item that allows a tick is still shown without one when its folder cannot
    // be moved.
    map["canBeSelected"] = item.canBeSelected() && !cannotMove(item);
    map["safety"] = qs(std::string(name(safetyOf(item))));
    // The same key form that shownGroup and group turn back with pathOfKey, so a view can hand
    // this value straight back to them.
    map["groupID"] = pathKey(ReviewGroup::groupID(item, rules_));
    map["action"] = qs(std::string(name(item.action)));
    map["ruleID"] = item.ruleID ? qs(*item.ruleID) : QString();
    // Rows tell their items apart by name; the tooltip says where the item lies.
    map["name"] = qs(item.toolObject ? item.toolObject->name : std::string(nameOf(item.url.path)));
    map["parentPath"] = qs(FileSystemEnvironment::inNamedHome(parentOf(item.url.path)));
    return map;
}

QVariantMap ReviewStore::selectionFacts() const {
    return sums().selectionFacts;
}

// Makes a fresh map for each item on every call, unlike groups and entries, which return lists
// already made with the presentation.
QVariantList ReviewStore::items() const {
    QVariantList out;
    out.reserve(static_cast<qsizetype>(list_.items.size()));
    for (const ReviewItem& item : list_.items)
        out.push_back(itemMap(item));
    return out;
}

// The returned list shares its data with the presentation. A caller that still holds it at the
// next in-place update makes that update copy the list before writing.
QVariantList ReviewStore::groups() const {
    refreshPresentation();
    return d_->shown.groupMaps;
}

QVariantList ReviewStore::entries() const {
    refreshPresentation();
    return d_->shown.entryMaps;
}

// Needs no refresh: the model object stays the same, and the queued refresh brings its rows up to
// date.
RowListModel* ReviewStore::entryRows() const {
    return d_->entryRows;
}

QVariantList ReviewStore::resultRows() const {
    refreshPresentation();
    return d_->shown.resultMaps;
}

QString ReviewStore::phaseName() const {
    return qs(phase_.name());
}

// Zero in any phase but Running, so it does not keep the last run's count after the end.
int ReviewStore::completedCount() const {
    const auto* running = phase_.as<ReviewPhase::Running>();
    return running ? static_cast<int>(running->completed) : 0;
}

int ReviewStore::totalCount() const {
    const auto* running = phase_.as<ReviewPhase::Running>();
    return running ? static_cast<int>(running->total) : 0;
}

// Two phases carry a failure: Failed has its message, and Finished may hold a history error
// although the items were handled. Any other phase gives an empty text.
QString ReviewStore::failureText() const {
    const auto* failed = phase_.as<ReviewPhase::Failed>();
    if (failed)
        return qs(failed->message);
    const auto* finished = phase_.as<ReviewPhase::Finished>();
    return finished && finished->report.historyError ? qs(*finished->report.historyError) : QString();
}

QString ReviewStore::failedLine() const {
    // True of any press, tool items alone included: each of them failed or stayed.
    const auto* failed = phase_.as<ReviewPhase::Failed>();
    if (!failed)
        return {};
    // Why, unless the line above already says it (a history that could not be opened at the start).
    const QString why = qs(failed->message);
    if (why.isEmpty() || why == historyProblem_)
        return Texts::text("Nothing was moved. The history could not be opened.");
    return Texts::filled("Nothing was moved. %@", why);
}

QVariantMap ReviewStore::runSummary() const {
    QVariantMap map;
    const auto* finished = phase_.as<ReviewPhase::Finished>();
    if (!finished)
        return map;
    // Indexed by the outcome's enum value, so those values must stay within 0 to 5. A further
    // outcome needs this size, the loop bound below and the indexes tested for `succeeded` looked
    // at together.
    std::int64_t counts[6] = {};
    std::int64_t freed = 0;
    for (const ItemResult& result : finished->report.results) {
        ++counts[static_cast<int>(ResultRow::outcomeOf(result.status))];
        if (result.freedBytes)
            freed += *result.freedBytes;
    }
    // Each outcome gets its key even at 0, so a reader need not test for a missing one.
    for (int i = 0; i < 6; ++i)
        map[qs(std::string(name(static_cast<ResultRow::Outcome>(i))))] = static_cast<double>(counts[i]);
    map["freedBytes"] = static_cast<double>(freed);
    // The tools that did the run's one-way work, each once in order: the tools label names a lone one.
    QStringList tools;
    // Read from the run's own copy of the items, since those that were cleaned have left the list
    // by now. Two items of one tool add its name once.
    for (const ReviewItem& item : lastRun_)
        if (item.action == RuleAction::toolCommand && item.ruleID)
            if (const auto tool = toolName(*item.ruleID); tool && !tools.contains(qs(*tool)))
                tools.push_back(qs(*tool));
    map["tools"] = tools;
    // A run whose history write failed reads as a failure, never as a success.
    map["historyError"] = finished->report.historyError ? qs(*finished->report.historyError) : QString();
    // Only the outcomes with the values 3 and 5, or a history error, spoil success; counts of the
    // other four do not.
    map["succeeded"] = !finished->report.historyError && counts[3] == 0 && counts[5] == 0;
    return map;
}

// Empty unless the press was refused with checks, and also when no shown row holds a refused item.
// Otherwise gives the line to show and the index of the row to look at.
QVariantMap ReviewStore::stayed() const {
    const auto* changed = phase_.as<ReviewPhase::Changed>();
    if (!changed || changed->checks.empty())
        return {};
    refreshPresentation();
    const ReviewPresentation& shown = d_->shown;
    std::unordered_set<Uuid> refused;
    for (const ItemCheck& check : changed->checks)
        refused.insert(check.item.id);
    // The first row, in the tray's order, of a group the press found needing a look.
    for (std::size_t e = 0; e < shown.entries.size(); ++e) {
        const auto* row = shown.entries[e].as<ReviewTrayEntry::Row>();
        if (!row ||
            std::ranges::none_of(row->group->itemIDs, [&](const Uuid& id) { return refused.contains(id); }))
            continue;
        // `entryMaps` runs parallel to `entries`, so one index serves both. A missing key on the
        // way ends as an empty text.
        const QString why =
            shown.entryMaps[qsizetype(e)].toMap().value("group").toMap().value("noteText").toString();
        // The count fills `%lld` and leaves `%@` for the replacement below. It counts the refused
        // items, not the rows: three checks within one group still say 3.
        QString line = Texts::counted("Nothing was moved. Look at %lld items: %@",
                                      static_cast<qint64>(changed->checks.size()));
        return {{"line", line.replace(QStringLiteral("%@"), why)}, {"entryRow", static_cast<int>(e)}};
    }
    return {};
}

QVariantMap ReviewStore::freeingMap() const {
    QVariantMap map;
    if (!freeing_)
        return map;
    map["itemID"] = qs(freeing_->itemID.text());
    map["groupID"] = pathKey(freeing_->groupID);
    map["bytes"] = static_cast<double>(freeing_->bytes);
    map["total"] = static_cast<double>(freeing_->total);
    // A total of 0 would divide by zero, so it reads as no progress. The reported bytes may pass
    // the item's measured size, hence the cap: 512 of 2048 gives 0.25, 3000 of 2048 gives 1.0.
    map["fraction"] =
        freeing_->total < 1
            ? 0.0
            : std::min(1.0, static_cast<double>(freeing_->bytes) / static_cast<double>(freeing_->total));
    map["tool"] = freeing_->tool ? qs(*freeing_->tool) : QString();
    return map;
}

QString ReviewStore::detailGroupIDText() const {
    return detailGroupID_ ? pathKey(*detailGroupID_) : QString();
}

QString ReviewStore::policyNoteText() const {
    return policyNote_ ? qs(*policyNote_) : QString();
}
QString ReviewStore::launchNoteText() const {
    return launchNote_ ? qs(*launchNote_) : QString();
}

QDateTime ReviewStore::keptSinceTime() const {
    if (!keptSince_)
        return {};
    // The addition turns `keptSince_` into seconds since the Unix epoch, and Qt wants
    // milliseconds: a value of 1.5 becomes 978307201500.
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>((*keptSince_ + 978307200.0) * 1000.0),
                                          QTimeZone::utc());
}

QString ReviewStore::keptSinceText() const {
    if (!keptSince_)
        return {};
    // Turned to local time before the day is written, because a late UTC evening can already be
    // the next day for the user.
    return Texts::filled("Kept from %@",
                         RelativeDates::wordsLocale().toString(keptSinceTime().toLocalTime(), u"dddd d MMM"));
}

// Null for a key that does not parse and for a group that is not shown now. The pointer is into
// the presentation, so use it before anything changes the store.
const ReviewGroup* ReviewStore::shownGroup(const QString& groupID) const {
    const auto id = pathOfKey(groupID);
    if (!id)
        return nullptr;
    refreshPresentation();
    const auto found = d_->shown.groupAt(*id);
    return found ? &d_->shown.groups()[*found] : nullptr;
}

// Returns pointers into the list, in the list's order rather than that of the group's ids. Any
// change of the list may leave them dangling.
std::vector<const ReviewItem*> ReviewStore::itemsOfGroup(const QString& groupID) const {
    std::vector<const ReviewItem*> out;
    const ReviewGroup* group = shownGroup(groupID);
    if (!group)
        return out;
    const std::vector<Uuid>& wanted = group->itemIDs;
    // Most groups hold an item or a few: comparing with each is cheaper than hashing every item of
    // the list, and the walk ends with the group's last item.
    if (wanted.size() <= 8) {
        for (const ReviewItem& item : list_.items)
            if (std::ranges::find(wanted, item.id) != wanted.end()) {
                out.push_back(&item);
                if (out.size() == wanted.size())
                    break;
            }
        return out;
    }
    // From nine ids on, a set is built once, and each listed item then costs one lookup instead of
    // up to nine or more comparisons.
    const std::unordered_set<Uuid> ids(wanted.begin(), wanted.end());
    for (const ReviewItem& item : list_.items)
        if (ids.contains(item.id))
            out.push_back(&item);
    return out;
}

QVariantList ReviewStore::groupItems(const QString& groupID) const {
    QVariantList out;
    for (const ReviewItem* item : itemsOfGroup(groupID))
        out.push_back(itemMap(*item));
    return out;
}

QVariantMap ReviewStore::group(const QString& groupID) const {
    const auto id = pathOfKey(groupID);
    if (!id)
        return {};
    refreshPresentation();
    const auto found = d_->shown.groupAt(*id);
    // Read without detaching: a list a reader still holds would otherwise be copied whole.
    return found ? d_->shown.groupMaps.at(static_cast<qsizetype>(*found)).toMap() : QVariantMap{};
}

// An unknown group gives an empty map. The keys up to `isPicked` are set for each shown group;
// `toolLine` is there only for a group with a command.
QVariantMap ReviewStore::detailInfo(const QString& groupID) const {
    QVariantMap map;
    const ReviewGroup* shown = shownGroup(groupID);
    if (!shown)
        return map;
    const ReviewGroup& group = *shown;
    const std::vector<const ReviewItem*> items = itemsOfGroup(groupID);
    const ReviewDetailInfo info =
        ReviewDetailInfo::make(group, items, d_->catalog.cleanup, d_->catalog.footprint);
    map["safety"] = qs(std::string(name(info.safety)));
    map["command"] = info.command ? qs(*info.command) : QString();
    // Rule texts are looked up like every shown text, so those that name the other platform read
    // as they should here.
    map["impact"] = info.impact ? impactText(*info.impact, info.toolContext) : QString();
    QStringList evidence;
    for (const std::string& text : info.evidence)
        evidence.push_back(Texts::text(text.c_str()));
    map["evidence"] = evidence;
    // Three answers: yes, no, and an invalid QVariant where nothing is known. Folding the last
    // into false would claim that the data does not come back.
    map["comesBack"] = info.comesBack ? QVariant(*info.comesBack) : QVariant();
    map["source"] = qs(info.source.rawValue);
    map["sourceName"] = info.sourceName();
    map["confidenceText"] = info.confidenceText();
    map["isPicked"] = info.isPicked;
    // The group's first item, in list order, speaks for the whole line, and it needs a rule
    // because readiness is known by rule and folder. "/a/b/" and "/a/b" give the same folder key.
    if (info.command && !items.empty() && items.front()->ruleID) {
        const ReviewItem& first = *items.front();
        const ToolLine line = toolLineOf(first);
        QVariantMap tool;
        tool["command"] = qs(*info.command);
        tool["ruleID"] = qs(line.ruleID);
        tool["folder"] = pathKey(line.folder);
        QVariantMap object;
        if (first.toolObject) {
            object["kind"] = qs(std::string(name(first.toolObject->kind)));
            object["id"] = qs(first.toolObject->id);
            object["name"] = qs(first.toolObject->name);
            if (first.toolObject->context)
                object["context"] = qs(*first.toolObject->context);
            QVariantMap facts;
            for (const auto& [key, value] : first.toolObject->facts)
                facts[qs(key)] = qs(value);
            object["facts"] = facts;
        }
        // Set even when the item has no tool object; it is an empty map then.
        tool["object"] = object;
        map["toolLine"] = tool;
    }
    return map;
}

QString ReviewStore::itemsText(int count) {
    return Texts::counted("%lld items", count);
}

// A code that does not parse gives an empty title.
QString ReviewStore::reasonTitle(const QString& code) const {
    const auto parsed = parse<CleanupReason::Code>(code.toStdString());
    return parsed ? reasonText(*parsed) : QString();
}

} // namespace kelvarin
