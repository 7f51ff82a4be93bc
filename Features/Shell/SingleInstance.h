#pragma once

#include "FileSystemPrimitives/UniqueFd.h"

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <filesystem>
#include <memory>

class QLocalServer;

namespace kelvarin {

// One program per user: the first launch owns the application's name on the session bus and the
// locks of the data folder (a lock file, and the folder itself where no lock file can be made); a
// later launch asks that owner to raise its window and ends, so two copies never share one history.
// Without a bus (or with an owner that does not answer there) the locks decide, and the request to
// raise goes over a local socket beside them.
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
    // Claims `name` on `bus` and the locks of `lockFolder` (made 0700 when missing), or asks the
    // copy holding them to raise its window. Waits for it at most `timeoutMs`, running the event
    // loop meanwhile.
    static Claim claim(QDBusConnection bus, const QString& name, const std::filesystem::path& lockFolder,
                       int timeoutMs = 3000);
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

    QDBusConnection bus_;
    QString name_;
    bool ownsName_ = false;
    UniqueFd folderLock_;
    UniqueFd lock_;
    QLocalServer* server_ = nullptr;
};

} // namespace kelvarin
