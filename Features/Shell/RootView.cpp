#include "Features/Shell/RootView.h"
#include "Features/HUD/Theme.h"

#include "Cleanup/ItemDate.h"
#include "Features/Applications/RunningAppMarkers.h"
#include "Features/Applications/UninstallPlan.h"
#include "Features/Developer/ToolInventories.h"
#include "Features/Leftovers/LeftoverRecheck.h"
#include "Features/Resources/UserDefaults.h"
#include "Features/Review/HistoryProvider.h"
#include "Features/Review/InterruptedRunSettler.h"
#include "Features/Review/ReviewReveal.h"
#include "Features/Review/ReviewStore.h"
#include "Features/Review/RunningApplications.h"
#include "Features/Review/ToolChecks.h"
#include "Features/Shell/ReviewStoreLink.h"
#include "Features/Shell/WatchOrder.h"
#include "Features/Updates/AppUpdater.h"
#include "Features/Updates/CrashReporter.h"
#include "Features/Updates/UpdateConfiguration.h"
#include "FileSystemPrimitives/FileSystemEnvironment.h"
#include "FileSystemPrimitives/InotifyHub.h"
#include "Rules/AppCatalog.h"

#include <QCoreApplication>
#include <QJSEngine>
#include <QPointer>

#include <cstdlib>

namespace kelvarin {

RootView::Services RootView::Services::production() {
    Services services;
    services.defaults = &UserDefaults::standard();
    services.settings = &SettingsStore::shared();
    services.makeSessions = [](const SettingsStore& settings) {
        return ScanSessions::makeDefault(settings.ignoredFolders(), settings.developerPolicy());
    };
    services.startUpdates = [] { AppUpdater::shared().start(UpdateConfiguration::load()); };
    services.startCrashReports = [] { CrashReporter::shared().start(); };
    services.settleInterruptedRuns = [] {
        static InterruptedRunSettler settler(
            HistoryQueue::shared(), HistoryProvider::shared(), [] { return TrashLocator{}; },
            [] { return ItemDate::fromTimePoint(std::chrono::system_clock::now()); });
        settler.start();
    };
    // A new scan of the startup disk may find tools installed or removed since the last checks.
    services.clearToolChecks = [] { ToolChecks::shared().reset(); };
    services.resetToolInventories = [] { ToolInventories::shared().reset(); };
    static ReviewStoreLink review(ReviewStore::shared());
    services.review = &review;
    services.largeFilesReview = &review;
    services.explorerReview = &review;
    services.explorer.reveal = [](const std::vector<std::string>& paths) {
        ReviewReveal::shared().reveal(paths);
    };
    services.largeFiles.watches = HeardChanges::Watches::of(InotifyHub::shared());
    services.largeFiles.reveal = [](const std::vector<std::string>& paths) {
        ReviewReveal::shared().reveal(paths);
    };
    services.history = HistoryProvider::shared();
    services.queue = &HistoryQueue::shared();
    services.reviewStore = &ReviewStore::shared();
    // Leftovers move only while their Flatpak app is still gone: one re-check for the process, and
    // the running sandboxes among the running applications.
    // The running set of the Review store's checks knows the apps the catalog listed last, so a
    // package's or a hand-installed program's running process keeps its app's items in place; an
    // AppImage's items are held by its file, listed or dropped.
    static RunningAppGuards guards("/proc", AppCatalog::Places::fromEnvironment().dpkgAdmin);
    static const LeftoverSources leftovers = [] {
        LeftoverSources live = LeftoverSources::live(FileSystemEnvironment::homeFolderOrRoot());
        live.installedApps = [discover = std::move(live.installedApps)] {
            auto apps = discover();
            guards.remember(apps);
            return apps;
        };
        return live;
    }();
    services.leftoversReview = &review;
    services.leftoverSources = [](const std::string& home) {
        return home == FileSystemEnvironment::homeFolderOrRoot() ? leftovers : LeftoverSources::live(home);
    };
    // Applications discovers through the same catalog: Flatpak is listed once for both sections,
    // and again only after an install or uninstall.
    services.applications = [] {
        auto deps = ApplicationsModel::productionDependencies();
        deps.discover = [] { return leftovers.installedApps(); };
        return deps;
    };
    static LeftoverRecheck recheck(leftovers,
                                   [] { return ItemDate::fromTimePoint(std::chrono::system_clock::now()); });
    ReviewStore::shared().setAppChecks(
        [](const AbsentApp& app) {
            // A removed Flatpak app's own data: Flatpak alone answers, every installation listed.
            if (app.flatpakOnly) {
                const auto listed = leftovers.spotlight ? leftovers.spotlight() : std::nullopt;
                const auto deployed =
                    leftovers.deployedNow ? leftovers.deployedNow() : std::function<bool(std::string_view)>{};
                return flatpakAppInstalled(app.identifier, listed, [&deployed](std::string_view id) {
                    return deployed && deployed(id);
                });
            }
            return recheck.isInstalled(app);
        },
        [] {
            auto apps = runningApplications();
            for (const auto& id : leftovers.running())
                apps.push_back({id, AppTitle::forIdentifier(id)});
            // Every kind of app by the guard its items carry; the list is made once if no section
            // has asked for it yet (the tray restored at launch).
            if (!guards.knowsApps())
                leftovers.installedApps();
            for (auto& app : guards.read())
                apps.push_back(std::move(app));
            return apps;
        });
    // Change watching spends its budget on the home's places first.
    InotifyHub::shared().setFirstFolders([] { return WatchOrder::firstFolders(); });
    return services;
}

RootView::RootView(Services services, QObject* parent) : QObject(parent), services_(std::move(services)) {
    QSettings& defaults = *services_.defaults;
    SettingsStore& settings = *services_.settings;
    // The tool-tip delay is registered in memory only (toolTipDelay()); the views read it here.
    Theme::instance().setToolTipDelay(toolTipDelay());
    if (services_.startUpdates)
        services_.startUpdates();
    if (services_.startCrashReports)
        services_.startCrashReports();
    if (services_.settleInterruptedRuns)
        services_.settleInterruptedRuns();

    // The startup session over "/" with the settings' policy and ignored folders, and the set of
    // sessions whose factory shares its rules.
    sessions_ = services_.makeSessions(settings);

    // The launch disk; the handler that remembers later selections comes after, so the launch
    // selection itself never rewrites the remembered disk.
    sessions_->openRememberedDisk(settings.launchDisk(), RememberedDisk::read(defaults));
    sessions_->rememberSelectedDisk(defaults);

    // History provider, history queue, Review store and the Recovery and Trash models: the
    // Review tray's slot. The store takes the settings' ignored folders.
    if (services_.review)
        services_.review->setIgnoredFolders(settings.ignoredFolders());
    if (services_.history && services_.queue) {
        recovery_ = std::make_unique<RecoveryModel>(services_.history, *services_.queue);
        recovery_->retention = [&defaults] { return HistoryRetentions::read(defaults); };
        fillSlot(SidebarSection::recovery, recovery_.get());
        // Right after Recovery, which puts the page's items back: a deletion on the Trash page has
        // Recovery read the history again, behind the page's own read on the same queue.
        trash_ = std::make_unique<TrashModel>(services_.history, *services_.queue, *recovery_);
        trash_->afterHistoryChange = [recovery = recovery_.get()] { recovery->load(); };
    }

    onboarding_ =
        std::make_unique<OnboardingModel>(defaults, services_.fullDiskAccess, services_.openAccessSettings);

    // Large files, Explorer scope and Explorer, Applications, Developer, Overview, System Cleanup,
    // Leftovers and Duplicates: each section's slot, in this order, filled when its model lands.
    if (services_.reviewStore)
        applicationsReview_ = std::make_unique<ReviewStoreLink>(*services_.reviewStore);
    applications_ = std::make_unique<ApplicationsModel>(
        *sessions_->startupSession(), applicationsReview_.get(),
        services_.applications ? services_.applications() : ApplicationsModel::productionDependencies());
    fillSlot(SidebarSection::applications, applications_.get());
    largeFiles_ = std::make_unique<LargeFilesModel>(*sessions_, services_.largeFilesReview, defaults,
                                                    services_.largeFiles);
    fillSlot(SidebarSection::largeFiles, largeFiles_.get());
    // The scope resolves the home itself and keeps the spelling the user knows for its folder dialog.
    explorerScope_ =
        std::make_unique<ExplorerScopeModel>(*sessions_, FileSystemEnvironment::namedHomeFolder());
    explorer_ = std::make_unique<ExplorerModel>(*explorerScope_, *sessions_, services_.explorerReview,
                                                services_.explorer);
    fillSlot(SidebarSection::explorer, explorer_.get());
    if (services_.reviewStore) {
        developer_ = std::make_unique<DeveloperModel>(
            *sessions_->startupSession(), *services_.reviewStore, settings,
            services_.toolChecks ? *services_.toolChecks : ToolChecks::shared(),
            services_.toolInventories ? *services_.toolInventories : ToolInventories::shared(),
            services_.developer);
        fillSlot(SidebarSection::developer, developer_.get());
    }
    overview_ = std::make_unique<OverviewModel>(*sessions_);
    fillSlot(SidebarSection::overview, overview_.get());
    // The System Cleanup page of the startup disk. No snapshot reader: Linux has no local snapshots
    // to list, so the page leaves them out.
    if (ScanSession* startup = sessions_->startupSession()) {
        systemCleanup_ = std::make_unique<SystemCleanupModel>(
            *startup, SystemCleanupModel::SnapshotReader{},
            SystemCleanup::cachesFolder(startup->rules(), XdgBases::fromEnvironment()));
        systemCleanup_->setReview(services_.reviewStore);
    }
    if (services_.leftoversReview) {
        const RuleSet& rules = sessions_->startupSession()->rules();
        LeftoversModel::Dependencies deps;
        if (services_.leftoverSources)
            deps.sources =
                services_.leftoverSources(rules.root == "/" ? rules.home : rules.root + rules.home);
        deps.running = [sources = deps.sources] {
            return sources.running ? sources.running() : std::vector<std::string>{};
        };
        deps.ignored = [&settings] { return settings.ignoredFolders(); };
        leftovers_ = std::make_unique<LeftoversModel>(*sessions_->startupSession(), services_.leftoversReview,
                                                      std::move(deps));
        fillSlot(SidebarSection::leftovers, leftovers_.get());
    }
    if (services_.reviewStore) {
        auto deps = DuplicatesModel::Dependencies::production();
        deps.reader = services_.duplicateReader;
        deps.ignored = [&settings] { return settings.ignoredFolders(); };
        duplicates_ = std::make_unique<DuplicatesModel>(*sessions_->startupSession(), *services_.reviewStore,
                                                        std::move(deps));
        fillSlot(SidebarSection::duplicates, duplicates_.get());
    }

    navigator_ =
        std::make_unique<SectionNavigator>(explorer_.get(), applications_.get(), developer_.get(), defaults);
    connect(explorer_.get(), &ExplorerModel::tripFingerprintChanged, navigator_.get(),
            &SectionNavigator::refreshFingerprint);
    connect(applications_.get(), &ApplicationsModel::tripStateChanged, navigator_.get(),
            &SectionNavigator::refreshFingerprint);
    if (developer_)
        for (const auto signal :
             {&DeveloperModel::filterChanged, &DeveloperModel::ageChanged, &DeveloperModel::usageChanged,
              &DeveloperModel::projectChanged, &DeveloperModel::selectionChanged})
            connect(developer_.get(), signal, navigator_.get(), &SectionNavigator::refreshFingerprint);
    // The Overview's cards and places lead into other sections; the navigator makes the trip.
    connect(overview_.get(), &OverviewModel::linkFollowed, navigator_.get(), &SectionNavigator::follow);
    // The Cleanup section shows its pages by the navigator's Cleanup page; the System Cleanup model
    // joins it when that lands.
    if (trash_) {
        cleanup_ = std::make_unique<CleanupSectionModel>(
            CleanupSectionModel::Parts{.navigator = navigator_.get(),
                                       .systemCleanup = systemCleanup_.get(),
                                       .trash = trash_.get(),
                                       .review = services_.reviewStore,
                                       .openRecovery = [navigator = navigator_.get()] {
                                           navigator->setSelection(SidebarSection::recovery);
                                       }});
        fillSlot(SidebarSection::cleanup, cleanup_.get());
    }
    // The tray's result opens Recovery at its own session, whatever Recovery showed before.
    if (recovery_ && services_.reviewStore)
        connect(services_.reviewStore, &ReviewStore::recoveryAsked, recovery_.get(),
                &RecoveryModel::showSession);
    // Recovery reads the history again after every change; the tray's result whose items were put
    // back or deleted since is not shown again.
    if (recovery_ && services_.reviewStore)
        connect(recovery_.get(), &RecoveryModel::entriesChanged, services_.reviewStore,
                [store = services_.reviewStore, recovery = recovery_.get()] {
                    const auto* finished = store->phaseValue().as<ReviewPhase::Finished>();
                    if (!finished)
                        return;
                    for (const RecoveryEntryView& view : recovery->entries())
                        if (view.entry.session.id == finished->report.session.id)
                            store->noteResultItems(view.entry.items);
                });
}

RootView::~RootView() {
    if (services_.review && follower_)
        services_.review->setOnDiskChange({});
    if (recovery_)
        recovery_->onDiskChange = {};
    if (trash_)
        trash_->onDiskChange = {};
}

void RootView::appear() {
    if (appeared_)
        return;
    appeared_ = true;
    SettingsStore& settings = *services_.settings;
    RootReview* review = services_.review;

    connect(navigator_.get(), &SectionNavigator::tripFingerprintChanged, this,
            [this] { navigator_->checkTrip(); });
    connect(sessions_->startupSession(), &ScanSession::scanCountChanged, this, &RootView::startupScanBegan);
    // A clean run that removed tool objects, or Review again that found them changed, leaves the
    // listed inventories stale.
    if (services_.reviewStore)
        for (auto signal : {&ReviewStore::toolObjectsCleaned, &ReviewStore::toolObjectsListedAgain})
            connect(services_.reviewStore, signal, this, [this] {
                if (services_.resetToolInventories)
                    services_.resetToolInventories();
            });
    connect(&settings, &SettingsStore::developerPolicyChanged, this,
            [this, &settings, review] { sessions_->setProjectPolicy(settings.developerPolicy(), review); });
    connect(&settings, &SettingsStore::ignoredFoldersChanged, this,
            [this, &settings, review] { sessions_->setIgnoredFolders(settings.ignoredFolders(), review); });
    if (QCoreApplication* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &RootView::willTerminate);

    // Volume events already reach the sessions: the monitor watches the mount table from its
    // construction. The disk-change follower and the restore need the Review store; the Trash and
    // Recovery models' disk-change handlers and the history pass after the restore are the Review
    // tray's slot. The first Recovery load, once the saved list is back, is the launch's
    // history retention pass.
    if (review) {
        follower_ = std::make_unique<DiskChangeFollower>(*sessions_, *review);
        review->setOnDiskChange([this](const DiskChange& change) { follower_->apply(change); });
        if (recovery_)
            recovery_->onDiskChange = [this](const DiskChange& change) { follower_->apply(change); };
        if (trash_)
            trash_->onDiskChange = [this](const DiskChange& change) { follower_->apply(change); };
        review->restore([recovery = QPointer<RecoveryModel>(recovery_.get())] {
            if (recovery)
                recovery->load();
        });
    } else if (recovery_) {
        recovery_->load();
    }
}

void RootView::startupScanBegan() {
    if (services_.clearToolChecks)
        services_.clearToolChecks();
    if (services_.resetToolInventories)
        services_.resetToolInventories();
    if (services_.review)
        services_.review->clearMovedPaths();
}

void RootView::willTerminate() {
    if (services_.review)
        services_.review->flush();
}

void RootView::setWide(bool wide) {
    if (wide == isWide_)
        return;
    isWide_ = wide;
    Q_EMIT isWideChanged();
}

void RootView::fillSlot(SidebarSection section, QObject* model) {
    // Handed to QML through a method: without this the engine would take it as its own to collect.
    QJSEngine::setObjectOwnership(model, QJSEngine::CppOwnership);
    sectionModels_[std::size_t(section)] = model;
}

QObject* RootView::sectionModel(const QString& section) const {
    const auto parsed = parse<SidebarSection>(section.toStdString());
    return parsed ? sectionModel(*parsed) : nullptr;
}

int RootView::toolTipDelay() const {
    const auto stored = UserDefaults::integer(*services_.defaults, toolTipDelayKey);
    return stored ? static_cast<int>(*stored) : registeredToolTipDelay;
}

} // namespace kelvarin
