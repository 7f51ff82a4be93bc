/*
 * Keeps the folder the Explorer shows and finds the scan session to read it from. A path is made
 * canonical and then classed: shared when the startup session's root covers it, otherwise own,
 * with the volume that holds it. An own scope reads the other session if that covers it, then the
 * session kept for an unscanned folder, then the startup session. Two answers that need the mount
 * table are cached until the volumes change. Checks of folders from the dialog run on other
 * threads, and their results are applied here by number, so a late one is dropped.
 */
#include "Features/Explorer/ExplorerScopeModel.h"

#include "Features/Resources/ChosenFolder.h"
#include "Features/Resources/FileTexts.h"
#include "Features/Resources/Texts.h"
#include "Features/ScanSessions/ScanSessions.h"
#include "FileSystemPrimitives/PathComponents.h"
#include "FileSystemPrimitives/PathNormalisation.h"

#include <QPointer>
#include <QVariantMap>

namespace kelvarin {

namespace {

// Under a root by text alone: equal, the root is "/", or the root and "/" begin the path. Covers
// the folders of a disk whose mount points are gone.
bool liesUnderByText(std::string_view path, std::string_view root) {
    if (path == root || root == "/")
        return path.starts_with('/');
    // The slash test keeps siblings apart: "/mnt/a" holds "/mnt/a/b" but not "/mnt/ab".
    return path.size() > root.size() && path.starts_with(root) && path[root.size()] == '/';
}

} // namespace

// The first match wins, so the root of a mounted volume shows the volume's name rather than its
// last path component. Only a volume both internal and not removable gets the internal symbol.
ExplorerScope::Label ExplorerScope::label(const std::string& home, const QString& startupName) const {
    if (kind == Case::own && volume && volume->path == path)
        return {QString::fromStdString(volume->name),
                volume->isInternal && !volume->isRemovable ? "internaldrive" : "externaldrive"};
    if (path == "/")
        return {startupName, "internaldrive"};
    if (path == home)
        return {Texts::text("Home"), "house"};
    return {QString::fromStdString(std::string(lastComponent(path))), "folder"};
}

// The initialisers depend on the order in which the class declares the fields: canonical() reads
// sessions_, and scope_ is made from startupRoot_.
ExplorerScopeModel::ExplorerScopeModel(ScanSessions& sessions, const std::string& home, QObject* parent)
    : QObject(parent), sessions_(sessions), home_(canonical(home)), namedHome_(home),
      startupRoot_(canonical(sessions.startup()->rootPath())), scope_(ExplorerScope::shared(startupRoot_)) {
    // The handler stays in the sessions' list after this model is gone; the QPointer is null by
    // then, which makes the call do nothing.
    sessions_.releaseHandlers.push_back([model = QPointer<ExplorerScopeModel>(this)](const auto& session) {
        if (model)
            model->sessionDidRelease(session);
    });
    // The answers kept below depend on the mounted volumes: another listing drops them.
    connect(&sessions_.monitor(), &VolumeMonitor::volumesChanged, this, [this] {
        covering_.reset();
        homeChoice_.reset();
    });
}

std::string ExplorerScopeModel::canonical(const std::string& path) const {
    return sessions_.coverage().canonical(path);
}

std::optional<MountedVolume> ExplorerScopeModel::volumeHolding(const std::string& canonicalPath) const {
    // The mount point source may be unset; the lookup then gets an empty list.
    const auto& coverage = sessions_.coverage();
    return VolumeList::volume(canonicalPath,
                              coverage.mountPoints ? coverage.mountPoints() : std::vector<std::string>{},
                              sessions_.monitor().volumes());
}

const std::string& ExplorerScopeModel::startupRoot() const {
    return startupRoot_;
}

ExplorerScope ExplorerScopeModel::resolve(const ExplorerScope& given) const {
    const std::string path = canonical(given.path);
    // Coverage is asked first, so a folder within the startup scan becomes shared even when it was
    // given as own, and its volume is dropped.
    if (sessions_.coverage().covers(path, sessions_.startup()->rootPath()))
        return ExplorerScope::shared(path);
    // A volume that came with the scope is kept, which saves reading the mount table again.
    if (given.kind == ExplorerScope::Case::own && given.volume)
        return ExplorerScope::own(path, given.volume);
    return ExplorerScope::own(path, volumeHolding(path));
}

std::vector<ExplorerScope> ExplorerScopeModel::choices() const {
    // The home's entry resolves paths and reads the mount table: made again only for other volumes.
    const std::vector<MountedVolume>& volumes = sessions_.monitor().volumes();
    if (!homeChoice_)
        homeChoice_ = resolve(ExplorerScope::shared(home_));
    std::vector<ExplorerScope> choices{ExplorerScope::shared(startupRoot()), *homeChoice_};
    for (const MountedVolume& volume : volumes) {
        // The startup entry already stands for "/".
        if (volume.path != "/")
            choices.push_back(ExplorerScope::own(volume.path, volume));
    }
    return choices;
}

bool ExplorerScopeModel::sessionCovers(const ScanSession& session, const std::string& path) const {
    const std::string& root = session.rootPath();
    // The text comparison counts only for a disconnected session, whose paths may no longer
    // resolve; with the disk present, coverage alone decides.
    return path == root || sessions_.coverage().covers(path, root) ||
           (session.isDisconnected() && liesUnderByText(path, root));
}

std::shared_ptr<ScanSession> ExplorerScopeModel::coveringSession() const {
    if (scope_.kind == ExplorerScope::Case::shared)
        return nullptr;
    const auto& other = sessions_.other();
    if (!other)
        return nullptr;
    // The key is made of values, not the session pointer: another session with the same root and
    // connection state reuses the answer, while the pointer returned is always the current one.
    if (!covering_ || covering_->path != scope_.path || covering_->root != other->rootPath() ||
        covering_->isDisconnected != other->isDisconnected())
        covering_ = Covering{.path = scope_.path,
                             .root = other->rootPath(),
                             .isDisconnected = other->isDisconnected(),
                             .covers = sessionCovers(*other, scope_.path)};
    return covering_->covers ? other : nullptr;
}

std::shared_ptr<ScanSession> ExplorerScopeModel::session() const {
    if (scope_.kind == ExplorerScope::Case::own) {
        // The covering session goes first, so a scan that reaches the scope takes over from the
        // unscanned session even before that is cleared.
        if (auto covering = coveringSession())
            return covering;
        if (unscanned_)
            return unscanned_;
    }
    return sessions_.startup();
}

bool ExplorerScopeModel::isDisconnected() const {
    if (scope_.kind == ExplorerScope::Case::shared)
        return false;
    if (auto covering = coveringSession())
        return covering->isDisconnected();
    return unscanned_ && unscanned_->isDisconnected();
}

std::string ExplorerScopeModel::rootPath() const {
    if (scope_.kind == ExplorerScope::Case::shared)
        return scope_.path;
    const auto covering = coveringSession();
    if (!covering)
        return scope_.path;
    const std::string& sessionRoot = covering->rootPath();
    // The tree may name its root differently from the session. With session root "/mnt/d", tree
    // root "/run/d" and scope "/mnt/d/x", the rest "/x" gives "/run/d/x". Without a result the
    // session's own root is used. The cut is capped at the scope's length because substr throws
    // beyond it.
    const std::string base = covering->result() ? covering->result()->tree.rootPath : sessionRoot;
    if (scope_.path == sessionRoot)
        return base;
    // The scope lies under the session's root: its rest goes onto the result's root.
    return base + scope_.path.substr(std::min(sessionRoot.size(), scope_.path.size()));
}

ExplorerScope::Label ExplorerScopeModel::label() const {
    return scope_.label(home_, startupName());
}

QString ExplorerScopeModel::startupName() const {
    // As the disk island names it: an unlabelled startup disk reads "/", never a blank title.
    return QString::fromStdString(sessions_.displayName(*sessions_.startup()));
}

bool ExplorerScopeModel::isWholeDisk() const {
    if (scope_.kind == ExplorerScope::Case::shared)
        return scope_.path == startupRoot();
    return scope_.volume && scope_.volume->path == scope_.path;
}

// The count belongs to a whole session, so it is given only when the scope is that session's root;
// for a folder further down it would include denials elsewhere.
std::optional<std::int64_t> ExplorerScopeModel::deniedCount() const {
    if (scope_.kind == ExplorerScope::Case::shared && scope_.path != startupRoot())
        return std::nullopt;
    if (const auto covering = coveringSession(); covering && covering->rootPath() != scope_.path)
        return std::nullopt;
    return session()->permissionDeniedCount();
}

void ExplorerScopeModel::setScope(ExplorerScope scope) {
    if (scope == scope_)
        return;
    scope_ = std::move(scope);
    Q_EMIT scopeChanged();
}

void ExplorerScopeModel::setUnscanned(std::shared_ptr<ScanSession> session) {
    unscanned_ = std::move(session);
    Q_EMIT unscannedChanged();
}

void ExplorerScopeModel::choose(const ExplorerScope& given, bool scan) {
    const ExplorerScope resolved = resolve(given);
    const bool own = resolved.kind == ExplorerScope::Case::own;
    // Choosing the current scope again is not always idle: an own scope that is uncovered or
    // disconnected goes on, so the same menu entry can start its scan.
    if (resolved == scope_ && !(own && (!coveringSession() || isDisconnected())))
        return;
    // The scope is set first because coveringSession() and isDisconnected() below answer for the
    // current scope, not for the one passed in.
    setScope(resolved);
    setUnscanned(nullptr);
    if (!own || (coveringSession() && !isDisconnected()))
        return;
    if (scan)
        sessions_.open(resolved.path);
    // Asked anew, since open() may have changed the answer. Without a covering session the
    // Explorer would fall back to the startup session, which does not cover this folder.
    if (!coveringSession())
        setUnscanned(sessions_.makeSession(resolved.path));
}

void ExplorerScopeModel::scanAgain() {
    if (scope_.kind == ExplorerScope::Case::shared) {
        sessions_.startup()->scan();
        return;
    }
    if (isDisconnected())
        return;
    const auto covering = coveringSession();
    // Scans the covering session's whole root again, not just the folder shown inside it.
    sessions_.open(covering ? covering->rootPath() : scope_.path);
    if (coveringSession())
        setUnscanned(nullptr);
}

ExplorerScope ExplorerScopeModel::scopeForReveal(const std::string& path) const {
    std::shared_ptr<ScanSession> session = sessions_.session(path);
    if (!session) {
        const auto& other = sessions_.other();
        // Catches a path on a disk that is gone, which the session lookup above did not match; it
        // is compared by text with the disconnected session's root.
        if (other && other->isDisconnected() && liesUnderByText(normalizedPath(path), other->rootPath()))
            session = other;
    }
    if (session) {
        if (session == sessions_.startup())
            return ExplorerScope::shared(startupRoot());
        // Returning the current scope as it stands keeps its volume, which a scope made from the
        // path alone lacks.
        if (scope_.path == session->rootPath())
            return scope_;
        return ExplorerScope::own(session->rootPath());
    }
    const auto volume = volumeHolding(canonical(path));
    if (volume && volume->path != "/")
        return ExplorerScope::own(volume->path, volume);
    return ExplorerScope::shared(startupRoot());
}

void ExplorerScopeModel::sessionDidRelease(const std::shared_ptr<ScanSession>& session) {
    if (scope_.kind != ExplorerScope::Case::own || !session)
        return;
    // Acts only when the released session held the scope and no other covers it now. The new
    // session keeps the Explorer on this folder instead of letting it fall back to the startup
    // session.
    if (!liesUnderByText(scope_.path, session->rootPath()) || coveringSession())
        return;
    setUnscanned(sessions_.makeSession(scope_.path));
}

QVariantList ExplorerScopeModel::choiceEntries() const {
    QVariantList entries;
    const QString startup = startupName();
    for (const ExplorerScope& choice : choices()) {
        const ExplorerScope::Label shown = choice.label(home_, startup);
        entries.push_back(QVariantMap{{QStringLiteral("title"), shown.title},
                                      {QStringLiteral("symbol"), QString::fromStdString(shown.symbol)},
                                      {QStringLiteral("isCurrent"), choice == scope_}});
    }
    return entries;
}

void ExplorerScopeModel::chooseEntry(int index) {
    const std::vector<ExplorerScope> all = choices();
    // The list is built again here, so an index from an older menu may be past its end and is
    // ignored. The sign is tested before the cast, which would turn -1 into a huge number.
    if (index >= 0 && std::size_t(index) < all.size())
        choose(all[std::size_t(index)], true);
}

QUrl ExplorerScopeModel::homeURL() const {
    // The folder dialog shows the home the way the user names it; a folder chosen there is resolved.
    return fileURLOfPath(namedHome_);
}

void ExplorerScopeModel::chooseFolderURL(const QUrl& url) {
    // The URL's own bytes, never its text: the folder's name may not be UTF-8.
    const std::uint64_t asked = ++folderChoices_;
    folderChecks_.launch(
        "Explorer.folder", [url](std::stop_token) { return ChosenFolder::check(url); },
        [this, asked](MainThreadTasks::Task, std::expected<std::string, ChosenFolderRefusal> checked) {
            // Each choice takes the next number. If folder 1 is still being checked when folder 2
            // is chosen, the result for 1 finds the counter at 2 and is dropped, refusal included.
            if (asked != folderChoices_)
                return;
            if (!checked) {
                setChosenFolderRefusal(checked.error().text());
                return;
            }
            setChosenFolderRefusal({});
            choose(resolve(ExplorerScope::own(std::move(*checked))), true);
        });
}

void ExplorerScopeModel::setChosenFolderRefusal(QString text) {
    if (text == chosenFolderRefusal_)
        return;
    chosenFolderRefusal_ = std::move(text);
    Q_EMIT chosenFolderRefusalChanged();
}

} // namespace kelvarin
