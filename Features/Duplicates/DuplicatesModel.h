#pragma once

#include "Features/Duplicates/DuplicateFinder.h"
#include "Features/Duplicates/DuplicatePlan.h"
#include "Features/Duplicates/DuplicateReader.h"
#include "Features/Duplicates/DuplicateReport.h"
#include "Features/Duplicates/DuplicateScope.h"
#include "Features/Resources/RowListModel.h"
#include "Features/Resources/SerialRefresh.h"
#include "Features/ScanSessions/HeardChanges.h"
#include "Features/ScanSessions/ScanSession.h"
#include "Rules/IgnoredFolders.h"
#include "Rules/LargeFileKind.h"

#include <QDateTime>
#include <QObject>
#include <QRectF>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace kelvarin {

class ReviewStore;

// The roles of the list's rows, one row per group.
enum class DuplicateGroupRole {
    id,
    name,
    folder,
    copies,
    copiesHelp,
    symbol,
    tint,
    barShare,
    modified,
    freed,
    mayFreeLess,
    previewPath,
    previewKey,
    kind,
    isCloud,
    selected
};
template <>
inline constexpr auto enumNames<DuplicateGroupRole> = nameTable<DuplicateGroupRole>({
    {DuplicateGroupRole::id, "groupID"},
    {DuplicateGroupRole::name, "name"},
    {DuplicateGroupRole::folder, "folder"},
    {DuplicateGroupRole::copies, "copies"},
    {DuplicateGroupRole::copiesHelp, "copiesHelp"},
    {DuplicateGroupRole::symbol, "symbol"},
    {DuplicateGroupRole::tint, "tint"},
    {DuplicateGroupRole::barShare, "barShare"},
    {DuplicateGroupRole::modified, "modified"},
    {DuplicateGroupRole::freed, "freed"},
    {DuplicateGroupRole::mayFreeLess, "mayFreeLess"},
    {DuplicateGroupRole::previewPath, "previewPath"},
    {DuplicateGroupRole::previewKey, "previewKey"},
    {DuplicateGroupRole::kind, "kind"},
    {DuplicateGroupRole::isCloud, "isCloud"},
    {DuplicateGroupRole::selected, "selected"},
});

// The Duplicates section's state: follows the startup disk's scan, works out the candidates of
// each new revision in the background, runs a find when asked, and keeps what the user did with
// its groups (the checked copies, the copies chosen to stay, the copies already moved). Main
// thread only; the walk, the find and the plans run on threads the model owns and joins.
class DuplicatesModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the root view")
    Q_PROPERTY(kelvarin::ScanSession* session READ sessionObject CONSTANT)
    Q_PROPERTY(Stage stage READ stage NOTIFY stageChanged)
    Q_PROPERTY(Face stageFace READ stageFace NOTIFY stageChanged)
    Q_PROPERTY(bool running READ isRunning WRITE setRunning NOTIFY runningChanged)
    Q_PROPERTY(QString home READ homeText CONSTANT)
    Q_PROPERTY(qint64 candidateCount READ candidateCount NOTIFY candidatesChanged)
    Q_PROPERTY(qint64 candidateBytes READ candidateBytes NOTIFY candidatesChanged)
    Q_PROPERTY(bool isFinding READ isFinding NOTIFY progressChanged)
    Q_PROPERTY(double findFraction READ findFraction NOTIFY progressChanged)
    Q_PROPERTY(QString statusText READ statusText NOTIFY progressChanged)
    Q_PROPERTY(QString countText READ countText NOTIFY progressChanged)
    Q_PROPERTY(QString findTitle READ findTitle NOTIFY stageChanged)
    Q_PROPERTY(bool canFind READ canFind NOTIFY stageChanged)
    Q_PROPERTY(QString readsAtMost READ readsAtMostText NOTIFY candidatesChanged)
    Q_PROPERTY(QVariantList folderRows READ folderRows NOTIFY candidatesChanged)
    Q_PROPERTY(QVariantList folderNames READ folderNames CONSTANT)
    Q_PROPERTY(int currentGroupCount READ currentGroupCount NOTIFY groupsChanged)
    Q_PROPERTY(QString selection READ selectionText WRITE setSelectionText NOTIFY selectionChanged)
    Q_PROPERTY(QString selectedGroup READ selectedGroupID NOTIFY groupsChanged)
    Q_PROPERTY(int lastRejected READ lastRejected NOTIFY lastRejectedChanged)
    Q_PROPERTY(bool isAdding READ isAdding NOTIFY addingChanged)
    // The results as the section draws them; every value is worked out again on each read.
    Q_PROPERTY(kelvarin::RowListModel* groupRows READ groupRows CONSTANT)
    Q_PROPERTY(QVariantMap card READ card NOTIFY resultsChanged)
    Q_PROPERTY(QVariantMap header READ header NOTIFY resultsChanged)
    Q_PROPERTY(QVariantMap bar READ bar NOTIFY resultsChanged)
    // The moment the rows' ages are told from.
    Q_PROPERTY(QDateTime now READ nowDate NOTIFY resultsChanged)
    // What the scan gate reads of the followed session.
    Q_PROPERTY(QString gatePhase READ gatePhase NOTIFY sessionStateChanged)
    Q_PROPERTY(bool isSessionIdle READ isSessionIdle NOTIFY sessionStateChanged)
    Q_PROPERTY(QDateTime startedAt READ startedAt NOTIFY sessionStateChanged)
    Q_PROPERTY(QVariantMap volume READ volume NOTIFY sessionStateChanged)

public:
    enum class Stage { scanning, failed, finding, found, foundNothing, ready, waitingForMap };
    Q_ENUM(Stage)
    // What fills the section: the scan gate, the failure card, the find gate or the results.
    enum class Face { ScanGate, FinishingGate, LockedGate, FindGate, Results }; // capitals: QML reads them
    Q_ENUM(Face)

    // Set by the main thread, read by the reading threads; a find makes its own and never
    // resets it.
    struct StopFlag {
        std::atomic<bool> stopped{false};
    };

    // A group's checked extra copies that are not in Review yet.
    struct Pick {
        DuplicateGroup group;
        std::set<std::string> paths;
        friend bool operator==(const Pick&, const Pick&) = default;
    };

    struct Dependencies {
        DuplicateReader reader = DuplicateReader::live();
        std::function<IgnoredFolders()> ignored = [] { return IgnoredFolders{}; };
        // The desktop's user folders and the home they were read for.
        std::function<std::map<std::string, std::string>()> userFolders;
        std::string desktopHome;
        std::shared_ptr<const FileTypeLookup> types;
        std::function<double()> now; // seconds since 2001-01-01
        // Shows a copy in the desktop's file manager.
        std::function<void(const std::string&)> reveal;
        // What the change watches heard below the search folders; without them, the tree is
        // taken as it is.
        HeardChanges::Watches watches;
        static Dependencies production();
    };

    DuplicatesModel(ScanSession& session, ReviewStore& review, Dependencies dependencies,
                    QObject* parent = nullptr);
    ~DuplicatesModel() override;

    ScanSession& session() const { return session_; }
    ScanSession* sessionObject() const { return &session_; }
    // The home folder of the scanned disk: the rules' home, under their root when that is not "/".
    const std::string& home() const { return home_.path; }
    const DuplicateHome& duplicateHome() const { return home_; }
    QString homeText() const { return QString::fromStdString(home_.path); }

    // The session as the HUD scan gate takes it: its phase name, its start and the volume's
    // figures (an empty map while the capacity is unknown).
    QString gatePhase() const;
    bool isSessionIdle() const;
    QDateTime startedAt() const;
    QVariantMap volume() const;

    // The follow loop runs while the section is shown, and the Review tray's moved paths are
    // copied in when it starts and whenever they change.
    bool isRunning() const { return running_; }
    void setRunning(bool running);

    Stage stage() const;
    static Face face(Stage stage, bool isFinishingScan);
    // The face without the finishing pause, which the section view holds.
    Face stageFace() const { return face(stage(), false); }
    const std::optional<std::vector<std::vector<DuplicateFile>>>& candidates() const { return candidates_; }
    const std::optional<DuplicateReport>& report() const { return report_; }
    const std::optional<DuplicateFinder::Progress>& progress() const { return progress_; }
    qint64 candidateCount() const;
    qint64 candidateBytes() const;
    bool isFinding() const { return progress_.has_value(); }

    // The report's groups as they stand: moved copies out, the chosen keepers in.
    std::vector<DuplicateGroup> currentGroups() const;
    std::optional<DuplicateGroup> currentGroup(const DuplicateGroup& group) const;
    std::optional<DuplicateGroup> selectedGroup() const;
    int currentGroupCount() const { return static_cast<int>(currentGroups().size()); }
    QString selectedGroupID() const;

    const std::optional<std::string>& selection() const { return selection_; }
    void setSelection(std::optional<std::string> selection);
    QString selectionText() const { return selection_ ? QString::fromStdString(*selection_) : QString(); }
    void setSelectionText(const QString& text);
    const std::optional<LargeFileKind>& kind() const { return kind_; }
    void setKind(std::optional<LargeFileKind> kind);
    const std::set<std::string>& checked() const { return checked_; }
    void setChecked(std::set<std::string> checked);
    const std::map<std::string, std::string>& keepers() const { return keepers_; }
    const std::set<std::string>& movedPaths() const { return movedPaths_; }
    void setMovedPaths(std::set<std::string> paths);
    // The sum of refusals of the last add over all its groups; 0 again after any change of `checked`.
    int lastRejected() const { return lastRejected_; }
    bool isAdding() const { return isAdding_; }

    // Picks and what the screens list.
    std::vector<DuplicateGroup> visibleGroups() const;
    std::vector<LargeFileKind> presentKinds() const;
    std::vector<std::string> candidatePaths() const;
    std::vector<Pick> picks() const;
    std::int64_t pickedBytes() const;
    LargeFileKind kindOf(const DuplicateGroup& group) const;
    static std::optional<DuplicateMember> previewMember(const DuplicateGroup& group);

    // The list's rows, one per visible group, and the strip's segments for a width.
    RowListModel* groupRows() const { return groupRows_; }
    QVariantMap card() const;
    QVariantMap header() const;
    QVariantMap bar() const;
    QDateTime nowDate() const;
    Q_INVOKABLE QVariantMap strip(double width) const;
    // Where a picture of that size sits in a cover of that size.
    Q_INVOKABLE QRectF coverPlacement(double width, double height, double imageWidth,
                                      double imageHeight) const;
    // The card's copies are addressed by their group and their place in its rows, never by their
    // path as text: a name that is not UTF-8 would come back as another file's.
    Q_INVOKABLE void setCopyChecked(const QString& groupID, int member, bool checked);
    // The kind chips: a kind's name chooses it, or shows all again when it is the chosen one; ""
    // shows all.
    Q_INVOKABLE void chooseKind(const QString& kind);
    Q_INVOKABLE void revealCopy(const QString& groupID, int member);

    Q_INVOKABLE void find();
    Q_INVOKABLE void stop();
    Q_INVOKABLE void keepCopy(const QString& groupID, int member);
    void keep(const std::string& path, const std::string& groupID);
    Q_INVOKABLE void addPicksToReview();
    // Adds one group's picked copies through the plan; `done` gets the refused count on the main
    // thread after. Nothing happens without the rule "duplicates.extra-copy".
    void add(std::set<std::string> picked, DuplicateGroup group, std::function<void(int rejected)> done = {});
    const std::shared_ptr<StopFlag>& stopFlag() const { return stop_; }

    // The find gate's values.
    static double findFraction(const std::optional<DuplicateFinder::Progress>& progress, Stage stage);
    double findFraction() const { return findFraction(progress_, stage()); }
    QString statusText() const;
    QString countText() const;
    QString findTitle() const;
    bool canFind() const;
    QString readsAtMostText() const;
    struct FolderRow {
        std::string name;
        std::int64_t count = 0;
        double share = 0;
        bool isLink = false; // a symbolic link: never followed, so nothing in it was searched
        friend bool operator==(const FolderRow&, const FolderRow&) = default;
    };
    // One row per folder searched, in the roles' order, named as the folder is named ("Vidéos").
    static std::vector<FolderRow> folderRows(const std::vector<std::string>& paths, const DuplicateHome& home,
                                             const std::set<std::string>& linked = {});
    QVariantList folderRows() const;
    // The folders searched as the scan gate lists them: names only.
    QVariantList folderNames() const;

    // Test entry point for the screenshot harness: shows a find's progress without running one.
    void showProgress(std::optional<DuplicateFinder::Progress> progress) { setProgress(progress); }
    // Test entry point: shows a report as a find would have left it (a stopped one, one with
    // unreadable files).
    void showReport(std::optional<DuplicateReport> report) { setReport(std::move(report)); }
    // Test entry point for the screenshot harness: shows the bar while an add runs.
    void showAdding(bool adding) { setAdding(adding); }
    // For tests: main-thread progress updates applied, and whether one is waiting.
    int progressUpdateCount() const { return progressUpdates_; }
    bool progressUpdatePending() const { return progressSlot_->pending.load(); }
    bool isWalking() const { return walking_; }

Q_SIGNALS:
    void stageChanged();
    void runningChanged();
    void candidatesChanged();
    void progressChanged();
    void reportChanged();
    void groupsChanged();
    void selectionChanged();
    void kindChanged();
    void checkedChanged();
    void keepersChanged();
    void movedPathsChanged();
    void lastRejectedChanged();
    void addingChanged();
    void sessionStateChanged();
    void resultsChanged();

private:
    struct ProgressSlot;
    using Task = std::uint64_t;
    template <class Work, class Apply> void launch(const char* name, Work work, Apply apply);
    void requestRefresh();
    void refresh();
    // Reads the candidates for the find that begins.
    void startFind();
    void finishRefresh();
    void setCandidates(std::optional<std::vector<std::vector<DuplicateFile>>> candidates);
    void setReport(std::optional<DuplicateReport> report);
    void setProgress(std::optional<DuplicateFinder::Progress> progress);
    void setKeepers(std::map<std::string, std::string> keepers);
    void setLastRejected(int count);
    void setAdding(bool adding);
    void addNext(std::shared_ptr<std::vector<Pick>> picks, std::size_t index, int rejected);
    void applyProgress(const std::shared_ptr<ProgressSlot>& slot);
    void refreshRows();
    QVariantMap groupLook(const DuplicateGroup& group) const;
    // The exact path of a copy of a group as it stands; none when either is gone.
    std::optional<std::string> copyPath(const QString& groupID, int member) const;

    ScanSession& session_;
    ReviewStore& review_;
    Dependencies deps_;
    DuplicateHome home_;
    bool running_ = false;
    SerialRefresh refreshes_;
    bool walking_ = false;
    int shownRevision_ = -1;
    // A find waits for what changed below the search folders to be read again and for their
    // candidates.
    bool findAfterRefresh_ = false;
    HeardChanges heard_;
    std::uint64_t heardRun_ = 0; // a stopped find's reading is let go

    std::optional<std::vector<std::vector<DuplicateFile>>> candidates_;
    // The search folders the last walk found to be symbolic links.
    std::set<std::string> linkedFolders_;
    std::optional<DuplicateReport> report_;
    std::optional<DuplicateFinder::Progress> progress_;
    std::optional<std::string> selection_;
    std::optional<LargeFileKind> kind_;
    std::set<std::string> checked_;
    bool isAdding_ = false;
    std::map<std::string, std::string> keepers_;
    std::set<std::string> movedPaths_;
    int lastRejected_ = 0;
    std::shared_ptr<StopFlag> stop_ = std::make_shared<StopFlag>();

    // The newest progress of the running find, and whether an update of it is queued.
    struct ProgressSlot {
        std::mutex lock;
        std::optional<DuplicateFinder::Progress> value;
        std::atomic<bool> pending{false};
    };
    std::shared_ptr<ProgressSlot> progressSlot_ = std::make_shared<ProgressSlot>();
    int progressUpdates_ = 0;
    RowListModel* groupRows_;

    Task nextTask_ = 0;
    std::map<Task, std::jthread> tasks_;
    QMetaObject::Connection revisionConnection_;
    QMetaObject::Connection movedConnection_;
};

} // namespace kelvarin
