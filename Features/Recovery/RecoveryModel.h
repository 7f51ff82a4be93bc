#pragma once

#include "Cleanup/RestoreRunner.h"
#include "Cleanup/TrashLocator.h"
#include "Features/Recovery/RecoveryPresentation.h"
#include "Features/Review/HistoryProvider.h"
#include "Features/Review/HistoryQueue.h"
#include "Features/Review/PutBacks.h"
#include "Features/ScanSessions/DiskChange.h"
#include "Features/Settings/StoredValues.h"
#include "FileSystemPrimitives/ThreadStart.h"
#include "FileSystemPrimitives/Uuid.h"

#include <QObject>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kelvarin {

// The cleanup history as Recovery shows it: sessions newest first, the selected one, the items
// that could not go back where they were and the last put-back failure. Every load and put back is
// one operation on the history queue; its disk and database work runs on the model's own thread
// and its result is applied here, on the main thread.
class RecoveryModel : public kelvarin::PutBacks {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Built by the root view")
    Q_PROPERTY(QString state READ stateName NOTIFY stateChanged)
    Q_PROPERTY(QString failedMessage READ failedMessage NOTIFY stateChanged)
    Q_PROPERTY(kelvarin::RowListModel* entries READ entryList CONSTANT)
    Q_PROPERTY(kelvarin::RowListModel* rows READ rowList CONSTANT)
    Q_PROPERTY(QString selection READ selectionText WRITE setSelectionText NOTIFY selectionChanged)
    Q_PROPERTY(QString selectedID READ selectedID NOTIFY selectedEntryChanged)
    Q_PROPERTY(QString selectedTitle READ selectedTitle NOTIFY selectedEntryChanged)
    Q_PROPERTY(QStringList selectedRestorableIDs READ selectedRestorableIDs NOTIFY selectedEntryChanged)
    // Why the selected session has nothing to put back, when its tools deleted it all; "" else.
    Q_PROPERTY(QString selectedPutBackNote READ selectedPutBackNote NOTIFY selectedEntryChanged)
    Q_PROPERTY(qint64 restorableBytes READ restorableBytes NOTIFY entriesChanged)
    // "N records could not be read" when the history left rows out of the load; empty otherwise.
    Q_PROPERTY(QString unreadableNote READ unreadableNote NOTIFY unreadableNoteChanged)

public:
    enum class State { loading, loaded, failed };

    struct Conflict {
        Uuid itemID;
        std::string name;         // empty when the item could not be read
        std::string originalPath; // empty: the item can only be skipped
        RestoreConflict reason;
        bool parentExists = false; // the folder choice starts there
        friend bool operator==(const Conflict&, const Conflict&) = default;
    };

    struct Request {
        Uuid itemID;
        std::optional<std::string> destination; // none: where it was
    };

    // Puts a whole selection back as one run, so its history changes share grouped commits; the
    // results in request order. Called on the model's thread; the locator answers mounts from one
    // reading per batch.
    using RestoreFunction = std::function<std::vector<RestoreResult>(
        HistoryStore&, std::span<const RestoreRequest>, const TrashLocator&)>;
    RecoveryModel(std::shared_ptr<HistoryProvider> history, HistoryQueue& queue, QObject* parent = nullptr);
    ~RecoveryModel() override;

    // Replaceable parts; tests give fakes. `now` gives seconds since 2001 from any thread.
    RestoreFunction restoreFunction;
    TrashLocator locator;
    std::function<HistoryRetention()> retention;
    std::function<double()> now;
    std::optional<std::string> timeZone; // none: the system's
    std::string locale;                  // ICU name; empty: the current QLocale's
    std::string home;
    std::function<void(const DiskChange&)> onDiskChange;

    std::shared_ptr<QueuedTask> load(Done done = {});
    std::shared_ptr<QueuedTask> putBack(const std::vector<Uuid>& ids, Done done = {});
    std::shared_ptr<QueuedTask> putBack(std::vector<Request> requests, Done done = {});
    // Drops the conflict, then puts the item into `folder` under its original last name. None
    // when the conflict has no usable name to put back under.
    std::shared_ptr<QueuedTask> putBackInto(const Conflict& conflict, const std::string& folder,
                                            Done done = {});
    void dismissConflict(const Uuid& itemID);
    std::shared_ptr<QueuedTask> putBackItem(const Uuid& itemID, Done done) override {
        return putBack(std::vector<Request>{{itemID, std::nullopt}}, std::move(done));
    }

    Q_INVOKABLE void reload() { load(); }
    Q_INVOKABLE void putBackItems(const QStringList& ids);
    void putBackConflictInto(const QString& itemID, const QUrl& folder) override;
    void dismissConflict(const QString& itemID) override;

    State state() const { return state_; }
    QString stateName() const;
    QString failedMessage() const { return failedMessage_; }
    QString unreadableNote() const { return unreadableNote_; }
    const std::vector<RecoveryEntryView>& entries() const { return entries_; }
    RowListModel* entryList() const { return entryList_; }
    RowListModel* rowList() const { return rowList_; }
    std::optional<Uuid> selection() const { return selection_; }
    void setSelection(std::optional<Uuid> selection);
    QString selectionText() const {
        return selection_ ? QString::fromStdString(selection_->text()) : QString();
    }
    void setSelectionText(const QString& text);
    // Selects the session with this id, and reads the history again when it is not listed yet (a
    // clean that just made it while Recovery showed).
    void showSession(const QString& id);
    const RecoveryEntryView* selectedEntry() const;
    QString selectedID() const;
    QString selectedTitle() const;
    QStringList selectedRestorableIDs() const;
    QString selectedPutBackNote() const;
    qint64 restorableBytes() const;
    const std::vector<Conflict>& conflicts() const { return conflicts_; }
    int conflictCount() const override { return static_cast<int>(conflicts_.size()); }
    QVariantMap firstConflict() const override;
    std::optional<std::string> failure() const { return failure_; }
    void setFailure(std::optional<std::string> failure);
    QString failureText() const override { return failure_ ? QString::fromStdString(*failure_) : QString(); }
    void setFailureText(const QString& text) override;
    bool isWorking() const override { return putBacksInFlight_ > 0; }
    QString noticeText() const override;
    void clearNotice() override;

    static std::optional<int> keptDays(HistoryRetention retention);
    // What a load does on the main thread with its body's result; public for the benchmark.
    void applyLoad(std::expected<std::vector<RecoveryEntryView>, std::string> result);
    void setUnreadableNote(const QString& note);

signals:
    void stateChanged();
    void entriesChanged();
    void unreadableNoteChanged();
    void selectionChanged();
    void selectedEntryChanged();

private:
    using Apply = std::function<void(RecoveryModel&)>;
    struct Answer {
        Uuid itemID;
        RestoreResult result;
        std::optional<std::string> trashPath;
        std::optional<Conflict> conflict;
        std::string name; // an item found put back already
    };
    // An item another program had put back already: what the notice names.
    struct AlreadyBack {
        std::string name; // empty when the item could not be read
        std::string place;
    };

    // One operation on the history queue whose work runs on the model's thread; a model gone by
    // its turn lets the queue go on at once.
    std::shared_ptr<QueuedTask> enqueueOperation(const char* name, std::function<Apply()> work, Done done);
    void runOperation(const char* name, std::function<Apply()> work, HistoryQueue::Finished finished,
                      Done done);
    void applyPutBack(const std::vector<Answer>& answers);
    void showSelectedEntry();
    RecoveryTextContext textContext() const;

    std::shared_ptr<HistoryProvider> history_;
    HistoryQueue& queue_;
    State state_ = State::loading;
    QString failedMessage_;
    QString unreadableNote_;
    std::vector<RecoveryEntryView> entries_;
    RowListModel* entryList_;
    RowListModel* rowList_;
    // The rows the panel shows: the same list again changes nothing.
    std::shared_ptr<const std::vector<RowListModel::Row>> shownRows_;
    std::optional<Uuid> selection_;
    QString shownID_;
    std::vector<Conflict> conflicts_;
    std::optional<std::string> failure_;
    // Gathered until the notice is answered, so two put backs in a row are told together.
    std::vector<AlreadyBack> alreadyBack_;
    int putBacksInFlight_ = 0;
    LeavableThread worker_;
};

} // namespace kelvarin
