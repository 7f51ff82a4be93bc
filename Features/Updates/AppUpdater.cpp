/*
 * Stands between the update component and the interface. Events from the component reach
 * `UpdaterEvents`, which changes its owner's state; calls from the interface go through
 * `AppUpdater` to the component. Each change of activity or offer passes through `setState`, which
 * replaces the whole state and signals once. The two settings and the last check date are copies
 * that `refresh` reads back from the component. Checks, settings and the work after quitting do
 * nothing until `start` has made a component.
 */
#include "Features/Updates/AppUpdater.h"

#include "Features/Updates/LinuxUpdateComponent.h"

#include <QCoreApplication>
#include <QJSEngine>
#include <QThread>

#include <utility>

namespace kelvarin {

Q_LOGGING_CATEGORY(updatesLog, "kelvarin.updates")

namespace {

bool onMainThread() {
    const QCoreApplication* application = QCoreApplication::instance();
    // Without an application object there is no main thread to compare with, so the call is
    // accepted.
    return application == nullptr || QThread::currentThread() == application->thread();
}

} // namespace

// MARK: UpdaterEvents

UpdaterEvents::UpdaterEvents(AppUpdater& owner) : owner_(&owner) {}

// Each event goes through here before it touches the updater. Null means the wrong thread or an
// updater already destroyed, and callers must then leave the state alone.
AppUpdater* UpdaterEvents::owner() const {
    if (!onMainThread()) {
        qCCritical(updatesLog, "Update event delivered off the main thread; ignored");
        return nullptr;
    }
    return owner_.data();
}

bool UpdaterEvents::mayPerformCheck(UpdateCheckKind kind) {
    if (AppUpdater* updater = owner()) {
        // Remembered for `didFindValidUpdate`, which is not told what kind of check found the
        // update.
        updater->checkIsInBackground_ = kind == UpdateCheckKind::scheduled;
        // A check that begins during a download must not wipe the download and its version from
        // the state.
        if (updater->state_.activity.kind != UpdateActivity::Kind::downloading)
            updater->setActivity({UpdateActivity::Kind::checking, {}});
    }
    return true;
}

void UpdaterEvents::didFindValidUpdate(const UpdateItem& item) {
    AppUpdater* updater = owner();
    if (updater == nullptr)
        return;
    // Only a scheduled check with automatic downloads on is shown as downloading straight away.
    // `controller_` is tested because `start` hands out this delegate before it stores the
    // component.
    const bool automatic = updater->checkIsInBackground_ && updater->controller_ &&
                           updater->controller_->hasUpdater() &&
                           updater->controller_->automaticallyDownloadsUpdates();
    const auto& offer = updater->state_.offer;
    // This version is already downloaded, so no new download is announced; `didFinishUpdateCycle`
    // later clears the checking activity.
    if (offer && offer->isDownloaded && offer->version == item.displayVersion)
        return;
    updater->setActivity(automatic ? UpdateActivity::downloading(item.displayVersion)
                                   : UpdateActivity{UpdateActivity::Kind::idle, {}});
}

void UpdaterEvents::didNotFindUpdate() {
    AppUpdater* updater = owner();
    if (updater == nullptr)
        return;
    UpdateState state = updater->state_;
    // An offer that is only announced is out of date now, while a downloaded one still waits to be
    // installed and stays.
    if (state.offer && !state.offer->isDownloaded)
        state.offer.reset();
    state.activity = {};
    updater->setState(state);
    updater->refresh();
}

void UpdaterEvents::didFailToDownload(const UpdateItem&, const UpdateError& error) {
    if (AppUpdater* updater = owner())
        updater->fail(error);
}

void UpdaterEvents::didAbort(const UpdateError& error) {
    // A cancelled check is no failure; the end of the cycle clears its activity.
    if (error.code == UpdateError::cancelled)
        return;
    if (AppUpdater* updater = owner())
        updater->fail(error);
}

bool UpdaterEvents::willInstallOnQuit(const UpdateItem& item, const std::function<void()>&) {
    if (AppUpdater* updater = owner())
        updater->setState({.activity = {}, .offer = UpdateOffer{item.displayVersion, true}});
    // The callback for installing at once is not kept; a downloaded update waits for
    // `finishAfterQuit`.
    return false;
}

void UpdaterEvents::didFinishUpdateCycle(UpdateCheckKind, const std::optional<UpdateError>&) {
    AppUpdater* updater = owner();
    if (updater == nullptr)
        return;
    // Only a check is cleared here, so a failure or a running download stays visible after the
    // cycle.
    if (updater->state_.activity.kind == UpdateActivity::Kind::checking)
        updater->setActivity({});
    updater->refresh();
}

bool UpdaterEvents::supportsGentleReminders() {
    // Called just for its thread check, which logs a delivery off the main thread; the answer is
    // the same either way.
    owner();
    return true;
}

bool UpdaterEvents::shouldShowScheduledUpdate(const UpdateItem&, bool) {
    owner();
    // The component is told not to show the update itself; `willHandleShowingUpdate` then puts it
    // in the state as an offer.
    return false;
}

void UpdaterEvents::willHandleShowingUpdate(bool willShow, const UpdateItem& item) {
    AppUpdater* updater = owner();
    if (updater == nullptr || willShow)
        return;
    // A downloaded offer is further along than an announced one and must not be replaced by it.
    if (updater->state_.offer && updater->state_.offer->isDownloaded)
        return;
    UpdateState state = updater->state_;
    state.offer = UpdateOffer{item.displayVersion, false};
    if (state.activity.kind == UpdateActivity::Kind::checking)
        state.activity = {};
    updater->setState(state);
}

void UpdaterEvents::willFinishUpdateSession() {
    AppUpdater* updater = owner();
    if (updater == nullptr)
        return;
    // An announced offer ends with its session; a downloaded one outlives it.
    if (updater->state_.offer && !updater->state_.offer->isDownloaded)
        updater->setOffer(std::nullopt);
}

void UpdaterEvents::askToRelaunch(const UpdateItem&, std::function<void(bool)> answer) {
    AppUpdater* updater = owner();
    if (updater == nullptr || !answer)
        return;
    // Read before the new callback is stored: a question that replaces an open one leaves
    // `isAskingToRelaunch` true, so there is no change to signal.
    const bool wasAsking = updater->isAskingToRelaunch();
    updater->relaunchAnswer_ = std::move(answer);
    if (!wasAsking)
        emit updater->relaunchQuestionChanged();
}

// MARK: AppUpdater

AppUpdater::AppUpdater(UpdateComponentFactory factory, QObject* parent)
    : QObject(parent), factory_(std::move(factory)) {}

AppUpdater::~AppUpdater() {
    // The component goes first: it may still hold the delegate.
    controller_.reset();
    events_.reset();
}

AppUpdater& AppUpdater::shared() {
    // Allocated and not deleted here, so no static destructor runs for it at exit, when the Qt
    // application object may be gone.
    static AppUpdater* const updater = new AppUpdater(LinuxUpdateComponent::factory());
    return *updater;
}

AppUpdater* AppUpdater::create(QQmlEngine*, QJSEngine*) {
    AppUpdater* updater = &shared();
    // Without this the QML engine could take ownership and delete the object that `shared` still
    // hands out.
    QJSEngine::setObjectOwnership(updater, QJSEngine::CppOwnership);
    return updater;
}

void AppUpdater::start(const UpdateConfiguration& configuration) {
    if (controller_)
        return;
    if (!configuration.isUsable()) {
        // No feed at all is a normal way to run without updates and stays silent; a feed with
        // unusable settings is logged.
        if (configuration.hasFeed())
            qCCritical(updatesLog,
                       "Updates are off: a feed but a missing or invalid key, or settings ADR 0024 forbids");
        return;
    }
    // Both objects stay local until the factory succeeds, so a failed start leaves the updater as
    // it was and can be tried again. Moving the pointer later does not move the delegate, so the
    // reference given to the factory remains valid.
    auto events = std::make_unique<UpdaterEvents>(*this);
    auto controller = factory_ ? factory_(configuration, *events) : nullptr;
    if (!controller)
        return; // the component said why
    events_ = std::move(events);
    controller_ = std::move(controller);
    isRunning_ = true;
    emit isRunningChanged();
    refresh();
}

void AppUpdater::refresh() {
    if (!controller_ || !controller_->hasUpdater())
        return;
    // Each copy is stored before its signal, so a listener reads the new value, and an unchanged
    // value sends no signal.
    if (const bool value = controller_->automaticallyChecksForUpdates(); value != checksAutomatically_) {
        checksAutomatically_ = value;
        emit checksAutomaticallyChanged();
    }
    if (const bool value = controller_->automaticallyDownloadsUpdates(); value != downloadsAutomatically_) {
        downloadsAutomatically_ = value;
        emit downloadsAutomaticallyChanged();
    }
    if (const auto value = controller_->lastUpdateCheckDate(); value != lastCheck_) {
        lastCheck_ = value;
        emit lastCheckChanged();
    }
}

void AppUpdater::checkForUpdates() {
    if (!controller_)
        return;
    // An offer or a running download stays as shown. The activity is set before the call, so
    // events raised during it have the last word.
    if (!state_.offer && state_.activity.kind != UpdateActivity::Kind::downloading)
        setActivity({UpdateActivity::Kind::checking, {}});
    controller_->checkForUpdates();
}

void AppUpdater::setChecksAutomatically(bool on) {
    if (!controller_)
        return;
    if (controller_->hasUpdater())
        controller_->setAutomaticallyChecksForUpdates(on);
    // Reads the setting back instead of assuming `on` took effect, so the property shows what the
    // component holds.
    refresh();
}

void AppUpdater::setDownloadsAutomatically(bool on) {
    if (!controller_)
        return;
    if (controller_->hasUpdater())
        controller_->setAutomaticallyDownloadsUpdates(on);
    refresh();
}

void AppUpdater::answerRelaunch(bool relaunch) {
    if (!relaunchAnswer_)
        return;
    // Emptied before the signal and the call, so listeners already see the question closed. If
    // either leads back here, the same answer is not given twice, and a new question asked from
    // the callback is not erased.
    const auto answer = std::exchange(relaunchAnswer_, {});
    emit relaunchQuestionChanged();
    answer(relaunch);
}

void AppUpdater::finishAfterQuit() {
    if (controller_)
        controller_->finishAfterQuit();
}

QString AppUpdater::activityName() const {
    return QString::fromLatin1(name(state_.activity.kind));
}

QString AppUpdater::downloadingVersion() const {
    // The version counts only during a download; in other activities the text is empty.
    return state_.activity.kind == UpdateActivity::Kind::downloading ? state_.activity.version : QString();
}

void AppUpdater::setState(UpdateState state) {
    // Observers hear of every assignment, as the state is one observed value.
    state_ = std::move(state);
    emit stateChanged();
}

void AppUpdater::setActivity(UpdateActivity activity) {
    // Works on a copy of the whole state, so the offer comes through unchanged.
    UpdateState state = state_;
    state.activity = std::move(activity);
    setState(std::move(state));
}

void AppUpdater::setOffer(std::optional<UpdateOffer> offer) {
    UpdateState state = state_;
    state.offer = std::move(offer);
    setState(std::move(state));
}

void AppUpdater::fail(const UpdateError& error) {
    qCWarning(updatesLog, "Update check or download failed: %s", qUtf8Printable(error.description));
    // Replaces only the activity: an offer already made survives a failed check.
    setActivity({UpdateActivity::Kind::failed, {}});
    refresh();
}

} // namespace kelvarin
