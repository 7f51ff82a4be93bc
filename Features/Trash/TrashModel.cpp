/*
 * Holds what the Trash page shows and runs its reads and deletions through the history queue. When
 * an operation's turn comes, its `finished` callback is stored, the work goes to a task, and the
 * result is applied before the callback lets the queue go on. A changed snapshot is swapped in
 * together with its figures, and the lists are then pointed at them. Checks are kept as Trash
 * paths, and whatever alters them ends in refreshChecked(), which works out the deletable entries,
 * their count and their bytes again.
 */
#include "Features/Trash/TrashModel.h"

#include "Cleanup/HistoryErrorText.h"
#include "Cleanup/ItemDate.h"
#include "Cleanup/TrashListedEraser.h"
#include "Features/Resources/Texts.h"
#include "Features/Review/HistoryProvider.h"
#include "Features/Review/ReviewReveal.h"
#include "Features/ScanSessions/DiskChange.h"
#include "Features/Trash/TrashLoad.h"
#include "Features/Trash/TrashPresentation.h"
#include "FileSystemPrimitives/CloneInfo.h"
#include "FileSystemPrimitives/PathComponents.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <set>
#include <string_view>
#include <unordered_map>

namespace kelvarin {

namespace {

double now() {
    return ItemDate::fromTimePoint(std::chrono::system_clock::now());
}

// The length is passed along, so the view need not end in a zero byte.
QString modelText(std::string_view value) {
    return QString::fromUtf8(value.data(), qsizetype(value.size()));
}

// A row without a value gets 0 under "bytes"; "hasValue" is what tells it from a row that really
// holds 0 bytes.
QVariantMap readoutRow(const TrashPresentation::ReadoutRow& row) {
    return {{"id", modelText(row.id)},
            {"title", modelText(row.title)},
            {"hasValue", row.bytes.has_value()},
            {"bytes", QVariant::fromValue<qint64>(row.bytes.value_or(0))},
            {"share", row.share},
            {"tint", modelText(row.tint)},
            {"locked", row.locked}};
}

QVariantMap sourceRow(TrashSource source, std::int64_t bytes) {
    return {{"source", modelText(name(source))},
            {"title", modelText(TrashSources::title(source))},
            {"tint", modelText(TrashSources::tint(source))},
            {"bytes", QVariant::fromValue<qint64>(bytes)}};
}

// The TrashReader lives inside the returned function, so every copy of the function, such as the
// one a load takes with it, has a reader of its own.
TrashModel::Reader defaultReader() {
    return [reader = TrashReader{}](const std::vector<HistoryItem>& items, std::stop_token stop) {
        return reader.read(items, std::move(stop));
    };
}

// Runs on the deletion's task, so it works from its arguments and from helpers built for this
// call, and touches no member of the model. `listed` goes to the eraser, `ids` to the emptier.
TrashDeletionReport deleteForGood(HistoryStore& store, const std::vector<Uuid>& ids,
                                  const std::map<std::string, FileIdentity>& listed) {
    const TrashLocator locator;
    const FileIdentityReader reader;
    TrashListedEraser eraser(listed, reader, locator.environment);
    return TrashEmptier{store, eraser, reader, locator}.deleteForGood(ids, now());
}

} // namespace

// The snapshot and the figures start out empty but not null, because the accessors dereference
// them without a check and may be called before the first load has finished.
TrashModel::TrashModel(std::shared_ptr<HistoryProvider> history, HistoryQueue& queue, PutBacks& recovery,
                       QObject* parent)
    : QObject(parent), history_(std::move(history)), queue_(queue), recovery_(recovery),
      reader_(defaultReader()), deleteFunction_(deleteForGood),
      reveal_([](const std::string& path) { ReviewReveal::shared().reveal({path}); }),
      snapshot_(std::make_shared<const TrashSnapshot>()), figures_(std::make_shared<const TrashFigures>()),
      mine_(new TrashEntryList(checked_, std::numeric_limits<std::size_t>::max(), this)),
      others_(new TrashEntryList(checked_, TrashPresentation::otherRows, this)),
      deletable_(new TrashEntryList(checked_, std::numeric_limits<std::size_t>::max(), this)) {}

// The flag is cleared first: a `finished` called below may let the next queued operation start,
// and one of this model's must see false before it touches `this`. The map is swapped out before
// the loop, so nothing a callback does can change what is being walked.
TrashModel::~TrashModel() {
    *alive_ = false;
    tasks_.stopAll();
    // Operations whose results will never be applied still let the queue go on.
    for (auto& [operation, finished] : std::exchange(running_, {}))
        finished();
}

// Keeps `finished` until end() or the destructor calls it. Ids count up from 1, and the returned
// one is what the completion later hands to end().
std::uint64_t TrashModel::begin(HistoryQueue::Finished finished) {
    running_.emplace(++nextOperation_, std::move(finished));
    return nextOperation_;
}

// The entry leaves the map before its callback runs, so it is called once at most, and the
// callback may lead to another begin() without harm. An id that is no longer there is ignored.
void TrashModel::end(std::uint64_t operation) {
    if (auto found = running_.extract(operation))
        found.mapped()();
}

// The queued function may run after the model is gone. It therefore holds its own share of the
// flag and reads that before using `this`. Either way `finished` has to be called, or the queue
// would wait for this operation.
std::shared_ptr<QueuedTask> TrashModel::load(Done done) {
    return queue_.enqueue([this, alive = alive_, done = std::move(done)](
                              const std::shared_ptr<QueuedTask>&, HistoryQueue::Finished finished) mutable {
        if (!*alive) {
            finished();
            return;
        }
        runLoad(std::move(finished), std::move(done));
    });
}

// The task gets copies of the history, the reader and the snapshot pointer, taken here, so it
// reads no member while the main thread may change it. `previous` is the snapshot shown when the
// operation starts, not when load() was called: with two loads queued, the second compares with
// what the first one brought.
void TrashModel::runLoad(HistoryQueue::Finished finished, Done done) {
    const std::uint64_t operation = begin(std::move(finished));
    tasks_.launch(
        "trash-read",
        [history = history_, reader = reader_, previous = snapshot_](std::stop_token stop) -> LoadResult {
            return loadTrash(*history, reader, std::move(previous), std::move(stop));
        },
        [this, operation, done = std::move(done)](MainThreadTasks::Task, LoadResult result) {
            apply(std::move(result));
            if (done)
                done();
            // Comes last, so the next operation in the queue starts with this result already
            // applied and `done` already called.
            end(operation);
        });
}

// The null `previous` cannot match the snapshot shown, so apply() compares the two by value and
// the `true` passed here has no effect.
void TrashModel::applySnapshot(TrashSnapshot snapshot) {
    auto shared = std::make_shared<const TrashSnapshot>(std::move(snapshot));
    auto figures = std::make_shared<const TrashFigures>(TrashFigures::of(shared));
    apply(Loaded{std::move(shared), std::move(figures), nullptr, true});
}

void TrashModel::applyRead(std::shared_ptr<const TrashSnapshot> snapshot,
                           std::shared_ptr<const TrashFigures> figures,
                           std::shared_ptr<const TrashSnapshot> previous, bool changed) {
    apply(Loaded{std::move(snapshot), std::move(figures), std::move(previous), changed});
}

// A failed load changes the state and its message and nothing else: the last snapshot, the lists
// and the checks stay as they were.
void TrashModel::apply(LoadResult result) {
    if (!result) {
        setState(State::failed, QString::fromStdString(result.error()));
        return;
    }
    // An equal snapshot keeps the one shown, and the lists keep their rows.
    const bool changed = result->previous == snapshot_ ? result->changed : *result->snapshot != *snapshot_;
    // The item each path was checked for: a Trash name freed and taken by another item since
    // does not carry the check over to it.
    std::unordered_map<std::string, Uuid> checkedOwners;
    // Has to run before figures_ is replaced, since the old owners can be found only in the old
    // figures. Paths and ids are copied because the old entries may be freed with them.
    if (changed && !checked_.empty()) {
        for (const TrashEntry* entry : figures_->mine) {
            if (checked_.contains(entry->path))
                checkedOwners.emplace(entry->path, entry->owner->id);
        }
    }
    if (changed) {
        snapshot_ = std::move(result->snapshot);
        figures_ = std::move(result->figures);
        overflow_ = TrashPresentation::overflow(figures_->others);
        // Each list is handed the figures as owner beside the pointer into them, so its rows stay
        // valid even after figures_ moves on to a newer read.
        mine_->setEntries({figures_, &figures_->mine});
        others_->setEntries({figures_, &figures_->others});
        emit snapshotChanged();
    }
    // Paths whose entry left the Trash, or whose owner is no longer there, drop out.
    if (!checked_.empty()) {
        std::unordered_set<std::string> kept;
        for (const TrashEntry* entry : figures_->mine) {
            if (!isSelectable(*entry) || !checked_.contains(entry->path))
                continue;
            // Example: a path was checked while item 1 owned it, and the new read lists the same
            // path for item 2. The ids differ, so the check is dropped. With an unchanged snapshot
            // checkedOwners is empty and the owners are the same, so the id is not asked for.
            const auto checkedFor = checkedOwners.find(entry->path);
            if (!changed || (checkedFor != checkedOwners.end() && checkedFor->second == entry->owner->id))
                kept.insert(entry->path);
        }
        checked_ = std::move(kept);
    }
    // Needed even when no path is checked: it also moves the deletable list over to the current
    // figures.
    refreshChecked();
    const QString note = QString::fromStdString(unreadableRecordsText(result->unreadableRecords));
    if (note != unreadableNote_) {
        unreadableNote_ = note;
        emit unreadableNoteChanged();
    }
    // Has to follow the swap above, because setState() works out the display from snapshot_ and
    // figures_. The empty message clears that of an earlier failure.
    setState(State::loaded, {});
}

// State and message share one signal, so a second failure with another text is announced too,
// while a repeated identical result stays silent.
void TrashModel::setState(State state, QString message) {
    if (state != state_ || message != failedMessage_) {
        state_ = state;
        failedMessage_ = std::move(message);
        emit stateChanged();
    }
    // The display follows both the state and the snapshot.
    if (const QString display = displayName(); display != display_) {
        display_ = display;
        emit displayChanged();
    }
}

QString TrashModel::stateName() const {
    switch (state_) {
    case State::loading:
        return QStringLiteral("loading");
    case State::loaded:
        return QStringLiteral("loaded");
    case State::failed:
        return QStringLiteral("failed");
    }
    return {};
}

// state_ starts as loading and is set only to loaded or failed afterwards. A reload therefore
// keeps the current display until its result arrives.
QString TrashModel::displayName() const {
    using TrashPresentation::Display;
    const Display display =
        TrashPresentation::display(state_ == State::failed, state_ != State::loading, *snapshot_,
                                   !figures_->mine.empty() || !figures_->others.empty());
    // Picked by the numeric value of Display, so the order here must match the order of that enum,
    // and a new value there needs a name here.
    static constexpr std::array<const char*, 5> names{"failed", "loading", "gate", "page", "empty"};
    return QString::fromLatin1(names[static_cast<std::size_t>(display)]);
}

// Walks the figures rather than checked_, which has no order of its own, so the result keeps the
// order of `mine`. The pointers lead into the current figures; whoever keeps them longer must hold
// the figures as well, as refreshChecked() does.
TrashEntryRefs TrashModel::deletableEntries() const {
    TrashEntryRefs entries;
    if (checked_.empty())
        return entries;
    for (const TrashEntry* entry : figures_->mine) {
        if (isSelectable(*entry) && checked_.contains(entry->path))
            entries.push_back(entry);
    }
    return entries;
}

// To be called after each change to checked_ or figures_. The count, the bytes and the list are
// all set before checkedChanged goes out, so a reader of one property finds the others in step
// with it.
void TrashModel::refreshChecked() {
    // The list holds the figures its entries lie in.
    struct Held {
        std::shared_ptr<const TrashFigures> figures;
        TrashEntryRefs entries;
    };
    auto held = std::make_shared<const Held>(Held{figures_, deletableEntries()});
    deletableCount_ = int(held->entries.size());
    deletableBytes_ = 0;
    for (const TrashEntry* entry : held->entries)
        deletableBytes_ += entry->bytes;
    deletable_->setEntries({held, &held->entries});
    mine_->checkedChanged();
    emit checkedChanged();
}

void TrashModel::setChecked(std::unordered_set<std::string> checked) {
    checked_ = std::move(checked);
    refreshChecked();
}

void TrashModel::toggle(int mineRow) {
    const TrashEntry* entry = mineRow >= 0 ? mine_->entry(std::size_t(mineRow)) : nullptr;
    if (entry == nullptr || !isSelectable(*entry))
        return;
    // erase() returns how many paths it removed: 1 means the entry was checked and now is not, 0
    // means it was unchecked and is inserted.
    if (!checked_.erase(entry->path))
        checked_.insert(entry->path);
    refreshChecked();
}

// With three selectable entries and two checked, the first call checks all three and the next one
// clears them. With no selectable entry all_of() is true, checked_ is empty, and nothing is
// changed or announced.
void TrashModel::toggleAll() {
    // Every selectable entry checked already (the checks never hold anything else): all go,
    // and nothing is copied.
    const bool allChecked = std::ranges::all_of(figures_->mine, [this](const TrashEntry* entry) {
        return !isSelectable(*entry) || checked_.contains(entry->path);
    });
    if (allChecked) {
        if (!checked_.empty())
            setChecked({});
        return;
    }
    std::unordered_set<std::string> all;
    all.reserve(figures_->selectableCount);
    for (const TrashEntry* entry : figures_->mine) {
        if (isSelectable(*entry))
            all.insert(entry->path);
    }
    setChecked(std::move(all));
}

void TrashModel::setConfirming(bool confirming) {
    if (confirming == isConfirming_)
        return;
    isConfirming_ = confirming;
    emit isConfirmingChanged();
}

// Which items go is settled at the time of the call: checks changed while the deletion waits in
// the queue do not alter it. With nothing to delete, `done` is called at once and the returned
// task was never queued.
std::shared_ptr<QueuedTask> TrashModel::deleteChecked(Done done) {
    std::vector<Uuid> ids;
    for (const TrashEntry* entry : deletableEntries())
        ids.push_back(entry->owner->id);
    setConfirming(false);
    if (ids.empty()) {
        if (done)
            done();
        return std::make_shared<QueuedTask>();
    }
    isDeleting_ = true;
    emit isDeletingChanged();
    // The figures are captured now, not when the operation starts. A read applied in between would
    // otherwise supply newer identities than those that were listed when the user confirmed.
    auto task = queue_.enqueue([this, alive = alive_, ids = std::move(ids), figures = figures_,
                                done = std::move(done)](const std::shared_ptr<QueuedTask>&,
                                                        HistoryQueue::Finished finished) mutable {
        if (!*alive) {
            finished();
            return;
        }
        const std::uint64_t operation = begin(std::move(finished));
        tasks_.launch(
            "trash-delete",
            [history = history_, function = deleteFunction_, ids = std::move(ids),
             figures = std::move(figures)](std::stop_token) {
                // Every entry listed as ours, with the identity it was listed with: the checked
                // ones and the companions that go with them.
                std::map<std::string, FileIdentity> listed;
                for (const TrashEntry* entry : figures->mine)
                    listed.emplace(entry->path, entry->owner->identity);
                auto store = history->store();
                // Without a store every id is reported as kept, with no item attached. The failure
                // thus takes the same way through applyDeletion() as any other report, and
                // isDeleting_ is reset.
                if (!store) {
                    TrashDeletionReport report;
                    for (const Uuid& id : ids)
                        report.kept.push_back(
                            {id, std::nullopt,
                             CleanupReason{CleanupReason::Code::deleteFailed, historyNotOpened}});
                    return report;
                }
                TrashDeletionReport report = function(**store, ids, listed);
                // A set, so that each folder is asked about once: ten items deleted from one Trash
                // folder lead to a single check.
                std::set<std::string_view> folders;
                for (const HistoryItem& item : report.deleted)
                    if (item.trashPath)
                        folders.insert(parentOf(*item.trashPath));
                report.mayShareBlocks = std::ranges::any_of(folders, folderMayShareBlocks);
                return report;
            },
            [this, operation, done = std::move(done)](MainThreadTasks::Task, TrashDeletionReport report) {
                applyDeletion(std::move(report));
                if (done)
                    done();
                end(operation);
            });
    });
    // Queued behind the deletion, so this read finds the Trash and the history as the deletion
    // left them. The caller is told right away, while the deletion may still be waiting or
    // running.
    load();
    if (afterHistoryChange)
        afterHistoryChange();
    return task;
}

// The paths are copied first, because the report may be moved into outcome_ below. A report equal
// to the last one sends no outcomeChanged. All checks are cleared, also those of items that were
// kept and those made while the deletion ran.
void TrashModel::applyDeletion(TrashDeletionReport report) {
    std::vector<std::optional<std::string>> trashPaths;
    for (const HistoryItem& item : report.deleted)
        trashPaths.push_back(item.trashPath);
    if (outcome_ != report) {
        outcome_ = std::move(report);
        emit outcomeChanged();
    }
    setChecked({});
    isDeleting_ = false;
    emit isDeletingChanged();
    if (onDiskChange)
        onDiskChange(DiskChange::afterTrashDeletion(trashPaths));
}

// The returned task is that of the put-back, whereas `done` belongs to the read queued after it.
// For a row that does not exist or has no owner, `done` is called at once and nothing is queued.
std::shared_ptr<QueuedTask> TrashModel::putBack(std::size_t mineRow, Done done) {
    const TrashEntry* entry = mine_->entry(mineRow);
    if (entry == nullptr || !entry->owner) {
        if (done)
            done();
        return std::make_shared<QueuedTask>();
    }
    // Recovery puts it back and reads the history again; its alerts show any conflict. This
    // page's read comes behind both on the same queue.
    auto task = recovery_.putBackItem(entry->owner->id, {});
    load(std::move(done));
    return task;
}

void TrashModel::revealOther(int otherRow) {
    const TrashEntry* entry = otherRow >= 0 ? others_->entry(std::size_t(otherRow)) : nullptr;
    if (entry != nullptr && reveal_)
        reveal_(entry->path);
}

QString TrashModel::countedText(const QString& key, qint64 count) const {
    return Texts::counted(key.toUtf8().constData(), count);
}

QString TrashModel::noWayBackText() const {
    return deletableCount_ == 1 ? Texts::text("It cannot be put back")
                                : Texts::text("They cannot be put back");
}

void TrashModel::clearOutcome() {
    if (!outcome_)
        return;
    outcome_.reset();
    emit outcomeChanged();
}

// volumeBytes runs parallel to the snapshot's volumes, matched by index; a volume without a figure
// shows 0 bytes.
QVariantList TrashModel::volumes() const {
    QVariantList rows;
    for (std::size_t i = 0; i < snapshot_->volumes.size(); ++i) {
        const TrashVolume& volume = snapshot_->volumes[i];
        const std::int64_t bytes = i < figures_->volumeBytes.size() ? figures_->volumeBytes[i] : 0;
        rows.append(QVariantMap{{"name", QString::fromStdString(volume.name)},
                                {"trashPath", QString::fromStdString(volume.trashPath)},
                                {"denied", volume.access == TrashVolume::Access::denied},
                                {"bytes", QVariant::fromValue<qint64>(bytes)}});
    }
    return rows;
}

QString TrashModel::refusalText() const {
    const bool unsafe = std::ranges::any_of(snapshot_->volumes, &TrashVolume::unsafe);
    return unsafe ? Texts::text("A Trash folder belongs to another user or others can change it, so it is "
                                "not read")
                  : QString();
}

bool TrashModel::hasDeniedVolume() const {
    return std::ranges::any_of(snapshot_->volumes, [](const TrashVolume& volume) {
        return volume.access == TrashVolume::Access::denied;
    });
}

qint64 TrashModel::waitingBytes() const {
    return TrashPresentation::waitingBytes(snapshot_->waiting);
}

// "start" and "end" say where a segment is drawn, while "bytes" comes from the figures, so the
// amount shown does not depend on the drawn width.
QVariantList TrashModel::segments() const {
    QVariantList rows;
    for (const auto& segment : TrashPresentation::segments(*figures_)) {
        QVariantMap row = sourceRow(segment.source, figures_->bytes(segment.source));
        row.insert("start", segment.start);
        row.insert("end", segment.drawnEnd());
        rows.append(row);
    }
    return rows;
}

QVariantList TrashModel::legend() const {
    QVariantList rows;
    for (const auto& [source, bytes] : TrashPresentation::legend(*figures_))
        rows.append(sourceRow(source, bytes));
    return rows;
}

QVariantList TrashModel::disks() const {
    QVariantList rows;
    for (const auto& row : TrashPresentation::byDisk(*snapshot_))
        rows.append(readoutRow(row));
    return rows;
}

QVariantList TrashModel::recordedSources() const {
    QVariantList rows;
    for (const auto& row : TrashPresentation::recordedSources(figures_->recorded))
        rows.append(readoutRow(row));
    return rows;
}

// A kept record may have no item, as when the history could not be opened. It then gets an empty
// title and 0 bytes, with "hasBytes" false so that the 0 is not taken for a size.
QVariantMap TrashModel::outcomeMap() const {
    if (!outcome_)
        return {};
    const auto figures = TrashPresentation::outcome(*outcome_);
    QVariantList kept;
    for (const auto& record : outcome_->kept) {
        // The code's text alone: what the system said stays in the history.
        const std::string why(TrashPresentation::reasonText(record.reason.code));
        kept.append(
            QVariantMap{{"title", record.item ? modelText(nameOf(record.item->originalPath)) : QString()},
                        {"detail", Texts::text(why.c_str())},
                        {"hasBytes", record.item.has_value()},
                        {"bytes", QVariant::fromValue<qint64>(record.item ? record.item->bytes() : 0)}});
    }
    return {{"deletedCount", qint64(outcome_->deleted.size())},
            {"freedBytes", QVariant::fromValue<qint64>(figures.freedBytes)},
            {"fraction", figures.fraction},
            {"kept", kept},
            {"mayShareBlocks", outcome_->mayShareBlocks}};
}

} // namespace kelvarin
