#include "Features/Shell/SingleInstance.h"

#include "FileSystemPrimitives/ProgramFolders.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QEventLoop>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLoggingCategory>
#include <QTimer>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>

namespace kelvarin {
namespace {

Q_LOGGING_CATEGORY(instanceLog, "kelvarin.shell")

const QByteArray activateLine = QByteArrayLiteral("activate\n");
const QByteArray answerLine = QByteArrayLiteral("ok\n");

QString socketName(const std::filesystem::path& socket) {
    return QFile::decodeName(socket.c_str());
}

// The lock file opened without following a link; none when the folder is unusable.
UniqueFd openLock(const std::filesystem::path& folder) {
    if (folder.empty())
        return {};
    std::error_code error;
    std::filesystem::create_directories(folder.parent_path(), error);
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return {};
    return UniqueFd(retryOnInterrupt([&] {
        return ::open((folder / "instance.lock").c_str(),
                      O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0600);
    }));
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
        UniqueFd lock = openLock(lockFolder);
        facts.lockOpened = bool(lock);
        if (lock) {
            facts.lockTaken = retryOnInterrupt([&] { return ::flock(lock.get(), LOCK_EX | LOCK_NB); }) == 0;
            if (facts.lockTaken) {
                owner->lock_ = std::move(lock);
                owner->listen(lockFolder / "instance.socket");
            } else {
                facts.holderAnswered = askHolder(lockFolder / "instance.socket", timeoutMs);
            }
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
