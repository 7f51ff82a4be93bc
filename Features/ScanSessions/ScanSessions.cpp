/*
 * Keeps the sessions for the startup disk, the root opened last and the root on show, and keeps
 * them in step with the mounted volumes. Roots asked for by path are brought to canonical form,
 * compared with the sessions already held, and otherwise made by the factory and recorded in made_
 * with the volume they were made on. made_ holds weak pointers only, so startup_, other_,
 * selected_ or an outside holder must keep a session alive. Volume events arrive through the
 * monitor's callback, pick sessions by root path and use the recorded volume to tell a returning
 * disk from another one at the same place.
 */
#include "Features/ScanSessions/ScanSessions.h"

#include "FileSystemPrimitives/FileSystemEnvironment.h"
#include "FileSystemPrimitives/PathComponents.h"
#include "FileSystemPrimitives/ThreadStart.h"
#include "Rules/SystemVersion.h"
#include "StorageEngine/MountTable.h"

#include <QCoreApplication>
#include <QPointer>

#include <algorithm>
#include <cstdlib>

namespace kelvarin {

ScopeCoverage ScopeCoverage::system() {
    ScopeCoverage coverage;
    // covers compares these entries with normalised mount points, so an entry in any other form
    // would not be recognised.
    if (const auto joined =
            VolumeList::separateHome(MountTable::current(), FileSystemEnvironment::homeFolderOrRoot()))
        coverage.firmlinks.push_back(*joined);
    // Reads the mount table anew on each call, so coverage follows disks that come and go. The
    // joined home is still in this list; covers drops it.
    coverage.mountPoints = [] {
        std::vector<std::string> points;
        for (const MountTable::Mount& mount : MountTable::current().mounts)
            points.push_back(normalizedPath(mount.mountPoint));
        return points;
    };
    return coverage;
}

// A path is covered when it lies within the root and both have the same nearest mount point. With
// "/" and "/mnt/usb" mounted, "/mnt/usb/a" gets "/mnt/usb" while root "/" gets "/", so it is not
// covered. With a joined "/home", that point is dropped, "/home/x" falls back to "/" and is
// covered. If either path does not resolve, the answer is false.
bool ScopeCoverage::covers(std::string_view path, std::string_view root) const {
    const auto p = resolve(normalizedPath(path));
    const auto r = resolve(normalizedPath(root));
    if (!p || !r)
        return false;
    const std::string P = normalizedPath(*p);
    const std::string R = normalizedPath(*r);
    if (!pathLiesWithin(P, R))
        return false;
    std::vector<std::string> points;
    for (const std::string& point : mountPoints ? mountPoints() : std::vector<std::string>{}) {
        const std::string normal = normalizedPath(point);
        // The joined home file system belongs to "/": crossing into it keeps a path covered.
        if (std::ranges::find(firmlinks, normal) == firmlinks.end())
            points.push_back(normal);
    }
    return longestMountPoint(P, points) == longestMountPoint(R, points);
}

// The startup parameter is already moved from when selected_ is set, so selected_ copies the
// member startup_, which has to stay declared before it. The monitor must not be null.
ScanSessions::ScanSessions(std::shared_ptr<ScanSession> startup, std::unique_ptr<VolumeMonitor> monitor,
                           ScopeCoverage coverage, Factory makeSession, QObject* parent)
    : QObject(parent), startup_(std::move(startup)), monitor_(std::move(monitor)),
      coverage_(std::move(coverage)), makeSession_(std::move(makeSession)), selected_(startup_) {
    monitor_->onEvent = [this](const VolumeEvent& event) { deliver(event); };
}

ScanSessions::~ScanSessions() {
    // The callback holds a bare this, so it is cleared before the members go.
    monitor_->onEvent = {};
}

// The weak pointer keeps the factory from prolonging the startup session's life. Rules, policy and
// ignored folders are read when a session is made, not when the factory is, so later sessions
// start with the current settings. If the startup session is gone, they start with empty or
// default ones.
ScanSessions::Factory ScanSessions::defaultFactory(std::weak_ptr<ScanSession> startup) {
    return [startup](const std::string& root) {
        const auto held = startup.lock();
        RuleSet rules = held ? held->rules() : RuleSet::empty();
        InactivityPolicy policy = held ? held->projectPolicy() : InactivityPolicy{};
        IgnoredFolders ignored = held ? held->ignoredFolders() : IgnoredFolders{};
        // Must come before rules is moved into the session. No firmlinks are passed, so only the
        // startup session's scans enter the separate home.
        auto deps = ScanSession::Dependencies::production(root, rules);
        return std::make_shared<ScanSession>(root, std::move(rules), std::move(policy), std::move(ignored),
                                             std::move(deps));
    };
}

std::unique_ptr<ScanSessions> ScanSessions::makeDefault(const IgnoredFolders& ignored,
                                                        const InactivityPolicy& policy) {
    RuleSet rules = RuleSet::builtInWithPlaces(FileSystemEnvironment::homeFolderOrRoot(),
                                               FileSystemEnvironment::temporaryDirectory());
    ScopeCoverage coverage = ScopeCoverage::system();
    // The separate home is part of the startup disk: its scans enter it.
    auto deps = ScanSession::Dependencies::production("/", rules, coverage.firmlinks);
    auto startup = std::make_shared<ScanSession>("/", std::move(rules), policy, ignored, std::move(deps));
    // Takes its weak pointer before startup is moved into the registry below.
    auto factory = defaultFactory(startup);
    return std::make_unique<ScanSessions>(std::move(startup),
                                          std::make_unique<VolumeMonitor>(VolumeList::mounted, true),
                                          std::move(coverage), std::move(factory));
}

// Records the volume the root lies on now, which later tells whether the same disk has come back.
// The monitor's lister is asked for a fresh list when there is one, else its stored volumes are
// used. Entries of sessions that have ended are swept out first.
std::shared_ptr<ScanSession> ScanSessions::registered(std::shared_ptr<ScanSession> session) {
    std::erase_if(made_, [](const auto& entry) { return entry.second.session.expired(); });
    const auto volume =
        VolumeList::volume(coverage_.canonical(session->rootPath()),
                           coverage_.mountPoints ? coverage_.mountPoints() : std::vector<std::string>{},
                           monitor_->list() ? monitor_->list()() : monitor_->volumes());
    made_[session.get()] = Made{session, volume};
    return session;
}

void ScanSessions::setOther(std::shared_ptr<ScanSession> session) {
    if (session == other_)
        return;
    other_ = std::move(session);
    Q_EMIT otherChanged();
}

// Scans the path in an existing session if it is the startup root or the connected other_ one. An
// unreachable path gets a session but no scan, and other_ stays as it is. Otherwise a new session
// takes the place of other_, and the old one is released before the new scan starts.
std::shared_ptr<ScanSession> ScanSessions::open(const std::string& path) {
    const std::string P = coverage_.canonical(path);
    if (P == coverage_.canonical(startup_->rootPath())) {
        startup_->scan();
        return startup_;
    }
    if (other_ && other_->rootPath() == P && !other_->isDisconnected()) {
        other_->scan();
        return other_;
    }
    if (isUnreachable(P)) {
        const auto found = candidates(P);
        return found.empty() ? makeSession(P) : found.front();
    }
    auto made = registered(makeSession_(P));
    // This copy keeps the old session alive after setOther, so that release can stop it and hand
    // it to the handlers.
    auto old = other_;
    setOther(made);
    // The selection must not stay on a session about to be released. If "/mnt/a" was both other_
    // and selected and "/mnt/b" is opened, the selection moves to a fresh, unscanned session for
    // "/mnt/a". If the selected session already has the opened root, the new session takes its
    // place.
    if (selected_ != startup_ && selected_->rootPath() == P)
        setSelected(made);
    else if (old && old == selected_)
        setSelected(makeSession(old->rootPath()));
    if (old)
        release(old);
    made->scan();
    return made;
}

// Changes what is shown without starting a scan. Without matchVolume a disconnected session for
// the path is preferred, then the first one found. With it, a session is passed over only when its
// recorded volume and the one now at the path are both known and differ.
void ScanSessions::select(const std::string& path, bool matchVolume) {
    const std::string P = coverage_.canonical(path);
    if (P == coverage_.canonical(startup_->rootPath())) {
        setSelected(startup_);
        return;
    }
    const auto found = candidates(P);
    std::optional<MountedVolume> volume;
    if (matchVolume) {
        volume = volumeAt(P);
    } else {
        for (const auto& session : found) {
            if (session->isDisconnected()) {
                setSelected(session);
                return;
            }
        }
    }
    for (const auto& session : found) {
        const auto entry = made_.find(session.get());
        if (!volume || entry == made_.end() || !entry->second.volume ||
            isSameVolume(*entry->second.volume, *volume)) {
            setSelected(session);
            return;
        }
    }
    setSelected(makeSession(P));
}

std::shared_ptr<ScanSession> ScanSessions::makeSession(const std::string& path) {
    const std::string P = coverage_.canonical(path);
    auto session = registered(makeSession_(P));
    // A root that does not resolve still gets a session, which starts out disconnected.
    if (!coverage_.resolve(normalizedPath(session->rootPath())))
        session->markDisconnected();
    return session;
}

std::shared_ptr<ScanSession> ScanSessions::session(const std::string& path) const {
    if (coverage_.covers(path, startup_->rootPath()))
        return startup_;
    if (other_ && coverage_.covers(path, other_->rootPath()))
        return other_;
    return nullptr;
}

// Returns the monitor's current entry rather than the recorded one. Both the path and the identity
// must match, so a disk mounted elsewhere, or another disk at the same path, gives none. The
// startup session has no entry in made_ and is found by "/".
std::optional<MountedVolume> ScanSessions::mountedVolume(const ScanSession& session) const {
    const auto& volumes = monitor_->volumes();
    if (&session == startup_.get()) {
        const auto found = std::ranges::find(volumes, std::string("/"), &MountedVolume::path);
        return found == volumes.end() ? std::nullopt : std::optional(*found);
    }
    const auto entry = made_.find(&session);
    if (entry == made_.end() || !entry->second.volume)
        return std::nullopt;
    const MountedVolume& recorded = *entry->second.volume;
    for (const MountedVolume& volume : volumes) {
        if (volume.path == recorded.path && isSameVolume(recorded, volume))
            return volume;
    }
    return std::nullopt;
}

void ScanSessions::setSelected(std::shared_ptr<ScanSession> session) {
    if (session == selected_)
        return;
    selected_ = std::move(session);
    Q_EMIT selectedChanged();
    for (const auto& handler : selectHandlers)
        handler();
}

// The entry is erased before the handlers run, so they no longer find the session through its
// made_ entry in allSessions.
void ScanSessions::release(const std::shared_ptr<ScanSession>& session) {
    session->stop();
    made_.erase(session.get());
    for (const auto& handler : releaseHandlers)
        handler(session);
}

std::vector<std::shared_ptr<ScanSession>> ScanSessions::allSessions() const {
    std::vector<std::shared_ptr<ScanSession>> sessions{startup_};
    for (const auto& [key, entry] : made_) {
        if (auto session = entry.session.lock())
            sessions.push_back(std::move(session));
    }
    return sessions;
}

void ScanSessions::setIgnoredFolders(const IgnoredFolders& folders, ReviewLink* review) {
    // Every live session, also those neither startup, other nor selected.
    for (const auto& session : allSessions())
        session->setIgnoredFolders(folders);
    // A session given straight to setSelected may have no entry in made_, so these two are set
    // directly as well. One session can therefore receive the same values more than once.
    if (other_)
        other_->setIgnoredFolders(folders);
    selected_->setIgnoredFolders(folders);
    if (review)
        review->setIgnoredFolders(folders);
}

void ScanSessions::setProjectPolicy(const InactivityPolicy& policy, ReviewLink* review) {
    // The startup session's policy stands for that of all sessions: if it is equal, none of them
    // is touched.
    if (policy == startup_->projectPolicy())
        return;
    for (const auto& session : allSessions())
        session->setProjectPolicy(policy);
    if (other_)
        other_->setProjectPolicy(policy);
    selected_->setProjectPolicy(policy);
    if (review)
        review->applyProjectPolicy(policy, startup_->lastScan().value_or(std::chrono::system_clock::now()));
}

// Writes on later selection changes, not at the call itself. The handler keeps a reference, so
// defaults must outlive it. Selecting the startup disk forgets the stored one; a session without a
// mounted volume leaves it unchanged.
void ScanSessions::rememberSelectedDisk(QSettings& defaults) {
    selectHandlers.push_back([this, &defaults] {
        if (selected_ == startup_) {
            RememberedDisk::forget(defaults);
            return;
        }
        const auto volume = mountedVolume(*selected_);
        if (volume && volume->path != "/")
            RememberedDisk{volume->id, volume->name, volume->path}.write(defaults);
    });
}

void ScanSessions::openRememberedDisk(LaunchDisk launchDisk,
                                      const std::optional<RememberedDisk>& remembered) {
    if (launchDisk != LaunchDisk::lastUsed || !remembered)
        return;
    const auto volume = remembered->match(monitor_->volumes());
    if (volume && volume->path != "/")
        select(volume->path, true);
}

// Gives at most two sessions, other_ first, and one only when both are the same. Roots are
// compared as plain strings, so the path must already be canonical.
std::vector<std::shared_ptr<ScanSession>> ScanSessions::candidates(const std::string& path) const {
    std::vector<std::shared_ptr<ScanSession>> found;
    for (const auto& session : {other_, selected_}) {
        if (session && session != startup_ && session->rootPath() == path &&
            std::ranges::find(found, session) == found.end())
            found.push_back(session);
    }
    return found;
}

std::optional<MountedVolume> ScanSessions::volumeAt(const std::string& path) const {
    for (const MountedVolume& volume : monitor_->volumes()) {
        if (coverage_.canonical(volume.path) == path)
            return volume;
    }
    return std::nullopt;
}

// An unmounted disk can leave its empty folder behind, so a path that resolves may still be
// unreachable. That holds only if at least one session other than the startup one has this root,
// and each such session is disconnected with a recorded volume whose path is no longer listed.
// With no such session, a path that resolves counts as reachable.
bool ScanSessions::isUnreachable(const std::string& path) const {
    if (!coverage_.resolve(normalizedPath(path)))
        return true;
    bool any = false;
    for (const auto& session : allSessions()) {
        if (session == startup_ || session->rootPath() != path)
            continue;
        any = true;
        const auto entry = made_.find(session.get());
        if (!session->isDisconnected() || entry == made_.end() || !entry->second.volume)
            return false;
        const std::string recorded = normalizedPath(entry->second.volume->path);
        if (std::ranges::find(monitor_->volumes(), recorded, &MountedVolume::path) !=
            monitor_->volumes().end())
            return false;
    }
    return any;
}

// The path is tried as given and resolved. If "/media/x" links to "/mnt/x", a root "/mnt/x/photos"
// lies only within the resolved form.
bool ScanSessions::isOnVolume(const ScanSession& session, const std::string& path) const {
    return pathLiesWithin(session.rootPath(), normalizedPath(path)) ||
           pathLiesWithin(session.rootPath(), coverage_.canonical(path));
}

// Only stops the work; the sessions are marked disconnected by volumeDidUnmount.
void ScanSessions::volumeWillUnmount(const std::string& path) {
    if (normalizedPath(path) == "/")
        return;
    for (const auto& session : allSessions()) {
        if (isOnVolume(*session, path))
            session->stop();
    }
}

void ScanSessions::volumeDidUnmount(const std::string& path) {
    if (normalizedPath(path) == "/")
        return;
    for (const auto& session : allSessions()) {
        if (isOnVolume(*session, path))
            session->markDisconnected();
    }
}

// Reconnects a session unless its recorded volume and the one now listed at the path are both
// known and differ. If the monitor does not list the path yet, the path alone decides.
void ScanSessions::volumeDidMount(const std::string& path) {
    const std::string P = normalizedPath(path);
    if (P == "/")
        return;
    const auto& volumes = monitor_->volumes();
    const auto current = std::ranges::find(volumes, P, &MountedVolume::path);
    for (const auto& session : allSessions()) {
        if (!session->isDisconnected() || !isOnVolume(*session, path))
            continue;
        const auto entry = made_.find(session.get());
        if (current != volumes.end() && entry != made_.end() && entry->second.volume &&
            !isSameVolume(*entry->second.volume, *current))
            continue; // another disk now sits at that path
        session->setDisconnected(false);
    }
}

void ScanSessions::deliver(const VolumeEvent& event) {
    std::visit(
        [this](const auto& change) {
            using Change = std::decay_t<decltype(change)>;
            if constexpr (std::is_same_v<Change, VolumeEvent::Mounted>) {
                volumeDidMount(change.path);
            } else if constexpr (std::is_same_v<Change, VolumeEvent::Renamed>) {
                // A rename is handled as an unmount followed by a mount. Session roots never
                // change, so sessions under the old path are disconnected, and those under the new
                // path can reconnect.
                volumeDidUnmount(change.oldPath);
                volumeDidMount(change.newPath);
            } else {
                // Seen after the fact: whatever still runs there is stopped as it is marked.
                volumeDidUnmount(change.path);
            }
        },
        event.value);
}

std::string ScanSessions::displayName(const ScanSession& session) const {
    if (const auto volume = mountedVolume(session); volume && !volume->name.empty())
        return volume->name;
    if (session.volume() && !session.volume()->name.empty())
        return session.volume()->name;
    if (session.rootPath() == "/")
        return "/";
    return std::string(lastComponent(session.rootPath()));
}

QString ScanSessions::displayNameOf(ScanSession* session) const {
    return session ? QString::fromStdString(displayName(*session)) : QString();
}

void ScanSessions::refreshVolumes(std::function<void()> done) {
    // The lister is copied here so that the thread never touches this object. The result is queued
    // to the application object, which lets the check for a destroyed registry run on the main
    // thread.
    VolumeList::Lister list = monitor_->list();
    startThread("ScanSessions.volumes", [self = QPointer<ScanSessions>(this), list = std::move(list),
                                         done = std::move(done)]() mutable {
        auto volumes = list ? list() : std::vector<MountedVolume>{};
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, volumes = std::move(volumes), done = std::move(done)]() mutable {
                if (!self)
                    return;
                // Stored before done is called, so that done sees the new list.
                self->monitor().setVolumes(std::move(volumes));
                if (done)
                    done();
            },
            Qt::QueuedConnection);
    }).detach();
}

} // namespace kelvarin
