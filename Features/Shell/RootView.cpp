#include "Features/Shell/RootView.h"

#include "Features/Review/ReviewStore.h"
#include "Features/Review/ToolChecks.h"
#include "Features/Settings/UserDefaults.h"
#include "Features/Shell/ReviewStoreLink.h"
#include "Features/Updates/AppUpdater.h"
#include "Features/Updates/CrashReporter.h"
#include "Features/Updates/UpdateConfiguration.h"
#include "FileSystemPrimitives/FileSystemEnvironment.h"
#include "Rules/RuleSet.h"

#include <QCoreApplication>

#include <cstdlib>

namespace kelvarin {

RootView::Services RootView::Services::production() {
    Services services;
    services.defaults = &UserDefaults::standard();
    services.settings = &SettingsStore::shared();
    services.makeSessions = [](const SettingsStore& settings) {
        RuleSet rules = RuleSet::builtInWithPlaces(FileSystemEnvironment::homeFolderOrRoot(),
                                                   FileSystemEnvironment::temporaryDirectory());
        auto deps = ScanSession::Dependencies::production("/", rules);
        auto startup = std::make_shared<ScanSession>("/", std::move(rules), settings.developerPolicy(),
                                                     settings.ignoredFolders(), std::move(deps));
        auto factory = ScanSessions::defaultFactory(startup);
        return std::make_unique<ScanSessions>(std::move(startup),
                                              std::make_unique<VolumeMonitor>(VolumeList::mounted, true),
                                              ScopeCoverage::system(), std::move(factory));
    };
    services.startUpdates = [] { AppUpdater::shared().start(UpdateConfiguration::load()); };
    services.startCrashReports = [] { CrashReporter::shared().start(); };
    // A new scan of the startup disk may find tools installed or removed since the last checks.
    services.clearToolChecks = [] { ToolChecks::shared().reset(); };
    static ReviewStoreLink review(ReviewStore::shared());
    services.review = &review;
    services.reviewStore = &ReviewStore::shared();
    return services;
}

RootView::RootView(Services services, QObject* parent) : QObject(parent), services_(std::move(services)) {
    QSettings& defaults = *services_.defaults;
    SettingsStore& settings = *services_.settings;
    // The tool-tip delay is registered in memory only (toolTipDelay()).
    if (services_.startUpdates)
        services_.startUpdates();
    if (services_.startCrashReports)
        services_.startCrashReports();

    // The startup session over "/" with the settings' policy and ignored folders, and the set of
    // sessions whose factory shares its rules.
    sessions_ = services_.makeSessions(settings);

    // The launch disk; the handler that remembers later selections comes after, so the launch
    // selection itself never rewrites the remembered disk.
    sessions_->openRememberedDisk(settings.launchDisk(), RememberedDisk::read(defaults));
    sessions_->rememberSelectedDisk(defaults);

    // History provider, history queue, Review store and the Recovery and Trash models: the
    // Review subsystem's slot. The store takes the settings' ignored folders.
    if (services_.review)
        services_.review->setIgnoredFolders(settings.ignoredFolders());

    onboarding_ =
        std::make_unique<OnboardingModel>(defaults, services_.fullDiskAccess, services_.openAccessSettings);

    // Large files, Explorer scope and Explorer, Applications, Developer, Overview, System Cleanup,
    // Leftovers and Duplicates: each section's slot, in this order, filled when its model lands.
    overview_ = std::make_unique<OverviewModel>(*sessions_);
    if (services_.reviewStore) {
        auto deps = DuplicatesModel::Dependencies::production();
        deps.reader = services_.duplicateReader;
        deps.ignored = [&settings] { return settings.ignoredFolders(); };
        duplicates_ = std::make_unique<DuplicatesModel>(*sessions_->startupSession(), *services_.reviewStore,
                                                        std::move(deps));
    }

    navigator_ = std::make_unique<SectionNavigator>(nullptr, nullptr, nullptr, defaults);
    // The Overview's cards and places lead into other sections; the navigator makes the trip.
    connect(overview_.get(), &OverviewModel::linkFollowed, navigator_.get(), &SectionNavigator::follow);
}

RootView::~RootView() {
    if (services_.review && follower_)
        services_.review->setOnDiskChange({});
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
    connect(&settings, &SettingsStore::developerPolicyChanged, this,
            [this, &settings, review] { sessions_->setProjectPolicy(settings.developerPolicy(), review); });
    connect(&settings, &SettingsStore::ignoredFoldersChanged, this,
            [this, &settings, review] { sessions_->setIgnoredFolders(settings.ignoredFolders(), review); });
    if (QCoreApplication* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &RootView::willTerminate);

    // Volume events already reach the sessions: the monitor watches the mount table from its
    // construction. The disk-change follower and the restore need the Review store; the Trash and
    // Recovery models' disk-change handlers and the history pass after the restore are the Review
    // subsystem's slot.
    if (review) {
        follower_ = std::make_unique<DiskChangeFollower>(*sessions_, *review);
        review->setOnDiskChange([this](const DiskChange& change) { follower_->apply(change); });
        review->restore([] {});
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

int RootView::toolTipDelay() const {
    const auto stored = UserDefaults::integer(*services_.defaults, toolTipDelayKey);
    return stored ? static_cast<int>(*stored) : registeredToolTipDelay;
}

} // namespace kelvarin
