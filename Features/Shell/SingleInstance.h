#pragma once

#include "FileSystemPrimitives/ThreadStart.h"
#include "FileSystemPrimitives/UniqueFd.h"

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <filesystem>
#include <functional>
#include <memory>

class QLocalServer;

namespace kelvarin {

// One program per user: the first launch owns the application's name on the session bus and the
// locks of the data folder (a lock file, and the folder itself where no lock file can be made); a
// later launch asks that owner to raise its window and ends, so two copies never share one history.
// Without a bus (or with an owner that does not answer there) the locks decide, and the request to
// raise goes over a local socket beside them. A copy still building its window answers once it is
// up, so a launch waits longer for it than for one that runs.
class SingleInstance final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")

public:
    enum class Outcome {
        first,       // this launch holds the lock (or the name) and goes on
        handedOver,  // the other copy raised its window: this launch ends
        unreachable, // another copy holds the lock but did not answer: this launch says so and ends
        alone,       // neither a bus nor the lock could be had: go on
    };
    struct Facts {
        bool busConnected = false;
        bool registered = false;     // the name was free and is now ours
        bool ownerAnswered = false;  // the owner took the request to raise its window
        bool lockOpened = false;     // a lock could be had: the lock file, or its folder itself
        bool lockTaken = false;      // ... and no other copy held one
        bool holderAnswered = false; // the holder took the request over the local socket
    };
    static Outcome decide(const Facts& facts);

    struct Claim {
        Outcome outcome = Outcome::alone;
        std::unique_ptr<SingleInstance> owner; // only for `first`; releases name and lock when destroyed
    };
    // What a launch that lost the lock goes through; tests act at these points.
    enum class Step {
        locksTried,      // both locks were tried, and what was taken is still held
        waitingForStart, // the answer's bound has passed and the holder is still starting
    };
    // How long a launch waits for the copy it found.
    struct Patience {
        int answerMs = 3000; // a copy whose window is up answers at once
        // A copy still building its window (slow on a busy machine) answers once it is up; one that
        // takes longer than this from the launch's start is taken for hung.
        int startMs = 30000;
        std::function<void(Step)> watch;
    };
    // Claims `name` on `bus` and the locks of `lockFolder` (made 0700 when missing), or asks the
    // copy holding them to raise its window, running the event loop while it waits.
    static Claim claim(QDBusConnection bus, const QString& name, const std::filesystem::path& lockFolder,
                       const Patience& patience);
    // The same with the usual patience.
    static Claim claim(QDBusConnection bus, const QString& name, const std::filesystem::path& lockFolder);
    // The program's data folder ($XDG_DATA_HOME/kelvarin), where the history and its lock are;
    // empty when it is not known.
    static std::filesystem::path lockFolder();

    ~SingleInstance() override;

    static const QString objectPath;

public slots:
    // The standard activation: another launch (or the desktop) asks for the window.
    Q_SCRIPTABLE void Activate(const QVariantMap& platformData);

signals:
    void activationRequested();

private:
    SingleInstance(QDBusConnection bus, QString name);
    // Listens beside the held lock for launches without a bus.
    void listen(const std::filesystem::path& socket);
    // Tells launches through the lock file that this copy is building its window, until its event
    // loop first runs.
    void tellStarting();

    QDBusConnection bus_;
    QString name_;
    bool ownsName_ = false;
    UniqueFd folderLock_;
    UniqueFd lock_;
    QLocalServer* server_ = nullptr;
    LeavableThread tellRunning_;
};

} // namespace kelvarin
