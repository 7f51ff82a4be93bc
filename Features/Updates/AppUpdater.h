#pragma once

#include "Features/Updates/UpdateComponent.h"
#include "Features/Updates/UpdateConfiguration.h"
#include "Features/Updates/UpdateState.h"

#include <QDateTime>
#include <QLoggingCategory>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

class QJSEngine;
class QQmlEngine;

namespace kelvarin {

Q_DECLARE_LOGGING_CATEGORY(updatesLog)

class AppUpdater;

// The component's delegate. It holds its updater weakly: when the updater is gone every event
// has no effect and gives its fixed answer.
class UpdaterEvents final : public UpdaterDelegate {
public:
    explicit UpdaterEvents(AppUpdater& owner);
    UpdaterEvents() = delete;

    bool mayPerformCheck(UpdateCheckKind kind) override;
    void didFindValidUpdate(const UpdateItem& item) override;
    void didNotFindUpdate() override;
    void didFailToDownload(const UpdateItem& item, const UpdateError& error) override;
    void didAbort(const UpdateError& error) override;
    bool willInstallOnQuit(const UpdateItem& item, const std::function<void()>& installNow) override;
    void didFinishUpdateCycle(UpdateCheckKind kind, const std::optional<UpdateError>& error) override;
    bool supportsGentleReminders() override;
    bool shouldShowScheduledUpdate(const UpdateItem& item, bool inImmediateFocus) override;
    void willHandleShowingUpdate(bool willShow, const UpdateItem& item) override;
    void willFinishUpdateSession() override;
    void askToRelaunch(const UpdateItem& item, std::function<void(bool relaunch)> answer) override;

private:
    AppUpdater* owner() const;
    QPointer<AppUpdater> owner_;
};

// The application's one object for software updates: starts the component when the
// configuration allows it and turns its events into the state the rail's pill, the update
// command and the Updates section read. Main thread only.
class AppUpdater : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool isRunning READ isRunning NOTIFY isRunningChanged)
    Q_PROPERTY(bool checksAutomatically READ checksAutomatically WRITE setChecksAutomatically NOTIFY
                   checksAutomaticallyChanged)
    Q_PROPERTY(bool downloadsAutomatically READ downloadsAutomatically WRITE setDownloadsAutomatically NOTIFY
                   downloadsAutomaticallyChanged)
    // Invalid while no check has been recorded.
    Q_PROPERTY(QDateTime lastCheck READ lastCheckValue NOTIFY lastCheckChanged)
    // "idle", "checking", "downloading" or "failed".
    Q_PROPERTY(QString activity READ activityName NOTIFY stateChanged)
    Q_PROPERTY(QString downloadingVersion READ downloadingVersion NOTIFY stateChanged)
    Q_PROPERTY(bool hasOffer READ hasOffer NOTIFY stateChanged)
    Q_PROPERTY(QString offerVersion READ offerVersion NOTIFY stateChanged)
    Q_PROPERTY(bool offerIsDownloaded READ offerIsDownloaded NOTIFY stateChanged)
    // True while the window asks whether to relaunch now for a downloaded update.
    Q_PROPERTY(bool isAskingToRelaunch READ isAskingToRelaunch NOTIFY relaunchQuestionChanged)

public:
    explicit AppUpdater(UpdateComponentFactory factory, QObject* parent = nullptr);
    ~AppUpdater() override;

    // Made on first use with the Linux component.
    static AppUpdater& shared();
    static AppUpdater* create(QQmlEngine*, QJSEngine*);

    // Starts the component when the configuration is usable; a second call changes nothing.
    void start(const UpdateConfiguration& configuration);
    Q_INVOKABLE void checkForUpdates();
    Q_INVOKABLE void setChecksAutomatically(bool on);
    Q_INVOKABLE void setDownloadsAutomatically(bool on);
    void refresh();
    // The window's answer to the relaunch question; a second answer changes nothing.
    Q_INVOKABLE void answerRelaunch(bool relaunch);
    // After the event loop has ended: installs a downloaded update (and starts it when asked to).
    void finishAfterQuit();

    const UpdateState& state() const { return state_; }
    std::optional<QDateTime> lastCheck() const { return lastCheck_; }
    bool checksAutomatically() const { return checksAutomatically_; }
    bool downloadsAutomatically() const { return downloadsAutomatically_; }
    bool isRunning() const { return isRunning_; }
    bool checkIsInBackground() const { return checkIsInBackground_; }

    QDateTime lastCheckValue() const { return lastCheck_.value_or(QDateTime()); }
    QString activityName() const;
    QString downloadingVersion() const;
    bool hasOffer() const { return state_.offer.has_value(); }
    QString offerVersion() const { return state_.offer ? state_.offer->version : QString(); }
    bool offerIsDownloaded() const { return state_.offer && state_.offer->isDownloaded; }
    bool isAskingToRelaunch() const { return static_cast<bool>(relaunchAnswer_); }

signals:
    void stateChanged();
    void lastCheckChanged();
    void checksAutomaticallyChanged();
    void downloadsAutomaticallyChanged();
    void isRunningChanged();
    void relaunchQuestionChanged();

private:
    friend class UpdaterEvents;
    void setState(UpdateState state);
    void setActivity(UpdateActivity activity);
    void setOffer(std::optional<UpdateOffer> offer);
    void fail(const UpdateError& error);

    UpdateComponentFactory factory_;
    UpdateState state_;
    std::optional<QDateTime> lastCheck_;
    bool checksAutomatically_ = false;
    bool downloadsAutomatically_ = false;
    std::unique_ptr<UpdaterEvents> events_;
    std::unique_ptr<UpdateComponent> controller_;
    bool checkIsInBackground_ = false;
    bool isRunning_ = false;
    std::function<void(bool)> relaunchAnswer_;
};

} // namespace kelvarin
