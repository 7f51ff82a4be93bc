/*
 * Shows files selected in the desktop's file manager and falls back to opening their folder. Views
 * enter with path keys, which are turned into exact paths and join the same route as C++ callers.
 * A background task checks the paths and builds their URIs, touching no member; its result comes
 * back to the object, which drops it unless it belongs to the newest request. The desktop then
 * answers through a callback, and that answer sets or clears the failure text views can bind to.
 */
#include "Features/Review/ReviewReveal.h"
#include "Features/Resources/FileTexts.h"
#include "Features/Resources/Texts.h"
#include "FileSystemPrimitives/FileSystemEnvironment.h"
#include "FileSystemPrimitives/PathComponents.h"

#include "FileSystemPrimitives/FolderWithoutLinks.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QJSEngine>
#include <QLoggingCategory>
#include <QPointer>
#include <QQmlEngine>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace kelvarin {

namespace {

Q_LOGGING_CATEGORY(revealLog, "kelvarin.reveal")

// The session bus's FileManager1; a desktop without it gets the folder opened instead.
class SessionBusDesktop final : public RevealDesktop {
public:
    // Calls `done` at once when there is no session bus, otherwise later from the watcher. A file
    // manager that has not answered within 3000 ms counts as an error, which lets the caller try
    // the folder.
    void showItems(const QStringList& uris, std::function<void(bool)> done) override {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
        call << uris << QString();
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected()) {
            done(false);
            return;
        }
        // The watcher has no parent and so frees itself once finished, with deleteLater because it
        // is still emitting the signal at that point.
        auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 3000));
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                         [done = std::move(done)](QDBusPendingCallWatcher* finished) {
                             done(!finished->isError());
                             finished->deleteLater();
                         });
    }
    bool openFolder(const QString& uri) override { return QDesktopServices::openUrl(QUrl(uri)); }
};

} // namespace

ReviewReveal::ReviewReveal(std::unique_ptr<RevealDesktop> desktop, QObject* parent)
    : QObject(parent), desktop_(std::move(desktop)) {}

ReviewReveal::~ReviewReveal() = default;

ReviewReveal& ReviewReveal::shared() {
    // Made on the first call and never deleted, so it outlives any QML engine that uses it.
    static ReviewReveal* service = new ReviewReveal(std::make_unique<SessionBusDesktop>());
    return *service;
}

ReviewReveal* ReviewReveal::create(QQmlEngine*, QJSEngine*) {
    ReviewReveal* service = &shared();
    // The engine would otherwise own what a singleton's create returns and delete the shared
    // service along with itself.
    QJSEngine::setObjectOwnership(service, QJSEngine::CppOwnership);
    return service;
}

// Returns nothing when the path may be shown. The text is tested first, then the parent is opened
// without following links, and last the item is looked up inside that open folder.
std::optional<RevealRefusal> ReviewReveal::check(const std::string& path) {
    if (path.empty() || path.front() != '/' || path.find('\0') != std::string::npos)
        return RevealRefusal::notAbsolute;
    const std::string_view name = withoutTrailingSlashes(path);
    // The root has no parent to open and no last component to look up.
    if (name == "/")
        return std::nullopt;
    const UniqueFd parent = openFolderWithoutLinks(std::string(parentOf(name)));
    // errno is read straight after the failed open, before another call can change it. Failures
    // other than ELOOP, a folder without permission included, count as missing.
    if (!parent)
        return errno == ELOOP ? RevealRefusal::throughLink : RevealRefusal::missing;
    // The item itself may be a link: it is what the caller named, and it is shown, not followed.
    struct stat status {};
    const std::string last(lastComponent(name));
    // Looking the name up from the open parent avoids resolving the folders above it a second
    // time. A link whose target is gone still passes.
    if (::fstatat(parent.get(), last.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        return RevealRefusal::missing;
    return std::nullopt;
}

QString ReviewReveal::fileURI(std::string_view path) {
    const QByteArray bytes(path.data(), static_cast<qsizetype>(path.size()));
    return QStringLiteral("file://") + QString::fromLatin1(bytes.toPercentEncoding("/"));
}

QString ReviewReveal::folderURI(std::string_view path) {
    return fileURI(parentOf(path));
}

ReviewReveal::Checked ReviewReveal::checked(const std::vector<std::string>& paths) {
    Checked out;
    for (const std::string& path : paths) {
        if (const auto refusal = check(path)) {
            qCInfo(revealLog) << "not revealing a path:" << static_cast<int>(*refusal);
            continue;
        }
        // An empty list means no path has passed yet, so the folder belongs to the first accepted
        // path: if the first of three is missing, the second gives it.
        if (out.uris.isEmpty()) {
            out.folder = folderURI(path);
            // Told as every other screen tells it: a home reached through a link as $HOME names it.
            out.where = FileSystemEnvironment::inNamedHome(parentOf(withoutTrailingSlashes(path)));
        }
        out.uris << fileURI(path);
    }
    return out;
}

void ReviewReveal::reveal(const std::vector<std::string>& paths) {
    // An empty request launches nothing, so a reveal still being checked stays the latest and is
    // shown.
    if (paths.empty())
        return;
    latest_ = tasks_.launch(
        "kelvarin.reveal", [paths](std::stop_token) { return checked(paths); },
        [this](MainThreadTasks::Task task, Checked result) {
            // If a second reveal is launched while the first is being checked, latest_ holds the
            // second task and the first one's result is dropped here.
            if (task == latest_)
                showChecked(std::move(result));
        });
}

void ReviewReveal::showChecked(Checked checked) {
    // When every path was refused, nothing opens and the failure text stays as it was.
    if (checked.uris.isEmpty())
        return;
    // The answer can come seconds later, when this object may be gone, so the callback holds a
    // QPointer and tests it before touching a member.
    desktop_->showItems(checked.uris, [self = QPointer<ReviewReveal>(this), folder = checked.folder,
                                       where = checked.where](bool shown) {
        if (!self)
            return;
        // The folder is opened only if the items were not shown; success of either clears an
        // earlier failure.
        if (shown || self->desktop_->openFolder(folder)) {
            self->setFailure({});
            return;
        }
        qCInfo(revealLog) << "no file manager took the items, nor their folder";
        self->setFailure(Texts::filled("No file manager could show it. It is in %@",
                                       QString::fromUtf8(where.data(), qsizetype(where.size()))));
    });
}

void ReviewReveal::clearFailure() {
    setFailure({});
}

void ReviewReveal::setFailure(const QString& failure) {
    // An unchanged text emits no signal, so the same failure twice in a row notifies views once.
    if (failure_ == failure)
        return;
    failure_ = failure;
    emit failureChanged();
}

// A key that names no path is logged and left out while the others go on. If none is left, reveal
// returns without doing anything.
void ReviewReveal::show(const QStringList& pathKeys) {
    std::vector<std::string> exact;
    for (const QString& key : pathKeys) {
        auto path = pathOfKey(key);
        if (!path) {
            qCInfo(revealLog) << "not revealing a path:" << static_cast<int>(RevealRefusal::notExact);
            continue;
        }
        exact.push_back(std::move(*path));
    }
    reveal(exact);
}

} // namespace kelvarin
