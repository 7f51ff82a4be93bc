/*
 * Changes the store's list and hands the slow reading of disk and desktop data to helpers, whose
 * answers return as queued calls. Items come in directly, or as rule matches that a helper first
 * builds into items. Adding, removing and ticking all end in listDidChange, which drops stale
 * figures, stamps and saves the items, and announces the change. Looks and folder-move answers are
 * cached by path; those read after their items are listed announce themselves only when they alter
 * something. Rules have to be kept before items are listed, because choosing the looks to read
 * consults them.
 */
#include "Features/Review/ReviewStore.h"

#include "Features/Review/ReviewStorePrivate.h"

#include "Cleanup/FileIdentityReader.h"
#include "Cleanup/ProjectActivityReader.h"
#include "Cleanup/ToolObjectAttachment.h"
#include "Cleanup/UsageGuard.h"
#include "Cleanup/VolumeIdentity.h"
#include "Features/Resources/FileTexts.h"
#include "Features/Resources/MimeFileTypes.h"
#include "Features/Review/ItemLabel.h"
#include "FileSystemPrimitives/RecentOpenFiles.h"

#include <QMetaObject>
#include <QPointer>

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <utility>

// The Review store's list: adding, removing and ticking items, the rules and looks they are shown
// with, the ignored folders, and what follows every change of the list.
namespace kelvarin {

using namespace ReviewStoreHelpers;

namespace {

// The desktop's type database asked once per extension of a batch of paths.
class RememberedFileTypes final : public FileTypeLookup {
public:
    // Holds only a reference, so the lookup passed in has to outlive this object.
    explicit RememberedFileTypes(const FileTypeLookup& types) : types_(types) {}
    std::optional<TypeClass> typeClass(std::string_view extension) const override {
        std::string key(extension);
        if (const auto found = known_.find(key); found != known_.end())
            return found->second;
        // An extension without a known type is remembered as well: the empty answer is stored like
        // any other and not asked for again.
        const auto answer = types_.typeClass(extension);
        known_.emplace(std::move(key), answer);
        return answer;
    }

private:
    const FileTypeLookup& types_;
    // Mutable because the lookup method is const. Nothing locks it, so an instance belongs to one
    // batch on one thread.
    mutable std::unordered_map<std::string, std::optional<TypeClass>> known_;
};

// Built at the first call and shared from then on; readPickedLooks falls back to it when the facts
// name no lookup.
const FileTypeLookup& desktopFileTypes() {
    static const MimeFileTypes types;
    return types;
}

} // namespace

// Reads one look per distinct path, so a path given twice costs one reading. No paths return an
// empty result before the desktop's type database is even built.
PickedLooks ReviewStoreHelpers::readPickedLooks(const std::vector<std::string>& paths,
                                                const LabelFacts& facts) {
    PickedLooks out;
    if (paths.empty())
        return out;
    const RememberedFileTypes types(facts.types ? *facts.types : desktopFileTypes());
    // The copy points at the local cache above and so must not leave this function.
    LabelFacts remembered = facts;
    remembered.types = &types;
    for (const std::string& path : paths)
        if (!out.contains(path))
            out.emplace(path, ItemLabel::pickedLook(path, remembered));
    return out;
}

// Keeps the order of the items; with no ignored folders the whole list comes back as it is.
std::vector<ReviewItem> ReviewStore::itemsOutsideIgnored(const std::vector<ReviewItem>& items) const {
    if (ignoredFolders_.isEmpty())
        return items;
    std::vector<ReviewItem> out;
    out.reserve(items.size());
    for (const ReviewItem& item : items)
        if (!ignoredFolders_.overlaps(item.path()))
            out.push_back(item);
    return out;
}

// Lists items that are already built, in one go on the calling thread. Looks that need the disk
// follow later through readLooks, so an item can be listed before its look is known.
ReviewList::AddResult ReviewStore::add(const std::vector<ReviewItem>& items,
                                       const std::vector<CleanupRule>& rules) {
    std::vector<SharedRule> shared;
    shared.reserve(rules.size());
    for (const CleanupRule& rule : rules)
        shared.emplace_back(rule);
    // Comes before readLooks, which consults the kept rules to decide whether an item's look needs
    // the disk.
    keepRules(shared);
    ReviewList::AddResult result = list_.add(itemsOutsideIgnored(items));
    readLooks(result.added);
    listDidChange();
    checkTools(items);
    return result;
}

// Works in two steps: a helper builds the items and reads their looks, then a queued call lists
// them. The rules' ids stay in the adding set from this call until the items are listed. If the
// store is gone by then, nothing is listed and done is not called.
void ReviewStore::addMatches(std::vector<RuleMatch> matches, ScanTree tree, double scannedAt, ModuleID source,
                             std::map<std::string, ToolObject> toolObjects,
                             std::function<void(const ReviewAddOutcome&)> done) {
    std::set<std::string> ruleIDs;
    for (const RuleMatch& match : matches)
        ruleIDs.insert(match.rule->id);
    std::set<std::string> adding = adding_;
    adding.insert(ruleIDs.begin(), ruleIDs.end());
    setAdding(std::move(adding));
    // Every match of a rule holds the same shared rule: the store keeps that one, copying none.
    std::vector<SharedRule> rules;
    // Compares with the last rule only, which is enough for matches that come grouped. Matches of
    // rules A, A, B, A give A, B, A; keepRules then finds the second A already held and changes
    // nothing.
    for (const RuleMatch& match : matches)
        if (rules.empty() || !(rules.back() == match.rule))
            rules.push_back(match.rule);
    keepRules(rules);
    // The hand-picked items' looks are read with the items, off the main thread.
    std::set<std::string> pickedRules;
    for (const SharedRule& rule : rules)
        if (rule->selection)
            pickedRules.insert(rule->id);
    // One open-files cache per call: the builder reads the process table at most every 2 s.
    auto openFiles = std::make_shared<RecentOpenFiles>(d_->c.openFiles, 2.0);
    ReviewItemBuilder builder{
        std::move(source),
        scannedAt,
        ignoredFolders_,
        FileIdentityReader{},
        UsageReader{ProjectActivityReader{},
                    [openFiles] { return openFiles->current(RecentOpenFiles::Clock::now()); }},
        d_->c.now};
    QPointer<ReviewStore> guard(this);
    // The helper gets its own copies of all it needs, among them the ignored folders as they stand
    // now, and so reads no member of the store while building.
    d_->spawn([guard, builder = std::move(builder), matches = std::move(matches), tree = std::move(tree),
               toolObjects = std::move(toolObjects), ruleIDs = std::move(ruleIDs), done = std::move(done),
               pickedRules = std::move(pickedRules), facts = diskFacts()] {
        // The inner function ends the volume scope as soon as the items are built, before the
        // looks are read.
        ReviewItemBuilder::Result result = [&] {
            // The batch reads the volume table once, not once per item.
            const VolumeIdentity::Scope volumes;
            return builder.build(matches, tree);
        }();
        std::vector<std::string> paths;
        for (const ReviewItem& item : result.items)
            if (item.ruleID && pickedRules.contains(*item.ruleID))
                paths.push_back(item.path());
        PickedLooks looks = readPickedLooks(paths, facts);
        if (!guard)
            return;
        QMetaObject::invokeMethod(
            guard.data(),
            [guard, result = std::move(result), toolObjects, ruleIDs, done, looks = std::move(looks)] {
                // Tested again here because the store may have been destroyed while the call
                // waited in the event queue.
                if (!guard)
                    return;
                // A match's tool object is found by the item's path. An item with no such object,
                // or one that cannot be attached, is listed unchanged.
                std::vector<ReviewItem> items;
                items.reserve(result.items.size());
                for (const ReviewItem& item : result.items) {
                    const auto object = toolObjects.find(item.path());
                    auto attached = object != toolObjects.end() ? attachingToolObject(item, object->second)
                                                                : std::nullopt;
                    items.push_back(attached ? std::move(*attached) : item);
                }
                // The builder already refused the matches under ignored folders, with their reason.
                guard->takeLooks(looks);
                // The looks are already taken at this point, so the announcement below shows the
                // items with them; that is why the result of takeLooks is not needed.
                const ReviewList::AddResult listed = guard->list_.add(items);
                guard->listDidChange();
                guard->checkTools(items);
                // Starts from the current set, not the one made at the start, since other
                // additions may have begun or ended meanwhile. The caller hears last, when the
                // list and the adding set are both up to date.
                std::set<std::string> adding = guard->adding_;
                for (const std::string& id : ruleIDs)
                    adding.erase(id);
                guard->setAdding(std::move(adding));
                if (done)
                    done(ReviewAddOutcome::of(result, listed));
            },
            Qt::QueuedConnection);
    });
}

// Checks are dropped even when no listed item matched, as a check holds its own copy of the item.
void ReviewStore::remove(const std::vector<Uuid>& ids) {
    if (dropFromList(ids))
        listDidChange(&ids);
    dropChecks(ids);
}

// The type lookup is left null on purpose: readPickedLooks then takes the desktop's.
LabelFacts ReviewStore::diskFacts() const {
    return LabelFacts{.types = nullptr,
                      .isDirectory = d_->c.isDirectory,
                      .footprintRules = nullptr,
                      .pickedLooks = nullptr};
}

// Keeps one rule per id, the newest replacing a differing one. Rules equal to those held cause no
// announcement.
void ReviewStore::keepRules(const std::vector<SharedRule>& rules) {
    bool changed = false;
    for (const SharedRule& rule : rules) {
        const auto [at, inserted] = rules_.try_emplace(rule->id, rule);
        if (inserted) {
            changed = true;
        } else if (!(at->second == rule)) {
            at->second = rule;
            changed = true;
        }
    }
    if (!changed)
        return;
    // Without a value, the touched set means that any item may be affected, so a changed rule is
    // not tied to particular ids.
    d_->touched.reset();
    emit rulesChanged();
}

// Returns whether a look was new or different, which lets readLooks stay silent when the disk told
// nothing new.
bool ReviewStore::takeLooks(const PickedLooks& looks) {
    bool changed = false;
    for (const auto& [path, look] : looks) {
        const auto [at, inserted] = d_->looks.try_emplace(path, look);
        if (inserted) {
            changed = true;
        } else if (!(at->second == look)) {
            at->second = look;
            changed = true;
        }
    }
    if (changed)
        d_->touched.reset();
    return changed;
}

// Asks only for looks that need the disk and are not held yet. A path still being read may be
// asked for again; the second answer then matches the first and changes nothing.
void ReviewStore::readLooks(const std::vector<ReviewItem>& items) {
    std::vector<std::string> paths;
    for (const ReviewItem& item : items)
        if (ItemLabel::readsDisk(item, rules_) && !d_->looks.contains(item.path()))
            paths.push_back(item.path());
    if (paths.empty())
        return;
    QPointer<ReviewStore> guard(this);
    d_->spawn([guard, paths = std::move(paths), facts = diskFacts()] {
        PickedLooks looks = readPickedLooks(paths, facts);
        if (!guard)
            return;
        QMetaObject::invokeMethod(
            guard.data(),
            [guard, looks = std::move(looks)] {
                if (!guard || !guard->takeLooks(looks))
                    return;
                guard->presentationDidChange();
                emit guard->listChanged();
            },
            Qt::QueuedConnection);
    });
}

void ReviewStore::askFolderMoves(const std::vector<ReviewItem>& items) {
    if (!d_->c.foldersThatCannotMove)
        return;
    // Only what goes to the Trash moves there; a tool's own command removes the rest.
    std::vector<std::string> paths;
    // The order of the tests matters: try_emplace comes last, so only paths that are really asked
    // about get an entry. That entry marks the path as asked and counts it as movable until the
    // answer arrives; a second item with the same path finds it and adds no question.
    for (const ReviewItem& item : items)
        if (item.action == RuleAction::moveToTrash && !item.toolObject &&
            d_->folderMoves.try_emplace(item.path(), false).second)
            paths.push_back(item.path());
    if (paths.empty())
        return;
    QPointer<ReviewStore> guard(this);
    d_->spawn([guard, paths = std::move(paths), ask = d_->c.foldersThatCannotMove] {
        std::set<std::string> stuck = ask(paths);
        if (!guard)
            return;
        QMetaObject::invokeMethod(
            guard.data(),
            [guard, paths, stuck = std::move(stuck)] {
                if (guard)
                    guard->takeFolderMoves(paths, stuck);
            },
            Qt::QueuedConnection);
    });
}

// Only a differing answer counts as a change. A path entered as movable and reported stuck flips
// and triggers an update; one reported movable does not.
void ReviewStore::takeFolderMoves(const std::vector<std::string>& asked, const std::set<std::string>& stuck) {
    bool changed = false;
    for (const std::string& path : asked) {
        const bool cannot = stuck.contains(path);
        const auto [at, inserted] = d_->folderMoves.try_emplace(path, cannot);
        if (!inserted && at->second != cannot) {
            at->second = cannot;
            changed = true;
        }
        // The entry may have been cleared out while the question ran. Put back as movable it
        // changes nothing, since cannotMove treats an unknown path the same way.
        changed = changed || (inserted && cannot);
    }
    if (!changed)
        return;
    // Its items leave the selection there.
    listDidChange();
}

// A path not asked about, or not answered yet, counts as movable.
bool ReviewStore::cannotMove(const ReviewItem& item) const {
    if (d_->folderMoves.empty())
        return false;
    const auto found = d_->folderMoves.find(item.path());
    return found != d_->folderMoves.end() && found->second;
}

bool ReviewStore::dropFromList(const std::vector<Uuid>& ids) {
    // One pass for a whole group: item by item, each removal would walk the list again.
    const std::unordered_set<Uuid> leaving(ids.begin(), ids.end());
    return std::erase_if(list_.items, [&](const ReviewItem& item) { return leaving.contains(item.id); }) > 0;
}

// Matters only while the phase holds checks. What remains is copied out first, because the pointer
// leads into the phase that setPhase replaces; with nothing left, the store returns to editing.
void ReviewStore::dropChecks(const std::vector<Uuid>& ids) {
    const auto* changed = phase_.as<ReviewPhase::Changed>();
    if (!changed)
        return;
    std::vector<ItemCheck> kept;
    for (const ItemCheck& check : changed->checks)
        if (std::ranges::find(ids, check.item.id) == ids.end())
            kept.push_back(check);
    if (kept.empty())
        setPhase({ReviewPhase::Editing{}});
    else
        setPhase({ReviewPhase::Changed{std::move(kept)}});
}

void ReviewStore::setSelected(bool selected, const std::vector<Uuid>& ids) {
    // One pass and one announcement for a whole group, each id's first item as the list does it.
    std::unordered_set<Uuid> waiting(ids.begin(), ids.end());
    bool found = false;
    for (ReviewItem& item : list_.items) {
        if (waiting.empty())
            break;
        // Erasing the id makes a later item with the same id stay as it is, and lets the loop stop
        // once all ids are found.
        if (waiting.erase(item.id) > 0) {
            // Ticking an item whose folder cannot move leaves it unticked, so a whole group can be
            // ticked without checking its items first.
            item.select(selected && !cannotMove(item));
            found = true;
        }
    }
    if (found)
        listDidChange(&ids, true);
}

// An item that stands for a tool object does not count as its path, except for the two simulator
// kinds. The search goes on past it, so another item with the same path can still match.
bool ReviewStore::contains(const std::string& path) const {
    return std::ranges::any_of(list_.items, [&](const ReviewItem& item) {
        if (item.path() != path)
            return false;
        return !item.toolObject || item.toolObject->kind == ToolObjectKind::simulatorDevice ||
               item.toolObject->kind == ToolObjectKind::simulatorTestSet;
    });
}

// The same object listed under another rule does not count.
bool ReviewStore::containsToolObject(const ToolObject& object, const std::string& ruleID) const {
    return std::ranges::any_of(list_.items, [&](const ReviewItem& item) {
        return item.ruleID == ruleID && item.toolObject && item.toolObject->isSameObject(object);
    });
}

void ReviewStore::forgetMovedPaths(const std::set<std::string>& paths) {
    bool any = false;
    // Looks before erasing, so that paths which were never held cause no announcement.
    for (const std::string& path : paths)
        any = any || movedPaths_.contains(path);
    if (!any)
        return;
    for (const std::string& path : paths)
        movedPaths_.erase(path);
    emit movedPathsChanged();
}

void ReviewStore::setIgnoredFolders(IgnoredFolders folders) {
    if (!assignChanged(ignoredFolders_, std::move(folders)))
        return;
    emit ignoredFoldersChanged();
    dropIgnored();
}

// Does nothing while the phase is busy, so the list is not changed under a running operation.
void ReviewStore::dropIgnored() {
    if (phase_.isBusy() || ignoredFolders_.isEmpty())
        return;
    // Ids are gathered first, as removing inside the loop would change the list being walked.
    std::vector<Uuid> ids;
    for (const ReviewItem& item : list_.items)
        if (ignoredFolders_.overlaps(item.path()))
            ids.push_back(item.id);
    if (!ids.empty())
        remove(ids);
}

// The one place that follows a change of the list. Null touched means any item may have changed;
// otherwise it names the ids that did. inPlace says that no item came or went, as with a tick,
// which spares the folder questions.
void ReviewStore::listDidChange(const std::vector<Uuid>* touched, bool inPlace) {
    // An item whose folder cannot move comes in unselected, as one the list never lets be; the
    // groups are then made anew, as such an item need not be among the touched.
    if (!inPlace && !d_->folderMoves.empty())
        for (ReviewItem& item : list_.items)
            if (item.isSelected && cannotMove(item)) {
                item.isSelected = false;
                touched = nullptr;
            }
    d_->sums.reset();
    // Stays true only as long as each change is in place and names its items; one other change
    // clears it.
    d_->valuesOnly = d_->valuesOnly && touched && inPlace;
    // Ids pile up over several changes. Once the set has no value, later ids do not narrow it
    // again.
    if (touched && d_->touched)
        d_->touched->insert(touched->begin(), touched->end());
    else
        d_->touched.reset();
    const double now = d_->c.now();
    // Only the touched items can have come or gone: a tick in a long list stamps none of the rest.
    const std::optional<std::unordered_set<Uuid>> changed =
        touched ? std::optional(std::unordered_set<Uuid>(touched->begin(), touched->end())) : std::nullopt;
    if (changed) {
        // With A and B touched and only A and C listed, B is left in gone and loses its stamp. A
        // keeps the time it already had, since try_emplace does not overwrite, and C is not
        // stamped.
        std::unordered_set<Uuid> gone = *changed;
        for (const ReviewItem& item : list_.items)
            if (changed->contains(item.id)) {
                gone.erase(item.id);
                addedAt_.try_emplace(item.id, now);
            }
        for (const Uuid& id : gone)
            addedAt_.erase(id);
    } else {
        std::unordered_set<Uuid> listed;
        listed.reserve(list_.items.size());
        for (const ReviewItem& item : list_.items) {
            listed.insert(item.id);
            addedAt_.try_emplace(item.id, now);
        }
        // Every listed item has a stamp by now, so a larger map can only mean stamps of items that
        // left; equal sizes spare the walk.
        if (addedAt_.size() > listed.size())
            std::erase_if(addedAt_, [&](const auto& entry) { return !listed.contains(entry.first); });
    }
    // Nothing is saved before the list is restored. A null set of ids tells the saver that the
    // change is not limited to known items.
    if (isRestored_ && d_->saver)
        d_->saver->save(list_.items, addedAt_, changed ? &*changed : nullptr);
    // Looks of paths no longer listed nor in the last run's results leave now and then.
    if (d_->looks.size() > 2 * (list_.items.size() + lastRun_.size()) + 64) {
        PickedLooks kept;
        for (const auto* items : {&list_.items, &lastRun_})
            for (const ReviewItem& item : *items)
                if (const auto look = d_->looks.find(item.path()); look != d_->looks.end())
                    kept.insert(*look);
        d_->looks = std::move(kept);
    }
    // Paths asked about before and no longer listed leave now and then, as the looks do.
    if (d_->folderMoves.size() > 2 * list_.items.size() + 64) {
        std::unordered_map<std::string, bool> kept;
        for (const ReviewItem& item : list_.items)
            if (const auto known = d_->folderMoves.find(item.path()); known != d_->folderMoves.end())
                kept.insert(*known);
        d_->folderMoves = std::move(kept);
    }
    if (!inPlace) {
        d_->stuckIDs.reset();
        // Does not go round in circles when an answer leads back here: the listed paths already
        // have their entries, so no new question is sent.
        askFolderMoves(list_.items);
    }
    // Out of date before anyone hears of the change: a reader of the counts gets the new list.
    presentationDidChange();
    emit listChanged();
    checkDetailGroup();
}

// Closes the detail view when its group is no longer among the shown ones, for instance after its
// last item was removed.
void ReviewStore::checkDetailGroup() {
    if (!detailGroupID_)
        return;
    groupCount(); // brings the groups up to date
    if (!d_->shown.groupAt(*detailGroupID_))
        setDetailGroupID(std::nullopt);
}

void ReviewStore::remove(const QStringList& ids) {
    remove(parseIDs(ids));
}

void ReviewStore::removeGroup(const QString& groupID) {
    // The ids are copied because the removal can remake the groups, and the pointer with its ids
    // would not outlast that. An unknown group id does nothing.
    if (const ReviewGroup* group = shownGroup(groupID))
        remove(std::vector<Uuid>(group->itemIDs));
}

void ReviewStore::setSelected(bool selected, const QStringList& ids) {
    setSelected(selected, parseIDs(ids));
}

void ReviewStore::selectGroup(const QString& groupID, bool selected) {
    // Copied for the same reason as in removeGroup.
    if (const ReviewGroup* group = shownGroup(groupID))
        setSelected(selected, std::vector<Uuid>(group->itemIDs));
}

// An id that cannot be parsed counts as not selected.
bool ReviewStore::isSelected(const QString& itemID) const {
    const auto id = Uuid::parse(itemID.toStdString());
    return id &&
           std::ranges::any_of(list_.items, [&](const ReviewItem& i) { return i.id == *id && i.isSelected; });
}

// A key that yields no path counts as not listed.
bool ReviewStore::contains(const QString& key) const {
    const auto path = pathOfKey(key);
    return path && contains(*path);
}

} // namespace kelvarin
