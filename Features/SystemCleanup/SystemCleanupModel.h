#pragma once

#include "Features/Resources/MainThreadTasks.h"
#include "Features/ScanSessions/ScanSession.h"
#include "Features/SystemCleanup/SystemCleanupReport.h"
#include "Features/ToolCards/DeveloperPresenters.h"

#include <QObject>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace kelvarin {

class ReviewStore;

// The System Cleanup page's state: follows the startup disk's session and, after each new result,
// builds the system rules' report and what of the caches folder no rule explains, one build at a
// time off the main thread; a result applies only while the session's revision is unchanged. Keeps
// the selected group, the group an Overview link arrived at, the moved paths and the snapshots.
// Main thread only.
class SystemCleanupModel final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the root view")
    Q_PROPERTY(kelvarin::ScanSession* session READ session CONSTANT)
    // A group key or "snapshots"; empty for no choice.
    Q_PROPERTY(QString selection READ selectionText WRITE setSelectionText NOTIFY selectionChanged)
    // The group an Overview link arrived at, until the list has shown it; empty for none.
    Q_PROPERTY(QString arrival READ arrivalText WRITE setArrivalText NOTIFY arrivalChanged)
    // Follows the session while true (the page shows).
    Q_PROPERTY(bool running READ isRunning WRITE setRunning NOTIFY runningChanged)
    // "idle", "scanning", "unreadable", "matching", "empty" or "ready".
    Q_PROPERTY(QString stage READ stageName NOTIFY stageChanged)
    // Bytes of the caches folder no rule explains; -1 when not measured.
    Q_PROPERTY(qint64 unidentifiedCaches READ unidentifiedCachesBytes NOTIFY reportChanged)
    Q_PROPERTY(QString unidentifiedCachesText READ unidentifiedCachesText NOTIFY reportChanged)
    // Without a snapshot reader the page lists no snapshots (Linux has no facility to read).
    Q_PROPERTY(bool listsSnapshots READ listsSnapshots CONSTANT)
    // Grows with every change of what the page shows: the report, the moved paths, the selection.
    Q_PROPERTY(int shownRevision READ shownChanges NOTIFY shownChanged)
    // The gate's texts: detail (by phase), logsKeptFor, installersKeptFor, groupNames, groupRows.
    Q_PROPERTY(QVariantMap gate READ gate NOTIFY gateChanged)
    // The head of the page: total, safe, check, keep, isIncomplete.
    Q_PROPERTY(QVariantMap facts READ facts NOTIFY factsChanged)
    Q_PROPERTY(QString listNote READ listNote CONSTANT)
    // The caches folder the unidentified figure measures, to reveal.
    Q_PROPERTY(QString cachesFolder READ cachesFolderText CONSTANT)
    // The groups of the shown report in the Developer section's list and the selected one's card.
    Q_PROPERTY(kelvarin::DeveloperToolListPresenter* groupList READ groupList CONSTANT)
    Q_PROPERTY(kelvarin::DeveloperCardPresenter* groupCard READ groupCard CONSTANT)
    // What stands beside the list: "group", "snapshots" or "nothing" (no group and no snapshots).
    Q_PROPERTY(QString detail READ detailName NOTIFY shownChanged)
    // The shown report has no group.
    Q_PROPERTY(bool isEmptyScan READ isEmptyScan NOTIFY shownChanged)
    Q_PROPERTY(QString snapshotCount READ snapshotCountText NOTIFY snapshotsChanged)
    Q_PROPERTY(QString snapshotCommand READ snapshotCommandText CONSTANT)
    Q_PROPERTY(QString snapshotOldest READ snapshotOldestText NOTIFY snapshotsChanged)

public:
    using Stage = SystemCleanup::Stage;
    using Snapshots = SystemCleanup::Snapshots;
    using SnapshotReader = std::function<std::optional<std::vector<std::optional<Snapshots::Date>>>()>;
    using Clock = std::function<std::chrono::system_clock::time_point()>;
    // The command the snapshots card shows and copies; never run.
    static constexpr const char* deleteSnapshotsCommand = "tmutil deletelocalsnapshots /";

    // No reader: no snapshot row or card. `caches` is the folder the unidentified figure measures.
    SystemCleanupModel(ScanSession& session, SnapshotReader readSnapshots, std::string caches,
                       QObject* parent = nullptr);
    ~SystemCleanupModel() override;

    ScanSession* session() const { return &session_; }
    Stage stage() const;
    const std::optional<DeveloperReport>& report() const { return report_; }
    const std::optional<std::int64_t>& unidentifiedCaches() const { return unidentifiedCaches_; }
    const Snapshots& snapshots() const { return snapshots_; }
    const std::set<std::string>& movedPaths() const { return movedPaths_; }
    const std::string& selection() const { return selection_; }
    const std::string& arrival() const { return arrival_; }
    const std::string& cachesFolder() const { return caches_; }
    // The session revision the report was last set for.
    int builtRevision() const { return builtRevision_; }
    // Builds started, applied or dropped.
    int buildsStarted() const { return buildsStarted_; }

    DeveloperReport shownReport() const { return SystemCleanup::shownReport(report_, movedPaths_); }
    std::optional<DeveloperTool> selectedGroup() const;

    void setSelection(std::string key);
    void setArrival(std::string key);
    void setMovedPaths(std::set<std::string> paths);
    void setSnapshots(Snapshots snapshots);
    // The store rows go to and whose list, `adding` set and moved paths the page follows; none
    // offers nothing to add. `now` dates a send when the session has no last scan.
    void setReview(ReviewStore* review, Clock now = std::chrono::system_clock::now);
    // A row's matches to Review under the page's section code, built from the report's own tree:
    // a newer scan's tree names other files by the same node ids. Nothing without a result.
    void addToReview(const DeveloperItem& row);
    // The Review control of a row: the entries' rule, with no tool state.
    DeveloperReviewState reviewState(const DeveloperItem& row) const;

    // Which of the rows' applications are on this computer, for their icons; this computer's
    // application folders and desktop entries unless a test gives its own.
    void setApplicationLookup(DeveloperApplicationLookup lookup);

    bool isRunning() const { return running_; }
    void setRunning(bool running);
    bool listsSnapshots() const { return static_cast<bool>(readSnapshots_); }
    // Asks the reader off the main thread and stores its answer; nothing without a reader.
    Q_INVOKABLE void readSnapshots();

    QString selectionText() const { return QString::fromStdString(selection_); }
    void setSelectionText(const QString& key) { setSelection(key.toStdString()); }
    QString arrivalText() const { return QString::fromStdString(arrival_); }
    void setArrivalText(const QString& key) { setArrival(key.toStdString()); }
    qint64 unidentifiedCachesBytes() const { return unidentifiedCaches_.value_or(-1); }
    QString unidentifiedCachesText() const;
    QString stageName() const;
    int shownChanges() const { return shownChanges_; }
    QVariantMap gate() const;
    QVariantMap facts() const;
    QString listNote() const;
    QString cachesFolderText() const { return QString::fromStdString(caches_); }
    DeveloperToolListPresenter* groupList() const { return groupList_; }
    DeveloperCardPresenter* groupCard() const { return groupCard_; }
    QString detailName() const;
    bool isEmptyScan() const { return shownReport().tools.empty(); }
    QString snapshotCommandText() const { return QString::fromLatin1(deleteSnapshotsCommand); }
    QString snapshotCountText() const;
    QString snapshotOldestText() const;
    Q_INVOKABLE void revealCaches() const;
    Q_INVOKABLE void copySnapshotCommand() const;
    Q_INVOKABLE void openDiskUtility() const;

Q_SIGNALS:
    void selectionChanged();
    void arrivalChanged();
    void runningChanged();
    void stageChanged();
    void reportChanged();
    void snapshotsChanged();
    void shownChanged();
    void gateChanged();
    void factsChanged();

private:
    void follow();
    void changedShown();
    // The key of the group whose card shows; empty when none does.
    std::string shownGroupKey() const;
    // After the shown report changed: the group that showed before shows still when the report
    // has it, though the groups re-sorted (a clean shrinks one, and with nothing chosen the card
    // follows the largest).
    void keepShownGroup(const std::string& before);
    // The list and the card read the shown report, the selection and the Review store again.
    void present();
    void reviewChanged();

    ScanSession& session_;
    SnapshotReader readSnapshots_;
    std::string caches_;
    std::string selection_;
    std::string arrival_;
    std::set<std::string> movedPaths_;
    std::optional<DeveloperReport> report_;
    std::optional<std::int64_t> unidentifiedCaches_;
    Snapshots snapshots_;
    int builtRevision_ = 0;
    int buildsStarted_ = 0;
    int shownChanges_ = 0;
    bool running_ = false;
    bool building_ = false;
    Stage lastStage_ = Stage::idle;
    ReviewStore* review_ = nullptr;
    Clock now_ = std::chrono::system_clock::now;
    QMetaObject::Connection reviewLinks_[3];
    // The Review list's paths, gathered once per change of the list.
    mutable std::optional<DeveloperReviewFacts> facts_;
    DeveloperToolListPresenter* groupList_;
    DeveloperCardPresenter* groupCard_;
    std::unique_ptr<DeveloperApplicationIcons> icons_;
    MainThreadTasks tasks_{*this};
};

} // namespace kelvarin
