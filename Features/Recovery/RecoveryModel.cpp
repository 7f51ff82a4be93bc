/*
 * Keeps the recovery timeline in step with the history store and carries out put backs. Both kinds
 * of work pass through the history queue: enqueueOperation() queues the work, runOperation() runs
 * it on a worker thread, and the function it returns is applied to the model on the application's
 * thread. The work gets copies of the settings and does not touch the model, so entries,
 * selection, conflicts and messages change outside the worker. Each put back queues a load behind
 * itself, and applyLoad() then replaces the entries, settles the selection and refreshes the shown
 * rows.
 */
#include "Features/Recovery/RecoveryModel.h"

#include "Cleanup/FileURL.h"
#include "Cleanup/HistoryErrorText.h"
#include "Cleanup/ItemDate.h"
#include "Features/Recovery/RecoveryLoad.h"
#include "Features/Resources/Texts.h"
#include "Features/Resources/UserDefaults.h"
#include "FileSystemPrimitives/FileSystemEnvironment.h"
#include "FileSystemPrimitives/PathComponents.h"
#include "FileSystemPrimitives/ThreadStart.h"
#include "StorageEngine/SaturatingAdd.h"

#include <sys/stat.h>

#include <QCoreApplication>
#include <QLocale>
#include <QPointer>

#include <chrono>
#include <filesystem>
#include <unordered_map>

namespace kelvarin {

namespace {

double systemNow() {
    return ItemDate::fromTimePoint(std::chrono::system_clock::now());
}

// The default restoreFunction. It runs on the worker thread and makes its own mover and reader for
// each batch; the store and the locator come from the caller.
std::vector<RestoreResult> restoreWithRunner(HistoryStore& store, std::span<const RestoreRequest> requests,
                                             const TrashLocator& locator) {
    SystemTrashMover mover;
    return RestoreRunner{store, mover, FileIdentityReader{}, locator}.putBack(requests, systemNow());
}

std::optional<Uuid> uuidOf(const QString& text) {
    return Uuid::parse(text.toStdString());
}

// Uses an empty rule table, so the title rests on the rule ID and the path alone.
std::string titleOf(const HistoryItem& item) {
    return ItemLabel::make(item.ruleID, RulesByID{}, item.originalPath, std::nullopt, std::nullopt).title;
}

// What the alert needs of a conflicting item, read from the store: the list shown may not hold it
// (a hidden companion, a put back from the Trash page).
void describeConflict(HistoryStore& store, const Uuid& id, RecoveryModel::Conflict& conflict) {
    // If the item cannot be read, the conflict keeps its empty name and path; firstConflict() then
    // reports canChoose as false and putBackInto() refuses it.
    const auto item = store.item(id);
    if (!item)
        return;
    conflict.name = titleOf(*item);
    conflict.originalPath = item->originalPath;
    // The chooser starts in the former folder only when it is a real folder, never through a link.
    const std::string parent(parentOf(item->originalPath));
    struct stat facts {};
    // lstat describes a link itself rather than its target, so S_ISDIR is false for a link to a
    // folder.
    conflict.parentExists = !parent.empty() && ::lstat(parent.c_str(), &facts) == 0 && S_ISDIR(facts.st_mode);
}

} // namespace

// restoreFunction, retention and now are callables, so a changed retention setting takes effect
// with the next load, while home is read once here.
RecoveryModel::RecoveryModel(std::shared_ptr<HistoryProvider> history, HistoryQueue& queue, QObject* parent)
    : PutBacks(parent), restoreFunction(restoreWithRunner),
      retention([] { return HistoryRetentions::read(UserDefaults::standard()); }), now(systemNow),
      home(FileSystemEnvironment::homeFolderOrRoot()), history_(std::move(history)), queue_(queue),
      entryList_(RowListModel::of<RecoveryEntryRole>(this)),
      rowList_(RowListModel::of<RecoveryRowRole>(this)) {}

// The thread's result is posted to the application and finds the model gone. Its work may sit on
// a mount whose server never answers: the worker leaves it behind then rather than wait.
RecoveryModel::~RecoveryModel() = default;

// The enumerators other than forever carry their number of days as their value: one with the value
// 30 gives 30. No value makes RecoveryLoad::run() skip the pruning.
std::optional<int> RecoveryModel::keptDays(HistoryRetention retention) {
    if (retention == HistoryRetention::forever)
        return std::nullopt;
    return static_cast<int>(retention);
}

// Does not set the context's now; load() fills it in on the worker thread when the work starts.
RecoveryTextContext RecoveryModel::textContext() const {
    RecoveryTextContext context;
    context.locale = locale.empty() ? QLocale().name().toStdString() : locale;
    context.timeZone = timeZone;
    context.home = home;
    return context;
}

// worker_ holds a single thread, so the queue must not start the next operation before it hears
// finished.
void RecoveryModel::runOperation(const char* name, std::function<Apply()> work,
                                 HistoryQueue::Finished finished, Done done) {
    // The previous operation has applied its result, so its thread is returning or gone.
    if (worker_.joinable())
        worker_.join();
    QPointer<RecoveryModel> guard(this);
    worker_ = LeavableThread(name, [work = std::move(work), guard, finished = std::move(finished),
                                    done = std::move(done)]() mutable {
        // work() runs here, off the main thread, and may take as long as the disk does. Only the
        // function it returns sees the model.
        auto apply = std::make_shared<Apply>(work());
        // Posted to the application, not the model: the queue must hear `finished` even when the
        // model is gone.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [guard, apply, finished, done] {
                // The order matters: the result is applied before finished lets the queue go on,
                // so the next operation's join() meets a thread with nothing left to do. done
                // comes last and runs even when the model is gone.
                if (guard)
                    (*apply)(*guard);
                finished();
                if (done)
                    done();
            },
            Qt::QueuedConnection);
    });
}

std::shared_ptr<QueuedTask> RecoveryModel::enqueueOperation(const char* name, std::function<Apply()> work,
                                                            Done done) {
    QPointer<RecoveryModel> guard(this);
    return queue_.enqueue([guard, name, work = std::move(work), done](
                              const std::shared_ptr<QueuedTask>&, HistoryQueue::Finished finished) mutable {
        // The model went while the task waited: its work is dropped, but the queue and the caller
        // must still hear that the task ended.
        if (!guard) {
            finished();
            if (done)
                done();
            return;
        }
        guard->runOperation(name, std::move(work), std::move(finished), std::move(done));
    });
}

std::shared_ptr<QueuedTask> RecoveryModel::load(Done done) {
    // The settings are taken when the load is queued, because the worker must not read the model.
    RecoveryLoad::Input input{keptDays(retention()), textContext(), locator, {}};
    return enqueueOperation(
        "Recovery.load",
        [history = history_, input = std::move(input), clock = now]() mutable -> Apply {
            // Read when the work starts, not when it was queued, so a load that waited behind a
            // long put back checks and prunes by the current time.
            input.texts.now = clock();
            auto store = history->store();
            auto result = store ? RecoveryLoad::run(**store, input)
                                : std::expected<std::vector<RecoveryEntryView>, std::string>(std::unexpect,
                                                                                             store.error());
            // A store that does not open counts no unreadable records; its error text goes to
            // applyLoad() instead.
            const std::size_t unreadable =
                store ? (**store).unreadableItemCount() + (**store).unreadableSessionCount() : 0;
            auto shared = std::make_shared<decltype(result)>(std::move(result));
            // Applied once: the views move out instead of being copied on the main thread.
            return [shared, unreadable](RecoveryModel& model) {
                model.applyLoad(std::move(*shared));
                model.setUnreadableNote(QString::fromStdString(unreadableRecordsText(unreadable)));
            };
        },
        std::move(done));
}

void RecoveryModel::setUnreadableNote(const QString& note) {
    if (note == unreadableNote_)
        return;
    unreadableNote_ = note;
    emit unreadableNoteChanged();
}

// A failed load touches only the state and the message: the entries and the selection of the last
// good load stay. A repeat of the same failure emits nothing.
void RecoveryModel::applyLoad(std::expected<std::vector<RecoveryEntryView>, std::string> result) {
    if (!result) {
        const QString message = QString::fromStdString(result.error());
        if (state_ != State::failed || failedMessage_ != message) {
            state_ = State::failed;
            failedMessage_ = message;
            emit stateChanged();
        }
        return;
    }
    entries_ = std::move(*result);
    std::vector<RowListModel::Row> lines;
    lines.reserve(entries_.size());
    for (const RecoveryEntryView& entry : entries_)
        lines.push_back(RecoveryTexts::listRow(entry));
    entryList_->setRows(std::move(lines));
    emit entriesChanged();
    // A session can leave the list, for example when the load pruned it. The selection then moves
    // to the first entry, or to none when the list is empty.
    const bool selectionKept =
        selection_ && std::ranges::any_of(entries(), [this](const RecoveryEntryView& e) {
            return e.entry.session.id == *selection_;
        });
    if (!selectionKept)
        setSelection(entries().empty() ? std::nullopt
                                       : std::optional<Uuid>(entries().front().entry.session.id));
    if (state_ != State::loaded) {
        state_ = State::loaded;
        failedMessage_.clear();
        emit stateChanged();
    }
    // A kept selection skips setSelection(), yet its entry is a new object with new texts and
    // rows, so the panel is refreshed here in any case.
    showSelectedEntry();
}

std::shared_ptr<QueuedTask> RecoveryModel::putBack(const std::vector<Uuid>& ids, Done done) {
    std::vector<Request> requests;
    requests.reserve(ids.size());
    for (const Uuid& id : ids)
        requests.push_back({id, std::nullopt});
    return putBack(std::move(requests), std::move(done));
}

std::shared_ptr<QueuedTask> RecoveryModel::putBack(std::vector<Request> requests, Done done) {
    // Signals only for the first put back in flight. With two queued the count runs 0, 1, 2, 1, 0,
    // and isWorkingChanged fires at the first and the last step.
    if (putBacksInFlight_++ == 0)
        emit isWorkingChanged();
    auto task = enqueueOperation(
        "Recovery.putBack",
        [history = history_, requests = std::move(requests), restore = restoreFunction,
         batch = locator]() -> Apply {
            std::vector<Answer> answers;
            answers.reserve(requests.size());
            auto store = history->store();
            // Every request still gets an answer, so applyPutBack() shows the failure and takes
            // this put back off the count.
            if (!store) {
                for (const Request& request : requests)
                    answers.push_back(
                        {request.itemID, RestoreResult::failed("The history could not be opened."), {}, {}});
            } else {
                // One reading of the mounts serves the whole batch; a disk connected midway counts
                // only for the next one.
                const TrashLocator locator = RecoveryLoad::withMountsReadOnce(batch);
                std::vector<RestoreRequest> run;
                run.reserve(requests.size());
                for (const Request& request : requests)
                    run.push_back({request.itemID, request.destination});
                // The Trash paths the disk change names, read in groups before they go back rather
                // than item by item after.
                std::unordered_map<Uuid, std::optional<std::string>> trashPaths;
                // Were a group 100 items, 250 requests would be read as 0 to 99, 100 to 199 and
                // 200 to 249. A group that cannot be read stays out of the map, and its restored
                // items are looked up singly below.
                for (std::size_t at = 0; at < run.size(); at += RestoreRunner::putBackGroupItems) {
                    std::vector<Uuid> ids;
                    for (std::size_t i = at; i < std::min(run.size(), at + RestoreRunner::putBackGroupItems);
                         ++i)
                        ids.push_back(run[i].id);
                    if (const auto read = (*store)->itemsAndCompanions(ids))
                        for (const auto& entry : *read)
                            if (entry.item)
                                trashPaths[entry.item->id] = entry.item->trashPath;
                }
                std::vector<RestoreResult> results = restore(**store, run, locator);
                // Results are matched to requests by position. With 3 requests and 2 results the
                // third gets this failure, so results[i] below is in range.
                results.resize(requests.size(), RestoreResult::failed("The item was not put back."));
                for (std::size_t i = 0; i < requests.size(); ++i) {
                    const Request& request = requests[i];
                    Answer answer{request.itemID, std::move(results[i]), {}, {}};
                    if (answer.result.kind == RestoreResult::Kind::restored) {
                        const auto known = trashPaths.find(request.itemID);
                        std::optional<HistoryItem> item;
                        // The extra read is only for an item missing from the map, or for one
                        // already back, whose name the notice needs.
                        if (known == trashPaths.end() || answer.result.alreadyBack)
                            if (auto read = (*store)->item(request.itemID))
                                item = std::move(*read);
                        answer.trashPath = known != trashPaths.end() ? known->second
                                           : item                    ? item->trashPath
                                                                     : std::nullopt;
                        // The notice names what another program had put back.
                        if (answer.result.alreadyBack && item)
                            answer.name = titleOf(*item);
                    } else if (answer.result.kind == RestoreResult::Kind::conflict &&
                               answer.result.conflict) {
                        // The name, path and folder check are filled in here on the worker, so the
                        // alert needs no store or disk access on the main thread.
                        Conflict conflict{request.itemID, {}, {}, *answer.result.conflict, false};
                        describeConflict(**store, request.itemID, conflict);
                        answer.conflict = std::move(conflict);
                    }
                    answers.push_back(std::move(answer));
                }
            }
            auto shared = std::make_shared<std::vector<Answer>>(std::move(answers));
            return [shared](RecoveryModel& model) { model.applyPutBack(*shared); };
        },
        std::move(done));
    // Queued right behind the put back, so nothing comes between them.
    load();
    // The caller gets the put back's task, not the load's; its done runs before that load is
    // applied.
    return task;
}

// Gathers the whole batch before it signals, so ten conflicts give one conflictsChanged.
void RecoveryModel::applyPutBack(const std::vector<Answer>& answers) {
    std::vector<DiskChange::PutBack> restored;
    std::optional<std::string> failure;
    bool conflictsGrew = false;
    bool noticeGrew = false;
    for (const Answer& answer : answers) {
        switch (answer.result.kind) {
        case RestoreResult::Kind::restored:
            restored.push_back({answer.trashPath, answer.result.text});
            if (answer.result.alreadyBack) {
                alreadyBack_.push_back({answer.name, answer.result.text});
                noticeGrew = true;
            }
            break;
        case RestoreResult::Kind::conflict:
            if (answer.conflict) {
                conflicts_.push_back(*answer.conflict);
                conflictsGrew = true;
            }
            break;
        case RestoreResult::Kind::failed:
            // A later failure replaces an earlier one: one message stands for the batch.
            failure = answer.result.text;
            break;
        case RestoreResult::Kind::volumeNotConnected:
            failure = Texts::text("Connect the disk it came from, then try again.").toStdString();
            break;
        case RestoreResult::Kind::unavailable:
        case RestoreResult::Kind::notRestorable:
            break; // the reload behind the put back shows the item's new state
        }
    }
    if (conflictsGrew)
        emit conflictsChanged();
    if (noticeGrew)
        emit noticeChanged();
    // A batch without failures leaves an earlier message in place; setFailureText() with an empty
    // text clears it.
    if (failure)
        setFailure(std::move(failure));
    if (!restored.empty() && onDiskChange)
        onDiskChange(DiskChange::afterRestore(restored));
    // Counted, so the end of an earlier put back does not clear the flag while a later one waits.
    if (--putBacksInFlight_ == 0)
        emit isWorkingChanged();
}

// Puts a conflicting item into another folder under its old name: /a/cache with the folder /b goes
// to /b/cache. The conflict is dismissed first, even when the request is then refused with a null
// task, in which case done is not called.
std::shared_ptr<QueuedTask> RecoveryModel::putBackInto(const Conflict& conflict, const std::string& folder,
                                                       Done done) {
    dismissConflict(conflict.itemID);
    const std::string name(nameOf(conflict.originalPath));
    // The name must be a real last component and the folder absolute, or the joined path could lie
    // somewhere other than directly in the chosen folder.
    if (conflict.originalPath.empty() || name.empty() || name == "/" || name == "." || name == ".." ||
        folder.empty() || folder.front() != '/')
        return nullptr;
    return putBack(std::vector<Request>{{conflict.itemID, joinPath(folder, name)}}, std::move(done));
}

void RecoveryModel::dismissConflict(const Uuid& itemID) {
    if (std::erase_if(conflicts_, [&](const Conflict& c) { return c.itemID == itemID; }) > 0)
        emit conflictsChanged();
}

void RecoveryModel::putBackItems(const QStringList& ids) {
    std::vector<Uuid> parsed;
    // Text that is not a UUID is skipped; the other items still go back.
    for (const QString& id : ids)
        if (const auto uuid = uuidOf(id))
            parsed.push_back(*uuid);
    putBack(parsed);
}

void RecoveryModel::putBackConflictInto(const QString& itemID, const QUrl& folder) {
    const auto id = uuidOf(itemID);
    if (!id)
        return;
    const auto found = std::ranges::find(conflicts_, *id, &Conflict::itemID);
    if (found == conflicts_.end())
        return;
    // A copy, because putBackInto() erases the entry from conflicts_ while it still uses the
    // conflict.
    const Conflict conflict = *found;
    const auto url = FileURL::parse(folder.toEncoded().toStdString());
    // A folder that does not parse as a file URL ends the conflict without a put back.
    if (!url) {
        dismissConflict(*id);
        return;
    }
    putBackInto(conflict, url->path);
}

void RecoveryModel::dismissConflict(const QString& itemID) {
    if (const auto id = uuidOf(itemID))
        dismissConflict(*id);
}

// The switch has no default, so a compiler can warn when a new State lacks a case.
QString RecoveryModel::stateName() const {
    switch (state_) {
    case State::loading:
        return QStringLiteral("loading");
    case State::loaded:
        return QStringLiteral("loaded");
    case State::failed:
        break;
    }
    return QStringLiteral("failed");
}

void RecoveryModel::setSelection(std::optional<Uuid> selection) {
    if (selection == selection_)
        return;
    selection_ = selection;
    emit selectionChanged();
    showSelectedEntry();
}

// Text that is not a UUID clears the selection, and the panel falls back to the first entry.
void RecoveryModel::setSelectionText(const QString& text) {
    setSelection(uuidOf(text));
}

void RecoveryModel::showSession(const QString& id) {
    const auto session = uuidOf(id);
    if (!session)
        return;
    // The session may not be listed yet: until the load ends, selectedEntry() falls back to the
    // first entry, and applyLoad() keeps this selection only if the session turns up.
    setSelection(session);
    if (std::ranges::none_of(entries(),
                             [&](const RecoveryEntryView& e) { return e.entry.session.id == *session; }))
        load();
}

// Points into the entries, so the result is good only until the next applyLoad() replaces them.
// Null means there are no entries; a selection not in the list yields the first.
const RecoveryEntryView* RecoveryModel::selectedEntry() const {
    if (entries().empty())
        return nullptr;
    if (selection_)
        for (const RecoveryEntryView& entry : entries())
            if (entry.entry.session.id == *selection_)
                return &entry;
    return &entries().front();
}

void RecoveryModel::showSelectedEntry() {
    const RecoveryEntryView* entry = selectedEntry();
    auto rows = entry ? entry->rows : nullptr;
    // Compares pointers, so the row list is filled again only when another list is to be shown.
    if (rows != shownRows_) {
        shownRows_ = rows;
        rowList_->setRows(rows ? *rows : std::vector<RowListModel::Row>{});
    }
    // A reload gives every entry new texts; the header follows even when the id stays.
    shownID_ = entry ? entry->sessionID : QString();
    emit selectedEntryChanged();
}

// The ID of the entry shown, which differs from selection_ while that is empty or not in the list.
QString RecoveryModel::selectedID() const {
    return shownID_;
}

QString RecoveryModel::selectedTitle() const {
    const RecoveryEntryView* entry = selectedEntry();
    return entry ? entry->dayAndTime : QString();
}

QStringList RecoveryModel::selectedRestorableIDs() const {
    const RecoveryEntryView* entry = selectedEntry();
    return entry ? entry->restorableIDs : QStringList();
}

QString RecoveryModel::selectedPutBackNote() const {
    const RecoveryEntryView* entry = selectedEntry();
    return entry ? entry->putBackNote : QString();
}

qint64 RecoveryModel::restorableBytes() const {
    qint64 sum = 0;
    // Saturating, so a sum past the limit stays at it instead of overflowing.
    for (const RecoveryEntryView& entry : entries())
        sum = saturatingAdd(sum, entry.restorableBytes);
    return sum;
}

// Conflicts wait in line: applyPutBack() appends, this describes the front one, and dismissing it
// brings up the next. An empty map means there is none.
QVariantMap RecoveryModel::firstConflict() const {
    if (conflicts_.empty())
        return {};
    const Conflict& conflict = conflicts_.front();
    const QString name = QString::fromStdString(conflict.name);
    QVariantMap map;
    map[QStringLiteral("itemID")] = QString::fromStdString(conflict.itemID.text());
    map[QStringLiteral("title")] = RecoveryTexts::conflictTitle(conflict.reason.kind);
    map[QStringLiteral("message")] = RecoveryTexts::conflictMessage(conflict.reason, name);
    map[QStringLiteral("canChoose")] = !conflict.originalPath.empty();
    // startFolder is absent, not empty, when the former folder is gone or is a link.
    if (conflict.parentExists)
        map[QStringLiteral("startFolder")] = QUrl(
            QString::fromStdString(FileURL::fromPath(std::string(parentOf(conflict.originalPath))).text()));
    return map;
}

void RecoveryModel::setFailure(std::optional<std::string> failure) {
    if (failure == failure_)
        return;
    failure_ = std::move(failure);
    emit failureChanged();
}

// Names the item only when there is one; two or more give just the count, until clearNotice()
// empties the list.
QString RecoveryModel::noticeText() const {
    if (alreadyBack_.empty())
        return {};
    if (alreadyBack_.size() > 1)
        return Texts::counted("%lld items were already put back by another program.",
                              qint64(alreadyBack_.size()));
    const AlreadyBack& back = alreadyBack_.front();
    // The place as the rows above it write it.
    const std::string place = abbreviateHome(back.place, home);
    const std::string& name = back.name.empty() ? place : back.name;
    // Both values go in with one arg() call, so a %2 inside a file name stays as text; two chained
    // calls would replace it.
    return Texts::text("%1 was already put back at %2 by another program.")
        .arg(QString::fromStdString(name), QString::fromStdString(place));
}

void RecoveryModel::clearNotice() {
    if (alreadyBack_.empty())
        return;
    alreadyBack_.clear();
    emit noticeChanged();
}

void RecoveryModel::setFailureText(const QString& text) {
    setFailure(text.isEmpty() ? std::nullopt : std::optional<std::string>(text.toStdString()));
}

} // namespace kelvarin
