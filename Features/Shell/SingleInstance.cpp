#include "Features/Shell/SingleInstance.h"

#include "FileSystemPrimitives/ProgramFolders.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLoggingCategory>
#include <QTimer>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <optional>

namespace kelvarin {
namespace {

Q_LOGGING_CATEGORY(instanceLog, "kelvarin.shell")

const QByteArray activateLine = QByteArrayLiteral("activate\n");
const QByteArray answerLine = QByteArrayLiteral("ok\n");
// How long a launch that lost the lock waits before it asks or tries again.
constexpr qint64 retryPauseMs = 20;

QString socketName(const std::filesystem::path& socket) {
    return QFile::decodeName(socket.c_str());
}

// The folder the locks are in, made 0700 when missing; none when it cannot be had.
UniqueFd openLockFolder(const std::filesystem::path& folder) {
    if (folder.empty())
        return {};
    std::error_code error;
    std::filesystem::create_directories(folder.parent_path(), error);
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return {};
    return UniqueFd(retryOnInterrupt(
        [&] { return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC); }));
}

// The lock file in `folder`, opened without following a link and without waiting; none when the
// name holds anything but a regular file, or cannot be made (a read-only folder).
UniqueFd openLockFile(const UniqueFd& folder) {
    if (!folder)
        return {};
    UniqueFd file(retryOnInterrupt([&] {
        return ::openat(folder.get(), "instance.lock",
                        O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0600);
    }));
    struct stat facts {};
    if (!file || ::fstat(file.get(), &facts) != 0 || !S_ISREG(facts.st_mode))
        return {};
    return file;
}

// Whether the lock on `fd` was taken (false: another copy holds it); none when it cannot be locked
// at all (no descriptor, or a file system that locks no folders, as NFS).
std::optional<bool> takeLock(const UniqueFd& fd) {
    if (!fd)
        return std::nullopt;
    if (retryOnInterrupt([&] { return ::flock(fd.get(), LOCK_EX | LOCK_NB); }) == 0)
        return true;
    if (errno == EWOULDBLOCK)
        return false;
    return std::nullopt;
}

// Asks the copy listening on `socket` to raise its window; true once it answered.
bool askHolder(const std::filesystem::path& socket, int timeoutMs) {
    QLocalSocket client;
    QEventLoop loop;
    bool answered = false;
    QObject::connect(&client, &QLocalSocket::connected, &loop, [&] { client.write(activateLine); });
    QObject::connect(&client, &QLocalSocket::readyRead, &loop, [&] {
        if (client.canReadLine()) {
            answered = client.readLine() == answerLine;
            loop.quit();
        }
    });
    QObject::connect(&client, &QLocalSocket::errorOccurred, &loop, [&] { loop.quit(); });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    client.connectToServer(socketName(socket));
    // The holder may be this very process (tests): the loop lets its server answer.
    if (client.state() != QLocalSocket::UnconnectedState)
        loop.exec();
    return answered;
}

} // namespace

const QString SingleInstance::objectPath = QStringLiteral("/com/vostrel/Bralvik");

SingleInstance::Outcome SingleInstance::decide(const Facts& facts) {
    if (facts.busConnected && !facts.registered && facts.ownerAnswered)
        return Outcome::handedOver;
    if (facts.lockOpened) {
        if (facts.lockTaken)
            return Outcome::first;
        return facts.holderAnswered ? Outcome::handedOver : Outcome::unreachable;
    }
    return facts.busConnected && facts.registered ? Outcome::first : Outcome::alone;
}

std::filesystem::path SingleInstance::lockFolder() {
    // The history's own folder, whatever the session: a copy started from su, ssh or cron has no
    // $XDG_RUNTIME_DIR, and one lock there and another elsewhere would let two copies share it.
    return ProgramFolders::folder(ProgramFolders::Base::data);
}

SingleInstance::Claim SingleInstance::claim(QDBusConnection bus, const QString& name,
                                            const std::filesystem::path& lockFolder, int timeoutMs) {
    Facts facts{.busConnected = bus.isConnected() && bus.interface() != nullptr};
    std::unique_ptr<SingleInstance> owner(new SingleInstance(bus, name));
    QString busError;
    if (facts.busConnected) {
        // The object first, so a launch that finds the name taken always finds someone to ask.
        const bool exported =
            bus.registerObject(objectPath, owner.get(), QDBusConnection::ExportScriptableSlots);
        const auto registered = bus.interface()->registerService(
            name, QDBusConnectionInterface::DontQueueService, QDBusConnectionInterface::DontAllowReplacement);
        facts.registered = exported && registered.isValid() &&
                           registered.value() == QDBusConnectionInterface::ServiceRegistered;
        owner->ownsName_ = facts.registered;
        if (!facts.registered) {
            QDBusMessage activate = QDBusMessage::createMethodCall(
                name, objectPath, QStringLiteral("org.freedesktop.Application"), QStringLiteral("Activate"));
            activate << QVariantMap();
            const QDBusMessage reply = bus.call(activate, QDBus::BlockWithGui, timeoutMs);
            facts.ownerAnswered = reply.type() == QDBusMessage::ReplyMessage;
            busError = reply.errorMessage();
        }
    }
    if (!(facts.busConnected && !facts.registered && facts.ownerAnswered)) {
        // Both the folder itself and the lock file: where no lock file can be made (a read-only
        // folder, a link or a folder at its name) the folder's lock still keeps one copy. Every copy
        // takes the folder's first and tries the file's only once it holds that one, so of copies
        // started together one holds both and none holds only one.
        QDeadlineTimer deadline(timeoutMs);
        for (;;) {
            UniqueFd folder = openLockFolder(lockFolder);
            UniqueFd file = openLockFile(folder);
            const std::optional<bool> folderTaken = takeLock(folder);
            const std::optional<bool> fileTaken = folderTaken == false ? std::nullopt : takeLock(file);
            facts.lockOpened = folderTaken.has_value() || fileTaken.has_value();
            facts.lockTaken = facts.lockOpened && folderTaken != false && fileTaken != false;
            if (facts.lockTaken) {
                owner->folderLock_ = std::move(folder);
                owner->lock_ = std::move(file);
                owner->listen(lockFolder / "instance.socket");
                break;
            }
            if (!facts.lockOpened)
                break;
            // What was taken goes before asking, so a holder that just ended lets the next try win.
            folder.reset();
            file.reset();
            facts.holderAnswered = askHolder(lockFolder / "instance.socket", int(deadline.remainingTime()));
            if (facts.holderAnswered || deadline.hasExpired())
                break;
            // The holder may not listen yet (it took the lock a moment ago) or may just have ended.
            QEventLoop pause;
            QTimer::singleShot(std::min<qint64>(retryPauseMs, deadline.remainingTime()), &pause,
                               &QEventLoop::quit);
            pause.exec();
        }
    }
    const Outcome outcome = decide(facts);
    if (outcome == Outcome::unreachable)
        qCWarning(instanceLog, "Another copy is running but did not answer; this one ends");
    else if (outcome == Outcome::alone && facts.busConnected && !facts.registered)
        qCWarning(instanceLog, "Another copy holds %s but did not answer (%s); starting anyway",
                  qUtf8Printable(name), qUtf8Printable(busError));
    if (outcome != Outcome::first)
        owner.reset();
    return {outcome, std::move(owner)};
}

SingleInstance::SingleInstance(QDBusConnection bus, QString name)
    : bus_(std::move(bus)), name_(std::move(name)) {}

SingleInstance::~SingleInstance() {
    if (server_)
        server_->close();
    if (!bus_.isConnected())
        return;
    bus_.unregisterObject(objectPath);
    if (ownsName_)
        bus_.unregisterService(name_);
}

void SingleInstance::listen(const std::filesystem::path& socket) {
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    // The lock is ours, so a socket file there is a killed copy's.
    QLocalServer::removeServer(socketName(socket));
    if (!server_->listen(socketName(socket))) {
        qCWarning(instanceLog, "Other launches cannot reach this copy: %s",
                  qUtf8Printable(server_->errorString()));
        return;
    }
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* client = server_->nextPendingConnection()) {
            connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
            connect(client, &QLocalSocket::readyRead, this, [this, client] {
                if (!client->canReadLine())
                    return;
                if (client->readLine() == activateLine) {
                    emit activationRequested();
                    client->write(answerLine);
                    client->flush();
                }
                client->disconnectFromServer();
            });
        }
    });
}

void SingleInstance::Activate(const QVariantMap&) {
    emit activationRequested();
}

} // namespace kelvarin
