#pragma once

#include "Cleanup/TrashEmptier.h"
#include "Cleanup/TrashReader.h"
#include "Features/Resources/MainThreadTasks.h"
#include "Features/Review/HistoryQueue.h"
#include "Features/Review/PutBacks.h"
#include "Features/Trash/TrashEntryList.h"
#include "Features/Trash/TrashLoad.h"
#include "Features/Trash/TrashPresentation.h"
#include "Features/Trash/TrashSource.h"
#include "FileSystemPrimitives/Uuid.h"

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <unordered_set>
#include <vector>

namespace kelvarin {

class HistoryProvider;
struct DiskChange;

// The Trash page's model: every Trash folder of the user read into one snapshot, matched to the
// history; the entries we moved can be checked, put back and deleted for good, every other entry
// only shown. Reads and deletions are operations of the history queue, their work on a thread of
// its own; the main thread only swaps the results in. Main thread only.
class TrashModel final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the root view")
    Q_PROPERTY(QString state READ stateName NOTIFY stateChanged)
    Q_PROPERTY(QString failedMessage READ failedMessage NOTIFY stateChanged)
    Q_PROPERTY(QString display READ display NOTIFY displayChanged)
    Q_PROPERTY(QVariantList volumes READ volumes NOTIFY snapshotChanged)
    Q_PROPERTY(bool hasDeniedVolume READ hasDeniedVolume NOTIFY snapshotChanged)
    Q_PROPERTY(qint64 trashBytes READ trashBytes NOTIFY snapshotChanged)
    Q_PROPERTY(qint64 mineBytes READ mineBytes NOTIFY snapshotChanged)
    Q_PROPERTY(qint64 othersBytes READ othersBytes NOTIFY snapshotChanged)
    Q_PROPERTY(qint64 deletableHereBytes READ deletableHereBytes NOTIFY snapshotChanged)
    Q_PROPERTY(int otherCount READ otherCount NOTIFY snapshotChanged)
    Q_PROPERTY(int overflowCount READ overflowCount NOTIFY snapshotChanged)
    Q_PROPERTY(qint64 overflowBytes READ overflowBytes NOTIFY snapshotChanged)
    Q_PROPERTY(int waitingCount READ waitingCount NOTIFY snapshotChanged)
    // "N records could not be read" when the history left rows out of the load; empty otherwise.
    Q_PROPERTY(QString unreadableNote READ unreadableNote NOTIFY unreadableNoteChanged)
    Q_PROPERTY(qint64 waitingBytes READ waitingBytes NOTIFY snapshotChanged)
    Q_PROPERTY(QVariantList segments READ segments NOTIFY snapshotChanged)
    Q_PROPERTY(QVariantList legend READ legend NOTIFY snapshotChanged)
    Q_PROPERTY(QVariantList disks READ disks NOTIFY snapshotChanged)
    // Why a Trash folder was not read, when it was refused for something access cannot change;
    // empty otherwise.
    Q_PROPERTY(QString refusalText READ refusalText NOTIFY snapshotChanged)
    Q_PROPERTY(int recordedCount READ recordedCount NOTIFY snapshotChanged)
    Q_PROPERTY(qint64 recordedBytes READ recordedBytes NOTIFY snapshotChanged)
    Q_PROPERTY(QVariantList recordedSources READ recordedSources NOTIFY snapshotChanged)
    Q_PROPERTY(kelvarin::TrashEntryList* mine READ mineList CONSTANT)
    Q_PROPERTY(kelvarin::TrashEntryList* others READ othersList CONSTANT)
    Q_PROPERTY(kelvarin::TrashEntryList* deletable READ deletableList CONSTANT)
    Q_PROPERTY(int selectableCount READ selectableCount NOTIFY snapshotChanged)
    Q_PROPERTY(int deletableCount READ deletableCount NOTIFY checkedChanged)
    Q_PROPERTY(qint64 deletableBytes READ deletableBytes NOTIFY checkedChanged)
    // The confirmation's warning, its pronoun agreeing with how many are deleted.
    Q_PROPERTY(QString noWayBackText READ noWayBackText NOTIFY checkedChanged)
    Q_PROPERTY(bool isConfirming READ isConfirming WRITE setConfirming NOTIFY isConfirmingChanged)
    Q_PROPERTY(bool isDeleting READ isDeleting NOTIFY isDeletingChanged)
    Q_PROPERTY(bool hasOutcome READ hasOutcome NOTIFY outcomeChanged)
    Q_PROPERTY(QVariantMap outcome READ outcomeMap NOTIFY outcomeChanged)
    Q_PROPERTY(kelvarin::PutBacks* recovery READ recovery CONSTANT)

public:
    enum class State { loading, loaded, failed };
    using Reader = TrashReadFunction;
    // Deletes for good, on any thread: the ids in order, and the identity each listed entry had.
    using DeleteFunction = std::function<TrashDeletionReport(HistoryStore&, const std::vector<Uuid>&,
                                                             const std::map<std::string, FileIdentity>&)>;
    using Reveal = std::function<void(const std::string&)>;

    static constexpr const char* historyNotOpened = "The history could not be opened.";

    // Items go back through `recovery`, which shows what could not go back.
    TrashModel(std::shared_ptr<HistoryProvider> history, HistoryQueue& queue, PutBacks& recovery,
               QObject* parent = nullptr);
    ~TrashModel() override;

    // The default reader and deletion work on the user's own Trash folders; tests give their own.
    void setReader(Reader reader) { reader_ = std::move(reader); }
    void setDeleteFunction(DeleteFunction function) { deleteFunction_ = std::move(function); }
    void setReveal(Reveal reveal) { reveal_ = std::move(reveal); }
    // Told which folders a deletion changed; also when nothing was deleted.
    std::function<void(const DiskChange&)> onDiskChange;
    // Told after a deletion changed the history, so Recovery can read it again.
    std::function<void()> afterHistoryChange;

    using Done = std::function<void()>;
    std::shared_ptr<QueuedTask> load(Done done = {});
    std::shared_ptr<QueuedTask> deleteChecked(Done done = {});
    std::shared_ptr<QueuedTask> putBack(std::size_t mineRow, Done done = {});

    // Shows a snapshot as a finished read would, on this thread: fixtures and benches.
    void applySnapshot(TrashSnapshot snapshot);
    // What the main thread does with a finished read: the snapshot, its figures, and whether it
    // differs from `previous`, all worked out where it was read. Public for the benchmark.
    void applyRead(std::shared_ptr<const TrashSnapshot> snapshot, std::shared_ptr<const TrashFigures> figures,
                   std::shared_ptr<const TrashSnapshot> previous, bool changed);
    std::shared_ptr<const TrashSnapshot> sharedSnapshot() const { return snapshot_; }

    Q_INVOKABLE void reload() { load(); }
    Q_INVOKABLE void toggle(int mineRow);
    Q_INVOKABLE void toggleAll();
    Q_INVOKABLE void confirmDeletion() { deleteChecked(); }
    Q_INVOKABLE void putBackRow(int mineRow) {
        if (mineRow >= 0)
            putBack(std::size_t(mineRow));
    }
    Q_INVOKABLE void revealOther(int otherRow);
    Q_INVOKABLE void clearOutcome();
    // A counted text of the page ("%lld more"), in the application's translations.
    Q_INVOKABLE QString countedText(const QString& key, qint64 count) const;

    State state() const { return state_; }
    QString stateName() const;
    QString failedMessage() const { return failedMessage_; }
    // Which display the page shows: "failed", "loading", "gate", "page" or "empty".
    QString displayName() const;
    QString display() const { return display_; }
    const TrashSnapshot& snapshot() const { return *snapshot_; }
    const TrashFigures& figures() const { return *figures_; }
    const std::unordered_set<std::string>& checked() const { return checked_; }
    // The checked entries we may delete, largest first.
    TrashEntryRefs deletableEntries() const;
    const std::optional<TrashDeletionReport>& outcome() const { return outcome_; }

    QVariantList volumes() const;
    bool hasDeniedVolume() const;
    qint64 trashBytes() const { return figures_->trashBytes; }
    qint64 mineBytes() const { return figures_->mineBytes; }
    qint64 othersBytes() const { return figures_->othersBytes; }
    qint64 deletableHereBytes() const { return figures_->selectableBytes; }
    int otherCount() const { return int(figures_->others.size()); }
    int overflowCount() const { return int(overflow_.count); }
    qint64 overflowBytes() const { return overflow_.bytes; }
    int waitingCount() const { return int(snapshot_->waiting.size()); }
    QString unreadableNote() const { return unreadableNote_; }
    qint64 waitingBytes() const;
    QVariantList segments() const;
    QVariantList legend() const;
    QVariantList disks() const;
    QString refusalText() const;
    int recordedCount() const { return int(figures_->recorded.count); }
    qint64 recordedBytes() const { return figures_->recorded.bytes; }
    QVariantList recordedSources() const;
    TrashEntryList* mineList() const { return mine_; }
    TrashEntryList* othersList() const { return others_; }
    TrashEntryList* deletableList() const { return deletable_; }
    int selectableCount() const { return int(figures_->selectableCount); }
    int deletableCount() const { return deletableCount_; }
    qint64 deletableBytes() const { return deletableBytes_; }
    QString noWayBackText() const;
    bool isConfirming() const { return isConfirming_; }
    void setConfirming(bool confirming);
    bool isDeleting() const { return isDeleting_; }
    bool hasOutcome() const { return outcome_.has_value(); }
    QVariantMap outcomeMap() const;
    PutBacks* recovery() const { return &recovery_; }

signals:
    void unreadableNoteChanged();
    void stateChanged();
    void displayChanged();
    void snapshotChanged();
    void checkedChanged();
    void isConfirmingChanged();
    void isDeletingChanged();
    void outcomeChanged();

private:
    using Loaded = TrashLoaded;
    using LoadResult = std::expected<Loaded, std::string>;

    void runLoad(HistoryQueue::Finished finished, Done done);
    void apply(LoadResult result);
    void applyDeletion(TrashDeletionReport report);
    void setChecked(std::unordered_set<std::string> checked);
    void setState(State state, QString message);
    void refreshChecked();

    std::shared_ptr<HistoryProvider> history_;
    HistoryQueue& queue_;
    PutBacks& recovery_;
    Reader reader_;
    DeleteFunction deleteFunction_;
    Reveal reveal_;
    MainThreadTasks tasks_{*this};
    // Whether this model is still there when a queued operation comes to run.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    // Operations whose work is out, each ended by calling its `finished`.
    std::map<std::uint64_t, HistoryQueue::Finished> running_;
    std::uint64_t nextOperation_ = 0;
    std::uint64_t begin(HistoryQueue::Finished finished);
    void end(std::uint64_t operation);

    State state_ = State::loading;
    QString failedMessage_;
    QString unreadableNote_;
    QString display_ = QStringLiteral("loading");
    std::shared_ptr<const TrashSnapshot> snapshot_;
    std::shared_ptr<const TrashFigures> figures_;
    TrashPresentation::Overflow overflow_;
    std::unordered_set<std::string> checked_;
    int deletableCount_ = 0;
    qint64 deletableBytes_ = 0;
    bool isConfirming_ = false;
    bool isDeleting_ = false;
    std::optional<TrashDeletionReport> outcome_;
    TrashEntryList* mine_;
    TrashEntryList* others_;
    TrashEntryList* deletable_;
};

} // namespace kelvarin
