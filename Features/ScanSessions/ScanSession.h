#pragma once

#include "FileSystemPrimitives/EnumText.h"

#include "Features/Resources/MainThreadTasks.h"
#include "Features/ScanSessions/MapPing.h"
#include "Features/ScanSessions/QuickRescan.h"
#include "Rules/Classification.h"
#include "Rules/Classifier.h"
#include "Rules/IgnoredFolders.h"
#include "Rules/InactivityPolicy.h"
#include "Rules/MatchContext.h"
#include "Rules/ProjectFacts.h"
#include "Rules/RuleSet.h"
#include "StorageEngine/ChangeSet.h"
#include "StorageEngine/ScanConfiguration.h"
#include "StorageEngine/ScanPreview.h"
#include "StorageEngine/ScanProgress.h"
#include "StorageEngine/ScanResult.h"
#include "StorageEngine/ScanUpdateOutcome.h"
#include "StorageEngine/VolumeCapacity.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <unordered_map>

namespace kelvarin {

// The observable state of one scanned root: full scans, quick rescans and incremental updates,
// with the classification and project facts of what it shows. Lives on the main thread; engine
// work runs on std::jthreads and its results are applied only while they belong to the latest
// run. Destroying a session stops its work and waits a moment for it; work still in a call that
// does not return (a folder of a mount whose server went away) is left to end on its own.
class ScanSession : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Sessions are made by ScanSessions")
    Q_PROPERTY(QString rootPath READ rootPathText CONSTANT)
    Q_PROPERTY(Phase phase READ phase NOTIFY phaseChanged)
    Q_PROPERTY(qint64 countedBytes READ countedBytes NOTIFY countersChanged)
    Q_PROPERTY(qint64 countedFiles READ countedFiles NOTIFY countersChanged)
    Q_PROPERTY(qint64 liveBytes READ liveBytes NOTIFY countersChanged)
    Q_PROPERTY(qint64 updatingBytes READ updatingBytes NOTIFY countersChanged)
    Q_PROPERTY(bool hasResult READ hasResult NOTIFY resultChanged)
    // The folders the last scan could not read for want of permission; -1 before a result.
    Q_PROPERTY(int unreadFolders READ unreadFolders NOTIFY resultChanged)
    Q_PROPERTY(int revision READ revision NOTIFY revisionChanged)
    Q_PROPERTY(int scanCount READ scanCount NOTIFY scanCountChanged)
    Q_PROPERTY(bool isDisconnected READ isDisconnected NOTIFY disconnectedChanged)
    Q_PROPERTY(QDateTime disconnectedAt READ disconnectedAtTime NOTIFY disconnectedChanged)
    Q_PROPERTY(QDateTime lastScan READ lastScanTime NOTIFY datesChanged)

public:
    enum class Phase { idle = 0, scanning = 1, done = 2, stopped = 3, failed = 4, updating = 5 };
    Q_ENUM(Phase)
    enum class UpdateKind { rescan = 0, change = 1 };
    Q_ENUM(UpdateKind)

    using Clock = std::function<std::chrono::system_clock::time_point()>;
    using ScanFunction = std::function<ScanResult(
        const ScanConfiguration&, const std::function<void(const ScanProgress&)>&, std::stop_token)>;
    using UpdateFunction = QuickRescan::Updater;
    using CapacityReader = std::function<std::optional<VolumeCapacity>(const std::string&)>;
    struct Analysis {
        Classification classification;
        ProjectFacts facts;
    };
    using Analyser = std::function<Analysis(const ScanTree&)>;
    using PreviewClassifier = std::function<Classification(const ScanPreview&)>;
    // Called once on the main thread: the applied update, or none.
    using UpdateDone = std::function<void(std::optional<ScanUpdate>)>;

    // What a session is made with; `production` wires the engine, tests replace parts.
    struct Dependencies {
        ScanFunction scan;
        UpdateFunction update;
        CapacityReader readCapacity;
        Analyser analyse;
        PreviewClassifier classifyPreview;
        std::unique_ptr<QuickRescan> quick;
        Clock now = [] { return std::chrono::system_clock::now(); };
        // Mount points a full scan enters as part of the root's disk: the startup disk's separate home.
        std::vector<std::string> firmlinks;
        // How long a scan waits for its history's watches before it starts anyway: a small region
        // is armed by then, and a large one no longer holds the first counts back.
        std::chrono::milliseconds armingHeadStart{100};

        // `firmlinks` also tell the quick rescan which folders its history cannot see.
        static Dependencies production(const std::string& root, const RuleSet& rules,
                                       std::vector<std::string> firmlinks = {});
    };

    ScanSession(std::string rootPath, RuleSet rules, InactivityPolicy policy, IgnoredFolders ignored,
                Dependencies dependencies, QObject* parent = nullptr);
    ~ScanSession() override;

    // Quick rescan when the session can replay, else a full scan; nothing while busy.
    Q_INVOKABLE void scan();
    Q_INVOKABLE void startFullScan();
    Q_INVOKABLE void stop();
    // Incremental update of the shown result. `done` runs later on the main thread in every case.
    void update(const ChangeSet& changes, UpdateKind kind, UpdateFunction replacement = {},
                UpdateDone done = {});
    void setProjectPolicy(const InactivityPolicy& policy);
    void setIgnoredFolders(const IgnoredFolders& folders);
    void markDisconnected();
    // Driven by the volume handling of ScanSessions.
    void setDisconnected(bool disconnected);

    const std::string& rootPath() const { return rootPath_; }
    const RuleSet& rules() const { return rules_; }
    Phase phase() const { return phase_; }
    const std::optional<VolumeCapacity>& volume() const { return volume_; }
    std::int64_t countedBytes() const { return countedBytes_; }
    std::int64_t countedFiles() const { return countedFiles_; }
    const std::optional<ScanResult>& result() const { return result_; }
    bool hasResult() const { return result_.has_value(); }
    const ScanPreview& preview() const { return preview_; }
    std::optional<std::chrono::system_clock::time_point> lastScan() const { return lastScan_; }
    std::optional<std::chrono::system_clock::time_point> startedAt() const { return startedAt_; }
    std::optional<std::chrono::system_clock::time_point> updatedAt() const { return updatedAt_; }
    std::optional<std::chrono::system_clock::time_point> disconnectedAt() const { return disconnectedAt_; }
    const Classification& classification() const { return classification_; }
    const ProjectFacts& projectFacts() const { return projectFacts_; }
    const InactivityPolicy& projectPolicy() const { return projectPolicy_; }
    const IgnoredFolders& ignoredFolders() const { return ignoredFolders_; }
    int revision() const { return revision_; }
    int scanCount() const { return scanCount_; }
    bool isDisconnected() const { return isDisconnected_; }
    std::int64_t updatingBytes() const { return updatingBytes_; }
    UpdateKind updateKind() const { return updateKind_; }
    const std::vector<MapPing>& pings() const { return pings_; }
    const QuickRescan* quick() const { return quick_.get(); }
    const std::vector<std::string>& firmlinks() const { return deps_.firmlinks; }
    std::int64_t liveBytes() const { return phase_ == Phase::updating ? updatingBytes_ : countedBytes_; }

    // Facts derived for the screens.
    std::int64_t permissionDeniedCount() const;
    int unreadFolders() const { return result_ ? int(permissionDeniedCount()) : -1; }
    MatchContext matchContext() const;
    std::optional<std::int64_t> uncountedBytes() const;
    std::string name(NodeID node) const;
    std::string path(NodeID node) const;

    QString rootPathText() const { return QString::fromStdString(rootPath_); }
    QDateTime disconnectedAtTime() const;
    QDateTime lastScanTime() const;

Q_SIGNALS:
    void phaseChanged();
    void volumeChanged();
    void countersChanged();
    void resultChanged();
    void previewChanged();
    void classificationChanged();
    void revisionChanged();
    void scanCountChanged();
    void disconnectedChanged();
    void datesChanged();
    void pingsChanged();
    void policyChanged();

private:
    struct ProgressBox;
    struct ArmingState;
    using Task = MainThreadTasks::Task;

    // Runs `work(stop)` off the main thread, `stop` being `workStop`'s token; `done` gets its value
    // on the main thread, or none when the task was cancelled and the work did not end in time.
    template <class Work, class Done>
    Task launch(const char* threadName, Work work, Done done, std::stop_source workStop = {});
    void finish(Task task);
    void cancel(std::optional<Task>& task);

    void launchScan(const ScanConfiguration& configuration, QuickRescan::Arming arming);
    void applyProgress(const std::shared_ptr<ProgressBox>& box, int run);
    // Hands the history armed for `run` to the quick rescan once, whichever of its arming and its
    // scan ends first.
    void takeArming(ArmingState& state, int run);
    // The running scan's progress no longer reaches this session.
    void closeProgress();
    void applyResult(ScanResult result, int run, std::function<void(bool applied)> done,
                     bool compact = false);
    void readVolume();

    void setPhase(Phase phase);
    void setCounters(std::int64_t bytes, std::int64_t files);
    void setUpdatingBytes(std::int64_t bytes);
    void growRevision();

    const std::string rootPath_;
    const RuleSet rules_;
    Dependencies deps_;
    std::unique_ptr<QuickRescan> quick_;

    Phase phase_ = Phase::idle;
    std::optional<VolumeCapacity> volume_;
    std::int64_t countedBytes_ = 0;
    std::int64_t countedFiles_ = 0;
    std::optional<ScanResult> result_;
    ScanPreview preview_;
    std::optional<std::chrono::system_clock::time_point> lastScan_;
    std::optional<std::chrono::system_clock::time_point> startedAt_;
    Classification classification_;
    ProjectFacts projectFacts_;
    InactivityPolicy projectPolicy_;
    IgnoredFolders ignoredFolders_;
    int revision_ = 0;
    int scanCount_ = 0;
    bool isDisconnected_ = false;
    std::optional<std::chrono::system_clock::time_point> disconnectedAt_;
    std::optional<std::chrono::system_clock::time_point> updatedAt_;
    std::int64_t updatingBytes_ = 0;
    UpdateKind updateKind_ = UpdateKind::rescan;
    std::vector<MapPing> pings_;
    bool stopRequested_ = false;
    std::unordered_map<NodeID, std::size_t> previewIndex_;
    int run_ = 0;
    Phase phaseBeforeUpdate_ = Phase::done;

    std::optional<Task> scanTask_;
    std::optional<Task> updateTask_;
    std::optional<Task> armTask_;
    // Stop asks these of the running scan and update; their tasks still wait for what they give.
    std::stop_source scanStop_;
    std::stop_source updateStop_;
    std::shared_ptr<ProgressBox> progressBox_;
    MainThreadTasks tasks_{*this};
};

template <>
inline constexpr auto enumNames<ScanSession::Phase> = nameTable<ScanSession::Phase>({
    {ScanSession::Phase::idle, "idle"},
    {ScanSession::Phase::scanning, "scanning"},
    {ScanSession::Phase::done, "done"},
    {ScanSession::Phase::stopped, "stopped"},
    {ScanSession::Phase::failed, "failed"},
    {ScanSession::Phase::updating, "updating"},
});

} // namespace kelvarin
