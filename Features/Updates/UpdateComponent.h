#pragma once

#include "Features/Updates/UpdateConfiguration.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace kelvarin {

// The kinds of check the component tells apart; only a scheduled one runs in the background.
enum class UpdateCheckKind { userInitiated, scheduled };

struct UpdateItem {
    QString displayVersion;
    friend bool operator==(const UpdateItem&, const UpdateItem&) = default;
};

struct UpdateError {
    // A check that was cancelled or superseded; the application ignores aborts with it.
    static constexpr int cancelled = 1001;
    int code = 0;
    QString description;
};

// What the component tells the application, on the main thread, in the order it happens.
class UpdaterDelegate {
public:
    virtual ~UpdaterDelegate() = default;
    virtual bool mayPerformCheck(UpdateCheckKind kind) = 0;
    virtual void didFindValidUpdate(const UpdateItem& item) = 0;
    virtual void didNotFindUpdate() = 0;
    virtual void didFailToDownload(const UpdateItem& item, const UpdateError& error) = 0;
    virtual void didAbort(const UpdateError& error) = 0;
    // Answering false leaves the installation to the component, at quit; `installNow` is then
    // never called.
    virtual bool willInstallOnQuit(const UpdateItem& item, const std::function<void()>& installNow) = 0;
    virtual void didFinishUpdateCycle(UpdateCheckKind kind, const std::optional<UpdateError>& error) = 0;
    // The user-driver side: whether the application shows scheduled updates itself.
    virtual bool supportsGentleReminders() = 0;
    virtual bool shouldShowScheduledUpdate(const UpdateItem& item, bool inImmediateFocus) = 0;
    virtual void willHandleShowingUpdate(bool willShow, const UpdateItem& item) = 0;
    virtual void willFinishUpdateSession() = 0;
    // A downloaded update waits and the user asked to go on with it: the application asks whether
    // to relaunch now. `answer(true)` quits the application in order and starts the new build;
    // `answer(false)` leaves the update to be installed at the next quit.
    virtual void askToRelaunch(const UpdateItem& item, std::function<void(bool relaunch)> answer) = 0;
};

// The software-update component, as far as the application uses it. Made started.
class UpdateComponent {
public:
    virtual ~UpdateComponent() = default;
    // Whether the component has an updater; every setting read through an absent one is false.
    virtual bool hasUpdater() const = 0;
    virtual bool automaticallyChecksForUpdates() const = 0;
    virtual void setAutomaticallyChecksForUpdates(bool on) = 0;
    virtual bool automaticallyDownloadsUpdates() const = 0;
    virtual void setAutomaticallyDownloadsUpdates(bool on) = 0;
    virtual std::optional<QDateTime> lastUpdateCheckDate() const = 0;
    // A check on the user's behalf; with an update already on offer it goes on with it.
    virtual void checkForUpdates() = 0;
    // Called once the event loop has ended and the application has written its state: a
    // downloaded update replaces the program, and starts when the user chose to relaunch.
    virtual void finishAfterQuit() = 0;
};

// Makes the started component for a usable configuration; null when the component declines
// (it then logs why) and updates stay off.
using UpdateComponentFactory =
    std::function<std::unique_ptr<UpdateComponent>(const UpdateConfiguration&, UpdaterDelegate&)>;

} // namespace kelvarin
