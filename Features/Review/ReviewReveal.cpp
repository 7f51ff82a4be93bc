#include "Features/Review/ReviewReveal.h"
#include "FileSystemPrimitives/PathComponents.h"

#include "FileSystemPrimitives/UniqueFd.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QJSEngine>
#include <QLoggingCategory>
#include <QPointer>
#include <QQmlEngine>

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

namespace kelvarin {

namespace {

Q_LOGGING_CATEGORY(revealLog, "com.vostrel.Bralvik.reveal")

// The session bus's FileManager1; a desktop without it gets the folder opened instead.
class SessionBusDesktop final : public RevealDesktop {
public:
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
        auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 3000));
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                         [done = std::move(done)](QDBusPendingCallWatcher* finished) {
                             done(!finished->isError());
                             finished->deleteLater();
                         });
    }
    void openFolder(const QString& uri) override { QDesktopServices::openUrl(QUrl(uri)); }
};

// The folder above the item, opened without following a symbolic link anywhere on the way.
UniqueFd openParentWithoutLinks(const std::string& parent) {
    open_how how{};
    // No O_NOFOLLOW: with it a link as the last folder opens as the link itself and fails as
    // "not a folder"; without it every link on the way, the last included, fails with ELOOP.
    how.flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
    how.resolve = RESOLVE_NO_SYMLINKS;
    UniqueFd fd(static_cast<int>(retryOnInterrupt(
        [&] { return ::syscall(SYS_openat2, AT_FDCWD, parent.c_str(), &how, sizeof how); })));
    if (fd || errno != ENOSYS)
        return fd;
    // Kernels before openat2: walk the folders one by one, refusing a link at every step.
    UniqueFd at(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    std::string_view rest(parent);
    while (at && !rest.empty()) {
        while (!rest.empty() && rest.front() == '/')
            rest.remove_prefix(1);
        const std::size_t slash = rest.find('/');
        const std::string name(rest.substr(0, slash));
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
        if (name.empty())
            break;
        UniqueFd next(retryOnInterrupt(
            [&] { return ::openat(at.get(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC); }));
        struct stat status {};
        if (next && ::fstat(next.get(), &status) == 0 && !S_ISDIR(status.st_mode)) {
            // O_PATH with O_NOFOLLOW opens a link itself: tell it apart from a missing folder.
            errno = S_ISLNK(status.st_mode) ? ELOOP : ENOTDIR;
            next.reset();
        }
        at = std::move(next);
    }
    return at;
}

} // namespace

ReviewReveal::ReviewReveal(std::unique_ptr<RevealDesktop> desktop, QObject* parent)
    : QObject(parent), desktop_(std::move(desktop)) {}

ReviewReveal::~ReviewReveal() = default;

ReviewReveal& ReviewReveal::shared() {
    static ReviewReveal* service = new ReviewReveal(std::make_unique<SessionBusDesktop>());
    return *service;
}

ReviewReveal* ReviewReveal::create(QQmlEngine*, QJSEngine*) {
    ReviewReveal* service = &shared();
    QJSEngine::setObjectOwnership(service, QJSEngine::CppOwnership);
    return service;
}

std::optional<RevealRefusal> ReviewReveal::check(const std::string& path) {
    if (path.empty() || path.front() != '/' || path.find('\0') != std::string::npos)
        return RevealRefusal::notAbsolute;
    const std::string_view name = withoutTrailingSlashes(path);
    if (name == "/")
        return std::nullopt;
    const UniqueFd parent = openParentWithoutLinks(std::string(parentOf(name)));
    if (!parent)
        return errno == ELOOP ? RevealRefusal::throughLink : RevealRefusal::missing;
    // The item itself may be a link: it is what the caller named, and it is shown, not followed.
    struct stat status {};
    const std::string last(lastComponent(name));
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

std::size_t ReviewReveal::reveal(const std::vector<std::string>& paths) {
    QStringList uris;
    std::optional<QString> folder;
    for (const std::string& path : paths) {
        if (const auto refusal = check(path)) {
            qCInfo(revealLog) << "not revealing a path:" << static_cast<int>(*refusal);
            continue;
        }
        uris << fileURI(path);
        if (!folder)
            folder = folderURI(path);
    }
    if (uris.isEmpty())
        return 0;
    desktop_->showItems(uris, [self = QPointer<ReviewReveal>(this), folder = *folder](bool shown) {
        if (!shown && self)
            self->desktop_->openFolder(folder);
    });
    return static_cast<std::size_t>(uris.size());
}

void ReviewReveal::show(const QStringList& paths) {
    std::vector<std::string> exact;
    for (const QString& path : paths) {
        if (path.contains(QChar::ReplacementCharacter)) {
            qCInfo(revealLog) << "not revealing a path:" << static_cast<int>(RevealRefusal::notExact);
            continue;
        }
        exact.push_back(path.toStdString());
    }
    reveal(exact);
}

} // namespace kelvarin
