#pragma once

#include "Features/Overview/BreakdownPresenter.h"
#include "Features/Overview/OverviewLink.h"
#include "Features/Overview/OverviewPlace.h"
#include "Features/Overview/OverviewReviewTarget.h"
#include "Features/Overview/ReclaimReport.h"
#include "Features/Overview/StorageBreakdown.h"
#include "Features/Overview/SystemDataReport.h"
#include "Features/Resources/MainThreadTasks.h"
#include "Features/Resources/SerialRefresh.h"
#include "Features/Review/ReviewStore.h"
#include "Features/ScanSessions/ScanSessions.h"
#include "Visualization/CityBuilder.h"
#include "Visualization/CityScene.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace kelvarin {

// One state of a session's data: which session, which scan, which revision.
struct ScanID {
    const ScanSession* session = nullptr;
    int count = 0;
    int revision = 0;
    friend bool operator==(const ScanID&, const ScanID&) = default;
};

enum class OverviewLens { reclaim, systemData };
template <>
inline constexpr auto enumNames<OverviewLens> = nameTable<OverviewLens>({
    {OverviewLens::reclaim, "reclaim"},
    {OverviewLens::systemData, "systemData"},
});

template <NamedEnumeration E> QString nameText(E value) {
    const std::string_view text = name(value);
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The Overview section's model: follows the selected scan session and keeps the city and the
// used space by category of its latest scan current, with what the screen has open. Main thread
// only. Builds run on threads the model owns, over copies that share the tree's fragments; a
// result is applied only when it is still the newest for the same session and scan. The
// destructor stops and joins every build.
class OverviewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the window")
    Q_PROPERTY(kelvarin::ScanSessions* sessions READ sessionsObject CONSTANT)
    Q_PROPERTY(kelvarin::CityScene* scene READ scene CONSTANT)
    Q_PROPERTY(Mode mode READ mode WRITE setMode NOTIFY modeChanged)
    Q_PROPERTY(bool running READ isRunning WRITE setRunning NOTIFY runningChanged)
    Q_PROPERTY(bool hasCard READ hasCard NOTIFY cardChanged)
    Q_PROPERTY(int cardGroup READ cardGroup NOTIFY cardChanged)
    Q_PROPERTY(bool isSorting READ isSorting NOTIFY breakdownChanged)
    // The shown breakdown for the bar, legend and largest fact.
    Q_PROPERTY(kelvarin::BreakdownPresenter* presenter READ presenter CONSTANT)
    // The open breakdown card and the focused district's place, as their views draw them.
    Q_PROPERTY(QVariantMap cardView READ cardView NOTIFY cardViewChanged)
    Q_PROPERTY(QVariantMap place READ placeView NOTIFY placeChanged)
    // The caption, facts and notes as the screen draws them.
    Q_PROPERTY(QVariantMap caption READ caption NOTIFY presentationChanged)
    Q_PROPERTY(QVariantList facts READ facts NOTIFY presentationChanged)
    Q_PROPERTY(QVariantMap unreadable READ unreadable NOTIFY presentationChanged)
    Q_PROPERTY(QVariantMap note READ noteValues NOTIFY presentationChanged)
    Q_PROPERTY(QVariantMap disconnected READ disconnectedValues NOTIFY presentationChanged)
    Q_PROPERTY(bool isUnreadable READ isUnreadable NOTIFY presentationChanged)
    Q_PROPERTY(bool isDisconnected READ isDisconnected NOTIFY presentationChanged)
    Q_PROPERTY(bool showsHUD READ showsHUD NOTIFY presentationChanged)
    // The lens over the city ("", "reclaim", "systemData") and the open System Data card's kind.
    Q_PROPERTY(QString lens READ lensName NOTIFY lensChanged)
    Q_PROPERTY(QString systemDataCard READ systemDataCardName NOTIFY systemDataCardChanged)
    Q_PROPERTY(bool hasReclaim READ hasReclaim NOTIFY reclaimChanged)
    // Why the last "Add to Review" added nothing; empty after an add that added something.
    Q_PROPERTY(QString reclaimNote READ reclaimNote NOTIFY reclaimNoteChanged)
    Q_PROPERTY(bool hasSystemData READ hasSystemData NOTIFY systemDataChanged)
    // The two reports as their facts, chips, card and rows draw them.
    Q_PROPERTY(QVariantMap reclaimView READ reclaimView NOTIFY reportsChanged)
    Q_PROPERTY(QVariantMap systemDataView READ systemDataView NOTIFY reportsChanged)
    Q_PROPERTY(QVariantMap systemDataCardView READ systemDataCardView NOTIFY reportsChanged)

public:
    enum class Mode { city = 0, map = 1, list = 2 };
    Q_ENUM(Mode)

    using Clock = std::function<std::chrono::system_clock::time_point()>;
    // Shows exact paths in the desktop's file manager.
    using Reveal = std::function<void(const std::vector<std::string>& paths)>;
    // The report builders, run on the model's threads over copies.
    using ReclaimBuilder =
        std::function<ReclaimReport(const ScanTree&, const RuleSet&, const MatchContext&, bool isLowerBound)>;
    using SystemDataBuilder =
        std::function<SystemDataReport(const ScanTree&, const RuleSet&, const std::vector<InaccessibleItem>&,
                                       const SystemDataReport::Outside&, bool isLowerBound)>;
    // What the scan cannot see, from the used bytes and the root path; run off the main thread.
    using MeasureOutside =
        std::function<SystemDataReport::Outside(std::int64_t used, const std::string& rootPath)>;

    struct Dependencies {
        std::shared_ptr<const CityBuilder> cityBuilder = std::make_shared<CityBuilder>();
        ReclaimBuilder buildReclaim = &ReclaimReport::build;
        SystemDataBuilder buildSystemData = &SystemDataReport::build;
        // None: defaultMeasureOutside over the mounts the startup scan joins.
        MeasureOutside measureOutside;
        Clock now = [] { return std::chrono::system_clock::now(); };
        Reveal reveal = defaultReveal();
        static Reveal defaultReveal();
    };
    static MeasureOutside defaultMeasureOutside(std::vector<std::string> joined);

    OverviewModel(ScanSessions& sessions, Dependencies dependencies, QObject* parent = nullptr);
    explicit OverviewModel(ScanSessions& sessions, QObject* parent = nullptr)
        : OverviewModel(sessions, Dependencies{}, parent) {}
    ~OverviewModel() override;

    static const CityOptions& cityOptions();
    static StorageBreakdown::State
    breakdownState(ScanSession::Phase phase, std::optional<std::chrono::system_clock::time_point> lastScan);

    ScanSessions& sessions() const { return sessions_; }
    ScanSessions* sessionsObject() const { return &sessions_; }
    CityScene* scene() const { return scene_; }

    // The follow loop runs while the screen is shown; starting it catches up with one refresh.
    bool isRunning() const { return running_; }
    void setRunning(bool running);

    const StorageBreakdown& breakdown() const { return breakdown_; }
    const StorageBreakdown& shownBreakdown() const;
    bool isSorting() const;
    Mode mode() const { return mode_; }
    void setMode(Mode mode);
    const std::optional<BreakdownCardContent>& card() const { return card_; }
    void setCard(std::optional<BreakdownCardContent> card);
    bool hasCard() const { return card_.has_value(); }
    int cardGroup() const { return card_ && card_->group ? static_cast<int>(*card_->group) : -1; }
    Q_INVOKABLE void selectCard(int group); // -1: the largest items
    Q_INVOKABLE void closeCard() { setCard(std::nullopt); }
    const std::optional<OverviewLens>& lens() const { return lens_; }
    void setLens(std::optional<OverviewLens> lens);
    QString lensName() const { return lens_ ? nameText(*lens_) : QString(); }
    // Paths the application moved away since the scan; reclaimable places under them are not shown.
    const std::set<std::string>& movedPaths() const { return movedPaths_; }
    void setMovedPaths(std::set<std::string> paths);
    // Follows the window's Review store: its moved paths become the model's.
    Q_INVOKABLE void followReviewStore(kelvarin::ReviewStore* store);

    // Reclaim: the stored report, the report as shown, its build and the lens.
    const ReclaimReport& reclaim() const { return reclaim_; }
    ReclaimReport shownReclaim() const;
    bool hasReclaim() const { return shownReclaim().hasGroups(); }
    void refreshReclaim(std::function<ReclaimReport()> build);
    void clearReclaim();
    void refreshReclaimLens();
    Q_INVOKABLE void toggleReclaimLens();
    // Sends the shown report to Review: developer rules first, then system rules; opens the tray,
    // unless the store refused everything sent: then `reclaimNote` says why, beside the button.
    void addReclaimToReview(std::shared_ptr<OverviewReviewTarget> target);
    QString reclaimNote() const { return reclaimNote_; }
    Q_INVOKABLE void addReclaimToReview(kelvarin::ReviewStore* store);

    // System Data: the stored report, the report as shown, its build, the lens and the open card.
    const SystemDataReport& systemData() const { return systemData_; }
    const SystemDataReport& shownSystemData() const;
    bool hasSystemData() const { return shownSystemData().hasParts(); }
    void refreshSystemData(const ScanTree& tree, const std::vector<InaccessibleItem>& inaccessible,
                           std::int64_t used);
    void clearSystemData();
    void systemDataDidChange();
    Q_INVOKABLE void toggleSystemDataLens();
    const std::optional<SystemDataReport::Kind>& systemDataCard() const { return systemDataCard_; }
    void setSystemDataCard(std::optional<SystemDataReport::Kind> kind);
    QString systemDataCardName() const { return systemDataCard_ ? nameText(*systemDataCard_) : QString(); }

    // The folder a district stands for, from the selected session's tree or preview; none for an
    // index outside the city or a district the preview does not hold.
    std::optional<OverviewPlace> place(int district) const;
    // The district a breakdown item flies to: its node's first district, never the root's.
    std::optional<int> flightIndex(const BreakdownItem& item) const;
    QVariantMap cardView() const;
    QVariantMap placeView() const;
    BreakdownPresenter* presenter() const { return presenter_; }

    // What the card, the place card and the list do. Links leave through `linkFollowed`.
    Q_INVOKABLE void openCardItem(int index);
    Q_INVOKABLE void goCardItem(int index);
    Q_INVOKABLE void followCardLink();
    Q_INVOKABLE void goToDistrict(int index);
    Q_INVOKABLE void openNode(qint64 node);
    Q_INVOKABLE void openPlaceInExplorer();
    Q_INVOKABLE void revealPlace();

    bool isNotScanned() const;
    bool isUnreadable() const;
    bool isDisconnected() const;
    bool showsHUD() const;

    QVariantMap caption() const;
    QVariantList facts() const;
    QVariantMap unreadable() const;
    QVariantMap noteValues() const;
    QVariantMap disconnectedValues() const;
    Q_INVOKABLE void showStartup();
    Q_INVOKABLE void startScan();
    // The "Scanned …" line is relative to now; the screen asks again once a minute.
    Q_INVOKABLE void tick() {
        Q_EMIT presentationChanged();
        Q_EMIT cardViewChanged();
    }

    QVariantMap reclaimView() const;
    QVariantMap systemDataView() const;
    QVariantMap systemDataCardView() const;
    // A reclaim pin leads to the section that cleans its rule, or focuses its district.
    Q_INVOKABLE void openReclaimPin(qint64 node);
    Q_INVOKABLE void openReclaimGroup(int index);
    Q_INVOKABLE void selectSystemDataPart(const QString& kind);
    Q_INVOKABLE void closeSystemDataCard() { setSystemDataCard(std::nullopt); }
    Q_INVOKABLE void openSystemDataPlace(int index);
    Q_INVOKABLE void followSystemDataLink();
    // The home folder that card paths start "~" from.
    void setHomeFolder(std::string home) { home_ = std::move(home); }

    // For tests and the screen: how many refreshes have run and whether one is under way.
    int refreshCount() const { return refreshCount_; }
    bool isRefreshing() const { return refreshes_.isRefreshing(); }
    bool isBuilding() const { return !tasks_.empty(); }

Q_SIGNALS:
    void modeChanged();
    void runningChanged();
    void cardChanged();
    void lensChanged();
    void breakdownChanged();
    void presentationChanged();
    void cardViewChanged();
    void placeChanged();
    void movedPathsChanged();
    void reclaimChanged();
    void reclaimNoteChanged();
    void systemDataChanged();
    void systemDataCardChanged();
    void reportsChanged();
    // A link into another section, with the Overview place it was followed from.
    void linkFollowed(const kelvarin::OverviewLink& link);

private:
    template <class Work, class Apply> void launch(Work work, Apply apply);

    void follow(const std::shared_ptr<ScanSession>& session);
    void watchSelected();
    void selectionDidChange();
    void requestRefresh();
    void refresh();
    void finishRefresh();
    void rebuildBreakdown(std::function<StorageBreakdown()> build);
    void setBreakdown(StorageBreakdown breakdown);
    void applyLens();
    void setReclaimNote(const QString& note);
    void showBreakdown();
    void followLink(OverviewDestination destination, std::string origin);
    std::vector<BreakdownItem> cardItems() const;
    std::string cardOrigin() const;
    std::string startupName() const;
    ScanID idOf(const ScanSession& session) const;

    ScanSessions& sessions_;
    Dependencies deps_;
    CityScene* scene_;
    BreakdownPresenter* presenter_;
    StorageBreakdown breakdown_ = StorageBreakdown::empty();
    Mode mode_ = Mode::city;
    std::optional<BreakdownCardContent> card_;
    std::optional<OverviewLens> lens_;
    std::set<std::string> movedPaths_;
    ReclaimReport reclaim_ = ReclaimReport::empty();
    QString reclaimNote_;
    SystemDataReport systemData_ = SystemDataReport::empty();
    std::optional<SystemDataReport::Kind> systemDataCard_;
    // A build applies only while its generation is current: refreshes and clears bump it.
    std::uint64_t reclaimGeneration_ = 0;
    std::uint64_t systemDataGeneration_ = 0;
    QMetaObject::Connection reviewConnection_;
    std::string home_;

    std::weak_ptr<ScanSession> followed_;
    std::optional<ScanID> shown_;
    ScanID inherited_;
    int risenScan_ = 0;
    std::optional<std::chrono::system_clock::time_point> shownUpdate_;
    std::uint64_t breakdownGeneration_ = 0;

    bool running_ = false;
    SerialRefresh refreshes_;
    int refreshCount_ = 0;
    QMetaObject::Connection revisionConnection_;
    QMetaObject::Connection stateConnections_[8];

    MainThreadTasks tasks_{*this};
};

// Defined here: the reclaim and System Data sources launch builds too.
template <class Work, class Apply> inline void OverviewModel::launch(Work work, Apply apply) {
    tasks_.launch(
        "Overview.task", [work = std::move(work)](std::stop_token) mutable { return work(); },
        [apply = std::move(apply)](MainThreadTasks::Task, auto value) mutable { apply(std::move(value)); });
}

} // namespace kelvarin
