#pragma once

#include "Features/ScanSessions/MountedVolume.h"
#include "Features/ScanSessions/ReviewLink.h"
#include "Features/ScanSessions/ScanSession.h"
#include "Features/ScanSessions/VolumeMonitor.h"
#include "Features/Settings/StoredValues.h"
#include "FileSystemPrimitives/PathNormalisation.h"

#include <QObject>
#include <QSettings>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kelvarin {

// Whether a path is covered by a scan root on the same file system. The separate home file
// system is joined to "/" (the Linux firmlink), so it never splits coverage.
struct ScopeCoverage {
    std::vector<std::string> firmlinks;
    std::function<std::vector<std::string>()> mountPoints;
    PathResolver resolve = realPathResolver;

    // The mount points of this process, firmlinks left out.
    static ScopeCoverage system();
    bool covers(std::string_view path, std::string_view root) const;
    std::string canonical(std::string_view path) const { return canonicalPath(path, resolve); }
};

// The window's one registry of scan sessions: the startup disk's, the last one opened for
// another root, and the one the screens show; volumes coming and going drive their connected
// state. Main thread only.
class ScanSessions : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the window")
    Q_PROPERTY(kelvarin::ScanSession* selected READ selectedSession NOTIFY selectedChanged)
    Q_PROPERTY(kelvarin::ScanSession* other READ otherSession NOTIFY otherChanged)
    Q_PROPERTY(kelvarin::ScanSession* startup READ startupSession CONSTANT)

public:
    using Factory = std::function<std::shared_ptr<ScanSession>(const std::string& root)>;

    // The startup session's root is "/"; `makeSession` makes every other one.
    ScanSessions(std::shared_ptr<ScanSession> startup, std::unique_ptr<VolumeMonitor> monitor,
                 ScopeCoverage coverage, Factory makeSession, QObject* parent = nullptr);
    ~ScanSessions() override;

    // The production registry: the engine-backed startup session over the built-in rules, joined
    // to a separate home file system, the mountinfo watcher and the real-path resolver.
    static std::unique_ptr<ScanSessions> makeDefault(const IgnoredFolders& ignored,
                                                     const InactivityPolicy& policy);
    // The factory: sessions share the startup session's rules, policy and ignored folders.
    static Factory defaultFactory(std::weak_ptr<ScanSession> startup);

    std::shared_ptr<ScanSession> open(const std::string& path);
    void select(const std::string& path, bool matchVolume);
    std::shared_ptr<ScanSession> makeSession(const std::string& path);
    std::shared_ptr<ScanSession> session(const std::string& path) const;
    std::optional<MountedVolume> mountedVolume(const ScanSession& session) const;
    void setSelected(std::shared_ptr<ScanSession> session);
    void release(const std::shared_ptr<ScanSession>& session);
    // Every live session takes the new values, not only the startup one.
    void setIgnoredFolders(const IgnoredFolders& folders, ReviewLink* review);
    void setProjectPolicy(const InactivityPolicy& policy, ReviewLink* review);
    void rememberSelectedDisk(QSettings& defaults);
    void openRememberedDisk(LaunchDisk launchDisk, const std::optional<RememberedDisk>& remembered);
    void volumeDidMount(const std::string& path);
    void volumeWillUnmount(const std::string& path);
    void volumeDidUnmount(const std::string& path);
    void deliver(const VolumeEvent& event);

    // Never empty: the volume name, the capacity's name, "/" or the root's last component.
    std::string displayName(const ScanSession& session) const;
    Q_INVOKABLE QString displayNameOf(kelvarin::ScanSession* session) const;

    const std::shared_ptr<ScanSession>& startup() const { return startup_; }
    const std::shared_ptr<ScanSession>& other() const { return other_; }
    const std::shared_ptr<ScanSession>& selected() const { return selected_; }
    VolumeMonitor& monitor() const { return *monitor_; }
    // Reads the mounted volumes on a thread of their own and stores them on the main thread, then
    // calls `done` there unless these sessions are gone. The thread is detached: statvfs on a dead
    // network mount may never return, and the window must not wait for it, not even when closing.
    void refreshVolumes(std::function<void()> done = {});
    const ScopeCoverage& coverage() const { return coverage_; }
    std::vector<std::shared_ptr<ScanSession>> allSessions() const;

    ScanSession* selectedSession() const { return selected_.get(); }
    ScanSession* otherSession() const { return other_.get(); }
    ScanSession* startupSession() const { return startup_.get(); }

    std::vector<std::function<void(const std::shared_ptr<ScanSession>&)>> releaseHandlers;
    std::vector<std::function<void()>> selectHandlers;

Q_SIGNALS:
    void selectedChanged();
    void otherChanged();

private:
    struct Made {
        std::weak_ptr<ScanSession> session;
        std::optional<MountedVolume> volume;
    };

    std::shared_ptr<ScanSession> registered(std::shared_ptr<ScanSession> session);
    std::vector<std::shared_ptr<ScanSession>> candidates(const std::string& path) const;
    std::optional<MountedVolume> volumeAt(const std::string& path) const;
    bool isUnreachable(const std::string& path) const;
    bool isOnVolume(const ScanSession& session, const std::string& path) const;
    void setOther(std::shared_ptr<ScanSession> session);

    std::shared_ptr<ScanSession> startup_;
    std::unique_ptr<VolumeMonitor> monitor_;
    ScopeCoverage coverage_;
    Factory makeSession_;
    std::shared_ptr<ScanSession> other_;
    std::shared_ptr<ScanSession> selected_;
    std::map<const ScanSession*, Made> made_;
};

} // namespace kelvarin
