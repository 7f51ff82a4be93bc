/*
 * Feeds outside events into the lock state and tells the views when it moves. Changes to the state
 * go through apply(), which compares it before and after; the probe is asked only in recheck().
 */
#include "HUDLockModel.h"

#include <QDesktopServices>
#include <QGuiApplication>

namespace kelvarin {

HUDLockModel::HUDLockModel(QObject* parent) : QObject(parent), probe_([] { return true; }) {
    // Without a GUI application the cast gives null and no recheck follows activation.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive)
                recheck();
        });
}

QString HUDLockModel::phase() const {
    return QString::fromLatin1(name(state_.phase()));
}

void HUDLockModel::setSettingsLink(const QUrl& link) {
    if (settingsLink_ == link)
        return;
    settingsLink_ = link;
    emit settingsLinkChanged();
}

void HUDLockModel::setProbe(std::function<bool()> probe) {
    // The new probe is not asked here; its answer counts from the next recheck().
    probe_ = std::move(probe);
}

void HUDLockModel::apply(const std::function<void()>& change) {
    const HUDLockState before = state_;
    change();
    // A recheck that leaves phase and opened as they were emits nothing.
    if (before.phase() != state_.phase() || before.opened() != state_.opened())
        emit changed();
}

void HUDLockModel::recheck() {
    // An empty probe counts as not granted; calling it would throw.
    apply([&] { state_.recheck(probe_ && probe_()); });
}

void HUDLockModel::openSettings() {
    if (settingsLink_.isValid() && !settingsLink_.isEmpty())
        QDesktopServices::openUrl(settingsLink_);
    apply([&] { state_.openSettings(); });
}

// The result tells the caller whether the key was used. A retry only emits the signal and leaves
// the lock state alone.
bool HUDLockModel::pressReturn() {
    switch (state_.returnAction()) {
    case HUDLockState::ReturnAction::openSettings:
        openSettings();
        return true;
    case HUDLockState::ReturnAction::retry:
        emit retryRequested();
        return true;
    case HUDLockState::ReturnAction::none:
        return false;
    }
    return false;
}

} // namespace kelvarin
