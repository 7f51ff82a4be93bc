#pragma once

#include "Cleanup/CleanupResult.h"
#include "Cleanup/Revalidation.h"
#include "Cleanup/ReviewItem.h"
#include "Cleanup/ReviewItemBuilder.h"
#include "Cleanup/ReviewList.h"
#include "Cleanup/ToolCommand.h"
#include "Cleanup/ToolInventory.h"
#include "Features/Resources/RowListModel.h"
#include "Features/Review/HistoryQueue.h"
#include "Features/Review/ItemLabel.h"
#include "Features/Review/ReviewRefusal.h"
#include "Features/Review/ReviewSaver.h"
#include "FileSystemPrimitives/FolderMoveProbe.h"
#include "FileSystemPrimitives/OpenFileSnapshot.h"
#include "FileSystemPrimitives/TrashEnvironment.h"
#include "Persistence/HistoryItem.h"
#include "Rules/CleanupRule.h"
#include "Rules/IgnoredFolders.h"
#include "Rules/InactivityPolicy.h"
#include "Rules/RuleMatch.h"
#include "StorageEngine/ScanTree.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

class QJSEngine;
class QQmlEngine;

namespace kelvarin {

struct DiskChange;
struct ResultRow;
struct RestoredReview;
struct ReviewGroup;
class SharedGroups;
struct ReviewMeterModel;
class HistoryProvider;

// The deletion an outside tool is doing right now during a clean run.
struct Freeing {
    Uuid itemID;
    std::string groupID;
    std::int64_t bytes = 0;
    std::int64_t total = 0;
    std::optional<std::string> tool;
    friend bool operator==(const Freeing&, const Freeing&) = default;
};

// Where the clean run stands; the tray draws itself from it.
struct ReviewPhase {
    struct Editing {
        friend bool operator==(const Editing&, const Editing&) = default;
    };
    struct Checking {
        friend bool operator==(const Checking&, const Checking&) = default;
    };
    struct Running {
        std::int64_t completed = 0;
        std::int64_t total = 0;
        friend bool operator==(const Running&, const Running&) = default;
    };
    struct Changed {
        std::vector<ItemCheck> checks;
        friend bool operator==(const Changed&, const Changed&) = default;
    };
    struct Finished {
        CleanupReport report;
        friend bool operator==(const Finished&, const Finished&) = default;
    };
    struct Failed {
        std::string message;
        friend bool operator==(const Failed&, const Failed&) = default;
    };
    std::variant<Editing, Checking, Running, Changed, Finished, Failed> value;

    template <class Case> const Case* as() const { return std::get_if<Case>(&value); }
    bool isBusy() const { return as<Checking>() || as<Running>(); }
    // "editing", "checking", "running", "changed", "finished", "failed".
    std::string name() const;
    friend bool operator==(const ReviewPhase&, const ReviewPhase&) = default;
};

// The roles of the tray's entry rows: what the entry maps hold, `entryId` for their id.
enum class TrayEntryRole {
    kind,
    entryId,
    ownerName,
    ownerPath,
    bytes,
    selectedBytes,
    groupCount,
    safety,
    safetyTitle,
    safetyDetail,
    isInsideApp,
    group
};

template <>
inline constexpr auto enumNames<TrayEntryRole> = nameTable<TrayEntryRole>({
    {TrayEntryRole::kind, "kind"},
    {TrayEntryRole::entryId, "entryId"},
    {TrayEntryRole::ownerName, "ownerName"},
    {TrayEntryRole::ownerPath, "ownerPath"},
    {TrayEntryRole::bytes, "bytes"},
    {TrayEntryRole::selectedBytes, "selectedBytes"},
    {TrayEntryRole::groupCount, "groupCount"},
    {TrayEntryRole::safety, "safety"},
    {TrayEntryRole::safetyTitle, "safetyTitle"},
    {TrayEntryRole::safetyDetail, "safetyDetail"},
    {TrayEntryRole::isInsideApp, "isInsideApp"},
    {TrayEntryRole::group, "group"},
});

// The one Review model of the window. Every section proposes its items here; the tray, the detail
// sheet and the section screens read it; the clean run is started from it and writes its progress
// and results back. Main thread only; setters notify only on a change.
//
// QML reads presentation values (groups, tray entries, meter, result rows) as lists of maps that are
// rebuilt once per change of the list or of the phase, and the tray's entries as rows of a list
// model changed row by row. Its sources: ReviewStore.cpp (made, shared, the tray's states),
// ReviewStoreList.cpp, ReviewStoreSavedList.cpp, ReviewStoreChecks.cpp, ReviewStoreRun.cpp (the
// clean run) and ReviewStoreReads.cpp (what the views read).
class ReviewStore : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    // The list and its totals.
    Q_PROPERTY(int itemCount READ itemCount NOTIFY listChanged)
    Q_PROPERTY(int groupCount READ groupCount NOTIFY listChanged)
    Q_PROPERTY(int selectedCount READ selectedCount NOTIFY listChanged)
    Q_PROPERTY(double selectedBytes READ selectedBytes NOTIFY listChanged)
    Q_PROPERTY(double totalBytes READ totalBytes NOTIFY listChanged)
    Q_PROPERTY(double estimatedReclaim READ estimatedReclaim NOTIFY listChanged)
    Q_PROPERTY(bool mayFreeLess READ mayFreeLess NOTIFY listChanged)
    // Selected items removed by their tool's own command (the hold-to-clean count).
    Q_PROPERTY(int oneWaySelectedCount READ oneWaySelectedCount NOTIFY listChanged)
    // What the footer tells of the selection (ReviewSelectionFacts::of).
    Q_PROPERTY(QVariantMap selectionFacts READ selectionFacts NOTIFY listChanged)
    // One map per item: id, path, title, bytes, isSelected, canBeSelected, safety, groupID (its
    // group's key, as the group maps' id), action.
    Q_PROPERTY(QVariantList items READ items NOTIFY listChanged)
    // One map per group: id (the key of the group's id, FileTexts' pathKey: how every call below
    // names a group, since an id holding a path that is not UTF-8 would not survive as text), title,
    // ecosystem, symbol, category, ownerName, ownerPath, itemIDs, itemCount, bytes, selectedCount,
    // selectedBytes, safety ("safe"/"oneWay"/"checkFirst"), safetyTitle, safetyDetail,
    // requiresNotRunning, note ("" / "close" / "changed" / "cannotMove"), noteText, canReviewAgain, help (the
    // row's tooltip: the note whole, then the safety detail).
    Q_PROPERTY(QVariantList groups READ groups NOTIFY presentationChanged)
    // One map per tray entry: kind ("owner"/"safety"/"row"), id (a key, as a group's); owner:
    // ownerName, ownerPath, bytes, selectedBytes, groupCount; safety: safety, safetyTitle,
    // isInsideApp; row: group (a group map).
    Q_PROPERTY(QVariantList entries READ entries NOTIFY presentationChanged)
    // Goes up with every change of the presentation: what a view reading one group by a call (the
    // detail sheet) binds to, instead of reading every group.
    Q_PROPERTY(int revision READ revision NOTIFY presentationChanged)
    // The same entries as rows of a list model whose roles are `TrayEntryRole`, changed row by row
    // once per turn of the event loop after a change.
    Q_PROPERTY(kelvarin::RowListModel* entryRows READ entryRows CONSTANT)

    // The clean run.
    Q_PROPERTY(QString phase READ phaseName NOTIFY phaseChanged)
    Q_PROPERTY(bool isBusy READ isBusy NOTIFY phaseChanged)
    Q_PROPERTY(int completed READ completedCount NOTIFY phaseChanged)
    Q_PROPERTY(int total READ totalCount NOTIFY phaseChanged)
    Q_PROPERTY(QString failureText READ failureText NOTIFY phaseChanged)
    // After a press whose history could not be opened, the line that says nothing was moved; empty
    // otherwise.
    Q_PROPERTY(QString failedLine READ failedLine NOTIFY phaseChanged)
    // After a finished run: one map per result row: id, title, ecosystem, symbol, category, ownerName,
    // ownerPath, engine, outcome, bytes, reviewItemIDs, reason (code name or ""), reasonTitle.
    Q_PROPERTY(QVariantList resultRows READ resultRows NOTIFY presentationChanged)
    // Counts of a finished run: moved, freed, failed, skipped, changed, unknown; freedBytes;
    // historyError; tools (the names of the tools that did its one-way work, each once).
    Q_PROPERTY(QVariantMap runSummary READ runSummary NOTIFY phaseChanged)
    // After a press that moved nothing because items need a look: line (how many and why, one
    // sentence) and entryRow (the first such group's row in `entryRows`); empty otherwise.
    Q_PROPERTY(QVariantMap stayed READ stayed NOTIFY presentationChanged)
    // The tool deletion under way: itemID, groupID (a key), bytes, total, fraction, tool; empty when
    // none.
    Q_PROPERTY(QVariantMap freeing READ freeingMap NOTIFY freeingChanged)
    Q_PROPERTY(bool isFreeing READ isFreeing NOTIFY freeingChanged)

    // The tray.
    Q_PROPERTY(bool isTrayOpen READ isTrayOpen WRITE setTrayOpen NOTIFY trayOpenChanged)
    Q_PROPERTY(
        QString detailGroupID READ detailGroupIDText WRITE setDetailGroupIDText NOTIFY detailGroupIDChanged)
    Q_PROPERTY(QString policyNote READ policyNoteText NOTIFY policyNoteChanged)
    Q_PROPERTY(QString launchNote READ launchNoteText NOTIFY launchNoteChanged)
    Q_PROPERTY(QDateTime keptSince READ keptSinceTime NOTIFY keptSinceChanged)
    // "Kept from " and the date: weekday, day and short month in the user's locale; "" when unset.
    Q_PROPERTY(QString keptSinceText READ keptSinceText NOTIFY keptSinceChanged)
    Q_PROPERTY(bool isNotSaved READ isNotSaved NOTIFY isNotSavedChanged)
    // Why the saved list could not be read at launch (a damaged history names its file); "" else.
    Q_PROPERTY(QString historyProblem READ historyProblem NOTIFY isNotSavedChanged)
    Q_PROPERTY(bool isAdding READ isAdding NOTIFY addingChanged)

public:
    using Clock = std::function<double()>; // seconds since 2001-01-01 UTC; callable from any thread
    using ProgressCallback = std::function<void(const CleanupProgress&)>;
    using FreeingCallback = std::function<void(const Uuid&, std::int64_t)>;
    using RunningApps = std::function<std::vector<RunningApplication>()>;
    // Performs one clean run; called on a worker thread. The callbacks may be called from any thread.
    using CleanupFunction =
        std::function<CleanupRunResult(const std::vector<ReviewItem>&, const RunningApps&,
                                       const ProgressCallback&, const FreeingCallback&, std::stop_token)>;
    // Measures items anew for review again; called on a worker thread.
    using Measure = std::function<std::optional<ReviewItem>(const ReviewItem&)>;

    struct Collaborators {
        std::shared_ptr<HistoryProvider> history;
        HistoryQueue* queue = nullptr;
        std::optional<ReviewKeeper> keeper;                         // absent: nothing is saved
        CleanupFunction cleanup;                                    // absent: built over the history provider
        RunningApps runningApps;                                    // absent: runningApplications()
        Measure measure;                                            // absent: FileIdentityReader
        Clock now;                                                  // absent: the system clock
        std::function<std::set<std::string>()> mountedVolumes;      // absent: the mounted volumes
        std::function<std::optional<OpenFileSnapshot>()> openFiles; // absent: the processes' open files
        // Whether an application that must be absent is there; any thread. Absent:
        // applicationIsInstalled. Used only when `cleanup` is absent.
        std::function<bool(const AbsentApp&)> isInstalled;
        std::string home; // empty: $HOME
        // Whether a path is a folder, for the look of a hand-picked item; asked off the main thread
        // only. Absent: the file system.
        std::function<bool(const std::string& path)> isDirectory;
        // Starts the readiness check of a tool item's line; absent: none. The shared store asks
        // ToolChecks::shared(), which runs the tools off the main thread.
        std::function<void(const ReviewItem&)> checkTool;
        // Lists a tool's objects again when an object its tool holds is reviewed again; absent: the
        // standard tool bridge, made when first needed.
        std::shared_ptr<ToolInventorying> tools;
        // Of the paths of items that go to the Trash, those of folders that cannot move there on
        // their disk without the risk of replacing another; asked off the main thread only, once per
        // path. Absent: none is asked. The shared store asks each disk once per batch (FolderMoveProbe).
        std::function<std::set<std::string>(const std::vector<std::string>& paths)> foldersThatCannotMove;
    };

    explicit ReviewStore(Collaborators collaborators, QObject* parent = nullptr);

    // The clean run over the cleanup runner: the history from the provider, the Trash of `trash`,
    // the tools through `tools` (none: tool items cannot be cleaned), the open-files table read at
    // most every 2 s. What the store runs by default, with the user's own Trash.
    static CleanupFunction runnerCleanup(std::shared_ptr<HistoryProvider> history,
                                         std::shared_ptr<ToolCommandPerforming> tools, Clock now,
                                         TrashEnvironment trash,
                                         std::function<bool(const AbsentApp&)> isInstalled);
    // Whether an application that must be absent is there: any candidate installed, any doubt yes.
    static bool applicationIsInstalled(const AbsentApp& app);
    // Of `paths`, those `verdict` answers its disk cannot move to the Trash; the shared store's
    // `foldersThatCannotMove` over FolderMoveProbe. A path on a disk of a kind whose folders always
    // move is never asked, so its Trash is never touched for it.
    using FolderVerdict = std::function<FolderMoveVerdict(const std::string& path)>;
    static std::set<std::string> foldersThatCannotMove(const std::vector<std::string>& paths,
                                                       const FolderVerdict& verdict);
    // The check of applications that must be absent and the reader of running applications the
    // runs use from now on; given once at start-up, before the first run. Main thread.
    void setAppChecks(std::function<bool(const AbsentApp&)> isInstalled, RunningApps runningApps);
    ~ReviewStore() override;

    // The one store of the process, made on first use over HistoryProvider::shared() and
    // HistoryQueue::shared().
    static ReviewStore& shared();
    static ReviewStore* create(QQmlEngine*, QJSEngine*);
    // The saved list read from and written to the history the provider opens.
    static ReviewKeeper keeperOver(const std::shared_ptr<HistoryProvider>& history);

    // ---- Operations for the sections (C++) ----
    ReviewList::AddResult add(const std::vector<ReviewItem>& items, const std::vector<CleanupRule>& rules);
    // Builds Review items from a scan's rule matches off the main thread and adds them; `adding`
    // holds the matches' rule ids meanwhile. A built item whose path `toolObjects` names takes that
    // object when it fits. `done` gets, on the main thread, the builder's result (items as built,
    // and the rejected matches with their reasons) and what the list took of it, whose refusal is
    // the text a section shows when nothing went in.
    void addMatches(std::vector<RuleMatch> matches, ScanTree tree, double scannedAt, ModuleID source,
                    std::map<std::string, ToolObject> toolObjects,
                    std::function<void(const ReviewAddOutcome&)> done = {});
    void remove(const std::vector<Uuid>& ids);
    void setSelected(bool selected, const std::vector<Uuid>& ids);
    bool contains(const std::string& path) const;
    bool containsToolObject(const ToolObject& object, const std::string& ruleID) const;
    // Whether the item is a folder that its disk was found unable to move without the risk of
    // replacing another: it stays listed, but cannot be selected, and its row says why.
    bool cannotMove(const ReviewItem& item) const;
    void forgetMovedPaths(const std::set<std::string>& paths);
    void setIgnoredFolders(IgnoredFolders folders);
    void setRunning(std::vector<RunningApplication> running);
    void setMovedPaths(std::set<std::string> paths);
    void setOnDiskChange(std::function<void(const DiskChange&)> handler);
    void setPolicyNote(std::optional<std::string> note);
    // Takes out of Review the project items the policy no longer counts as left alone as of `asOf`
    // (ignored, kept active or used since the cutoff), gives the rest the policy's days and notes
    // what left. While a run or its check is under way nothing changes: the last such pass runs once
    // the run is over. Gives back the items that left.
    std::vector<ReviewItem> applyProjectPolicy(const InactivityPolicy& policy,
                                               std::chrono::system_clock::time_point asOf);
    void setLaunchNote(std::optional<std::string> note);
    void setKeptSince(std::optional<double> date);
    void setDetailGroupID(std::optional<std::string> id);
    void setPhase(ReviewPhase phase);
    void setAdding(std::set<std::string> ruleIDs);
    void setFreeing(std::optional<Freeing> freeing);

    // Starts a run of the selected items; the run's task, or none when refused.
    std::shared_ptr<QueuedTask> startClean();
    void noteProgress(const CleanupProgress& progress);
    void noteFreeing(const Uuid& itemID, std::int64_t bytes);
    void applyRunResult(const CleanupRunResult& result);
    // Measures the items off the main thread and puts them back; `done` runs on the main thread after.
    void reviewAgain(const std::vector<Uuid>& ids, std::function<void()> done = {});

    // ---- QML operations ----
    Q_INVOKABLE void remove(const QStringList& ids);
    Q_INVOKABLE void removeGroup(const QString& groupID);
    Q_INVOKABLE void setSelected(bool selected, const QStringList& ids);
    Q_INVOKABLE void selectGroup(const QString& groupID, bool selected);
    Q_INVOKABLE bool isSelected(const QString& itemID) const;
    // Whether the list holds the path a key (FileTexts' pathKey) names.
    Q_INVOKABLE bool contains(const QString& key) const;
    // Starts the clean run; false when refused (nothing selected or a run under way).
    Q_INVOKABLE bool clean();
    // The tray's stop action: cancels the run's task while checking or running.
    Q_INVOKABLE void cancel();
    Q_INVOKABLE void reviewAgain(const QStringList& ids);
    Q_INVOKABLE void reviewAgainGroup(const QString& groupID);
    // The result panel's "Done": back to editing; closes the tray when the list is empty.
    Q_INVOKABLE void done();
    // The result panel's "Recovery": asks for the session of the shown result, by its id.
    Q_INVOKABLE void showResultInRecovery();
    // The history's items of the shown result's session, as read again after a change: a result
    // whose moved items are no longer all in the Trash (put back or deleted since) is not shown
    // again. A tray that shows it now keeps it until it closes.
    void noteResultItems(const std::vector<HistoryItem>& items);
    Q_INVOKABLE void toggleTray() { setTrayOpen(!isTrayOpen_); }
    Q_INVOKABLE void openDetail(const QString& groupID) { setDetailGroupIDText(groupID); }
    Q_INVOKABLE void closeDetail() { setDetailGroupID(std::nullopt); }
    // The item maps (as in `items`) of one group, in list order; empty when no such group.
    Q_INVOKABLE QVariantList groupItems(const QString& groupID) const;
    // The shown group's items in the list's order; none when there is no such group.
    std::vector<const ReviewItem*> itemsOfGroup(const QString& groupID) const;
    // The group map of one group; empty when none.
    Q_INVOKABLE QVariantMap group(const QString& groupID) const;
    Q_INVOKABLE bool hasGroup(const QString& groupID) const { return shownGroup(groupID) != nullptr; }
    // What the detail sheet tells of a group (ReviewDetailInfo): safety, command, impact, evidence,
    // comesBack (absent when no rule is known), source, sourceName, confidenceText, isPicked, and
    // the tool line of its first item (toolLine: command, ruleID, folder as a key, object) when it has one.
    Q_INVOKABLE QVariantMap detailInfo(const QString& groupID) const;
    // "%lld items" for a count, inflected ("1 item").
    Q_INVOKABLE static QString itemsText(int count);
    // Reads the running applications again off the main thread (the tray asks while it shows).
    Q_INVOKABLE void refreshRunning();
    Q_INVOKABLE QString reasonTitle(const QString& code) const;

    // Loads the saved list once per launch and merges it in; `done` runs on the main thread after.
    Q_INVOKABLE void restore();
    void restore(std::function<void()> done);
    // Writes the pending list now and waits for the saver; for quitting.
    Q_INVOKABLE void flush();
    // For quitting, before `flush`: asks a clean under way to stop after the item in hand, waits
    // for it at most `bound` and takes its result, so the rest is recorded as cancelled, the
    // history's session is finished and the moved items leave the list. False when the run was
    // still going at the bound.
    bool stopRun(std::chrono::milliseconds bound);

    // ---- Reads ----
    const ReviewList& list() const { return list_; }
    const ReviewPhase& phaseValue() const { return phase_; }
    const RulesByID& rules() const { return rules_; }
    const std::vector<ReviewItem>& lastRun() const { return lastRun_; }
    const std::set<std::string>& movedPaths() const { return movedPaths_; }
    const std::optional<Freeing>& freeingValue() const { return freeing_; }
    const std::vector<RunningApplication>& running() const;
    const std::optional<std::string>& policyNote() const { return policyNote_; }
    const std::optional<std::string>& launchNote() const { return launchNote_; }
    const std::optional<double>& keptSince() const { return keptSince_; }
    const std::optional<std::string>& detailGroupID() const { return detailGroupID_; }
    const IgnoredFolders& ignoredFolders() const { return ignoredFolders_; }
    const std::map<Uuid, double>& addedAt() const { return addedAt_; }
    const std::set<std::string>& adding() const { return adding_; }
    bool isRestored() const { return isRestored_; }
    const std::shared_ptr<QueuedTask>& task() const { return task_; }
    // The presentation values the QML lists are made of, up to date.
    const SharedGroups& groupValues() const;
    const std::vector<ResultRow>& resultRowValues() const;
    const ReviewMeterModel& meter() const;

    int itemCount() const { return static_cast<int>(list_.items.size()); }
    int groupCount() const;
    int selectedCount() const;
    double selectedBytes() const;
    double totalBytes() const;
    double estimatedReclaim() const;
    bool mayFreeLess() const;
    int oneWaySelectedCount() const;
    QVariantMap selectionFacts() const;
    QVariantList items() const;
    QVariantList groups() const;
    QVariantList entries() const;
    RowListModel* entryRows() const;
    int revision() const { return revision_; }
    QString phaseName() const;
    bool isBusy() const { return phase_.isBusy(); }
    int completedCount() const;
    int totalCount() const;
    QString failureText() const;
    QString failedLine() const;
    QVariantList resultRows() const;
    QVariantMap runSummary() const;
    QVariantMap stayed() const;
    QVariantMap freeingMap() const;
    bool isFreeing() const { return freeing_.has_value(); }
    bool isTrayOpen() const { return isTrayOpen_; }
    void setTrayOpen(bool open);
    QString detailGroupIDText() const;
    void setDetailGroupIDText(const QString& id);
    QString policyNoteText() const;
    QString launchNoteText() const;
    QDateTime keptSinceTime() const;
    QString keptSinceText() const;
    bool isNotSaved() const { return isNotSaved_; }
    void setNotSaved(bool notSaved);
    QString historyProblem() const { return historyProblem_; }
    bool isAdding() const { return !adding_.empty(); }

signals:
    void listChanged();
    void presentationChanged();
    void phaseChanged();
    void freeingChanged();
    void trayOpenChanged();
    void detailGroupIDChanged();
    void policyNoteChanged();
    void launchNoteChanged();
    void keptSinceChanged();
    void isNotSavedChanged();
    void addingChanged();
    void rulesChanged();
    void lastRunChanged();
    void movedPathsChanged();
    void runningChanged();
    void ignoredFoldersChanged();
    // A restore finished (also when it failed).
    void restored();
    // A run touched tool objects: the Developer section lists them again.
    void toolObjectsCleaned();
    // Review again found tool objects changed or gone in their tool's own answer: the Developer
    // section's listing of them is as stale, and lists them again.
    void toolObjectsListedAgain();
    // Recovery is to show the session with this id: the one the shown result belongs to.
    void recoveryAsked(const QString& sessionID);

private:
    // Drops the press's checks that found an app running which no longer runs.
    void forgetQuitApps();
    struct Private;
    struct Sums;
    // The list's sums the tray and the island read, made once per change of the list however
    // many views read them.
    const Sums& sums() const;
    // `touched`: the items changed, added or removed, when that is all that changed; none: any
    // change of the list. `inPlace`: they only changed values where they lie (a tick).
    void listDidChange(const std::vector<Uuid>* touched = nullptr, bool inPlace = false);
    bool dropFromList(const std::vector<Uuid>& ids);
    // Takes the rules the items are judged by, each as shared.
    void keepRules(const std::vector<SharedRule>& rules);
    // The facts the looks of hand-picked items are read with, off the main thread.
    LabelFacts diskFacts() const;
    // Reads the looks of the hand-picked items not yet known, on a helper; the presentation
    // follows when they come.
    void readLooks(const std::vector<ReviewItem>& items);
    // Whether any look was new or changed.
    bool takeLooks(const PickedLooks& looks);
    // Asks, on a helper, whether the folders among the items not asked about yet can move; the
    // selection and the presentation follow when the answers come.
    void askFolderMoves(const std::vector<ReviewItem>& items);
    // Takes the answers for `asked`: `stuck` those that cannot move. Their items are cleared.
    void takeFolderMoves(const std::vector<std::string>& asked, const std::set<std::string>& stuck);
    void checkDetailGroup();
    void dropIgnored();
    std::vector<ReviewItem> itemsOutsideIgnored(const std::vector<ReviewItem>& items) const;
    void dropChecks(const std::vector<Uuid>& ids);
    void checkTools(const std::vector<ReviewItem>& items) const;
    void presentationDidChange();
    void refreshPresentation() const;
    // The shown group with the id, up to date; none when there is no such group.
    const ReviewGroup* shownGroup(const QString& groupID) const;
    QVariantMap itemMap(const ReviewItem& item) const;
    void runOperation(const std::vector<ReviewItem>& items, const std::shared_ptr<QueuedTask>& task,
                      std::function<void()> finished);
    void putBackMeasured(const std::vector<std::pair<ReviewItem, std::optional<ReviewItem>>>& pairs,
                         const std::vector<Uuid>& ids);
    void mergeRestored(const std::expected<RestoredReview, std::string>& loaded, const PickedLooks& looks);
    std::optional<std::string> toolName(const std::string& ruleID) const;

    std::unique_ptr<Private> d_;
    ReviewList list_;
    ReviewPhase phase_;
    bool isTrayOpen_ = false;
    bool resultChanged_ = false;
    std::set<std::string> adding_;
    RulesByID rules_;
    std::vector<ReviewItem> lastRun_;
    std::set<std::string> movedPaths_;
    std::function<void(const DiskChange&)> onDiskChange_;
    std::optional<Freeing> freeing_;
    std::optional<std::string> policyNote_;
    std::optional<std::string> detailGroupID_;
    std::optional<std::string> launchNote_;
    std::optional<double> keptSince_;
    bool isNotSaved_ = false;
    QString historyProblem_;
    IgnoredFolders ignoredFolders_;
    std::map<Uuid, double> addedAt_;
    bool isRestored_ = false;
    bool restoreStarted_ = false;
    std::shared_ptr<QueuedTask> task_;
    int revision_ = 0;
    // The policy pass a run kept from the list, with its reference date.
    std::optional<std::pair<InactivityPolicy, std::chrono::system_clock::time_point>> refusedPolicyPass_;
};

} // namespace kelvarin
