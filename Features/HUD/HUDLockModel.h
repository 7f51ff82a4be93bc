#pragma once

#include "DesignSystem/HUDLockState.h"

#include <QObject>
#include <QQmlParserStatus>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace kelvarin {

// The Full Disk Access card's lock phase. It asks the probe when it comes on screen and each
// time the application becomes active again; it never polls. Linux has no such gate, so the
// default probe answers granted and there is no settings pane to open: "Unlock" opens nothing
// and moves the card to waiting, as with a missing link.
class HUDLockModel : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(QString phase READ phase NOTIFY changed)
    Q_PROPERTY(bool opened READ opened NOTIFY changed)
    Q_PROPERTY(bool granted READ granted NOTIFY changed)
    Q_PROPERTY(QUrl settingsLink READ settingsLink WRITE setSettingsLink NOTIFY settingsLinkChanged)
public:
    explicit HUDLockModel(QObject* parent = nullptr);

    QString phase() const;
    HUDLockPhase lockPhase() const { return state_.phase(); }
    bool opened() const { return state_.opened(); }
    bool granted() const { return state_.isGranted(); }
    QUrl settingsLink() const { return settingsLink_; }
    void setSettingsLink(const QUrl& link);

    // The section's FullDiskAccess.canRead; called synchronously on the main thread.
    void setProbe(std::function<bool()> probe);

    Q_INVOKABLE void recheck();
    Q_INVOKABLE void openSettings();
    // Return: unlocks while locked, retries once granted (the card emits retryRequested).
    Q_INVOKABLE bool pressReturn();

    void classBegin() override {}
    void componentComplete() override { recheck(); }

signals:
    void changed();
    void settingsLinkChanged();
    void retryRequested();

private:
    void apply(const std::function<void()>& change);

    HUDLockState state_;
    std::function<bool()> probe_;
    QUrl settingsLink_;
};

} // namespace kelvarin
