#pragma once

#include "Features/Applications/ApplicationsModel.h"
#include "Features/CleanupSection/CleanupSectionModel.h"
#include "Features/Developer/DeveloperModel.h"
#include "Features/Duplicates/DuplicatesModel.h"
#include "Features/Explorer/ExplorerModel.h"
#include "Features/LargeFiles/LargeFilesModel.h"
#include "Features/Leftovers/LeftoversModel.h"
#include "Features/Overview/OverviewModel.h"
#include "Features/Recovery/RecoveryModel.h"
#include "Features/Review/HistoryProvider.h"
#include "Features/Review/HistoryQueue.h"
#include "Features/ScanSessions/DiskChangeFollower.h"
#include "Features/ScanSessions/ScanSessions.h"
#include "Features/Settings/FullDiskAccess.h"
#include "Features/Settings/SettingsStore.h"
#include "Features/Shell/OnboardingModel.h"
#include "Features/Shell/ReviewStoreLink.h"
#include "Features/Shell/RootReview.h"
#include "Features/Shell/SectionNavigator.h"
#include "Features/Trash/TrashModel.h"

#include <QObject>
#include <QSettings>
#include <QtQml/qqmlregistration.h>

#include <array>
#include <functional>
#include <memory>

namespace kelvarin {

// The main window's root: builds every shared model once, in a fixed order, before the window's
// QML loads, and keeps them in step while the window lives. No scan starts here; scans start only
// from the user. Sections whose models are not built yet hold empty slots in their place.
class RootView : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the application before the window loads")
    Q_PROPERTY(kelvarin::ScanSessions* sessions READ sessionsObject CONSTANT)
    Q_PROPERTY(kelvarin::SectionNavigator* navigator READ navigatorObject CONSTANT)
    Q_PROPERTY(kelvarin::OnboardingModel* onboarding READ onboardingObject CONSTANT)
    Q_PROPERTY(kelvarin::LargeFilesModel* largeFiles READ largeFilesObject CONSTANT)
    Q_PROPERTY(kelvarin::ExplorerModel* explorer READ explorerObject CONSTANT)
    Q_PROPERTY(kelvarin::OverviewModel* overview READ overviewObject CONSTANT)
    Q_PROPERTY(kelvarin::DuplicatesModel* duplicates READ duplicatesObject CONSTANT)
    Q_PROPERTY(kelvarin::ApplicationsModel* applications READ applicationsObject CONSTANT)
    Q_PROPERTY(kelvarin::LeftoversModel* leftovers READ leftoversObject CONSTANT)
    Q_PROPERTY(kelvarin::DeveloperModel* developer READ developerObject CONSTANT)
    Q_PROPERTY(kelvarin::RecoveryModel* recovery READ recoveryObject CONSTANT)
    Q_PROPERTY(kelvarin::TrashModel* trash READ trashObject CONSTANT)
    Q_PROPERTY(bool isWide READ isWide WRITE setWide NOTIFY isWideChanged)
    Q_PROPERTY(int toolTipDelay READ toolTipDelay CONSTANT)

public:
    // What the root is built from. `production()` takes the process-wide instances; tests give
    // their own sessions, defaults and Review store.
    struct Services {
        QSettings* defaults = nullptr;
        SettingsStore* settings = nullptr;
        std::function<std::unique_ptr<ScanSessions>(const SettingsStore&)> makeSessions;
        std::function<void()> startUpdates;
        std::function<void()> startCrashReports;
        // Settles interrupted clean runs and deletions in the background; nothing waits for it.
        std::function<void()> settleInterruptedRuns;
        FullDiskAccess fullDiskAccess;
        std::function<void()> openAccessSettings = openFullDiskAccessSettings;
        // The Review store and the tool caches; tests give fakes or none.
        RootReview* review = nullptr;
        // The Review store the sections add to; without one, sections that add are not built.
        ReviewStore* reviewStore = nullptr;
        // How the Duplicates section reads files.
        DuplicateReader duplicateReader = DuplicateReader::live();
        // The history and its one queue of work; without them there is no Recovery model and no
        // Trash page.
        std::shared_ptr<HistoryProvider> history;
        HistoryQueue* queue = nullptr;
        std::function<void()> clearToolChecks;
        std::function<void()> resetToolInventories;
        // The tool checks and inventories the Developer section reads; the shared ones when none.
        ToolChecks* toolChecks = nullptr;
        ToolInventories* toolInventories = nullptr;
        DeveloperModel::Dependencies developer;
        // The Large Files section's hold on the Review store, and its reader and clock.
        LargeFilesReview* largeFilesReview = nullptr;
        LargeFilesModel::Dependencies largeFiles;
        // How the Applications section finds applications and what runs; empty: the system's own.
        std::function<ApplicationsModel::Dependencies()> applications;
        // The Leftovers section's hold on the Review store and its live sources for a home folder;
        // without the hold the section is not built.
        LeftoversReview* leftoversReview = nullptr;
        std::function<LeftoverSources(const std::string& home)> leftoverSources;
        // The Explorer's hold on the Review store, and its facts reader, listing and clock.
        ExplorerReview* explorerReview = nullptr;
        ExplorerModel::Dependencies explorer;

        static Services production();
    };

    inline static const QString toolTipDelayKey = QStringLiteral("NSInitialToolTipDelay");
    static constexpr int registeredToolTipDelay = 350;

    explicit RootView(Services services, QObject* parent = nullptr);
    ~RootView() override;

    // The window's first appearance: attaches the reactions and starts the launch tasks, once.
    // Onboarding may still be showing; they run all the same.
    void appear();
    // The program is about to end: the pending Review list is written at once.
    void willTerminate();

    ScanSessions& sessions() const { return *sessions_; }
    SectionNavigator& navigator() const { return *navigator_; }
    OnboardingModel& onboarding() const { return *onboarding_; }
    RootReview* review() const { return services_.review; }

    ScanSessions* sessionsObject() const { return sessions_.get(); }
    SectionNavigator* navigatorObject() const { return navigator_.get(); }
    OnboardingModel* onboardingObject() const { return onboarding_.get(); }
    LargeFilesModel* largeFilesObject() const { return largeFiles_.get(); }
    ExplorerScopeModel* explorerScopeObject() const { return explorerScope_.get(); }
    ExplorerModel* explorerObject() const { return explorer_.get(); }
    OverviewModel* overviewObject() const { return overview_.get(); }
    DuplicatesModel* duplicatesObject() const { return duplicates_.get(); }
    ApplicationsModel* applicationsObject() const { return applications_.get(); }
    LeftoversModel* leftoversObject() const { return leftovers_.get(); }
    DeveloperModel* developerObject() const { return developer_.get(); }
    RecoveryModel* recoveryObject() const { return recovery_.get(); }
    TrashModel* trashObject() const { return trash_.get(); }
    CleanupSectionModel* cleanupObject() const { return cleanup_.get(); }
    SystemCleanupModel* systemCleanupObject() const { return systemCleanup_.get(); }
    bool isWide() const { return isWide_; }
    void setWide(bool wide);
    // The stored value wins over the registered one; the registered one is never written.
    int toolTipDelay() const;
    // Where the user grants the program access to every file ("Grant Full Disk Access" links).
    Q_INVOKABLE void openAccessSettings() const {
        if (services_.openAccessSettings)
            services_.openAccessSettings();
    }
    // The model a section's screen is made with, by the section's case name; null while the
    // section has no model yet (its placeholder shows).
    Q_INVOKABLE QObject* sectionModel(const QString& section) const;
    QObject* sectionModel(SidebarSection section) const { return sectionModels_[std::size_t(section)]; }

Q_SIGNALS:
    void isWideChanged();

private:
    void startupScanBegan();
    void fillSlot(SidebarSection section, QObject* model);

    Services services_;
    // The models, in the order the window holds them.
    std::unique_ptr<ScanSessions> sessions_;
    // center (Review store, Recovery and Trash models): the Review tray's slot.
    std::unique_ptr<RecoveryModel> recovery_;
    // applications, explorer, developer, systemCleanup, leftovers: each section's
    // slot, filled when its model lands.
    std::unique_ptr<LargeFilesModel> largeFiles_;
    std::unique_ptr<DeveloperModel> developer_;
    std::unique_ptr<ExplorerScopeModel> explorerScope_;
    std::unique_ptr<ExplorerModel> explorer_;
    std::unique_ptr<OverviewModel> overview_;
    std::unique_ptr<SystemCleanupModel> systemCleanup_;
    std::unique_ptr<TrashModel> trash_;
    // The Cleanup section's pages, made once the Trash model is.
    std::unique_ptr<CleanupSectionModel> cleanup_;
    std::unique_ptr<LeftoversModel> leftovers_;
    std::unique_ptr<DuplicatesModel> duplicates_;
    std::unique_ptr<ReviewStoreLink> applicationsReview_;
    std::unique_ptr<ApplicationsModel> applications_;
    std::unique_ptr<SectionNavigator> navigator_;
    std::unique_ptr<OnboardingModel> onboarding_;
    // One slot per section, in the section order; each filled when its model is built.
    std::array<QObject*, enumNames<SidebarSection>.size()> sectionModels_{};
    bool isWide_ = true;

    std::unique_ptr<DiskChangeFollower> follower_;
    bool appeared_ = false;
};

} // namespace kelvarin
