#include "Features/Shell/SingleInstance.h"

#include "FileSystemPrimitives/ProgramFolders.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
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
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <optional>
#include <string_view>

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

// What the holder writes into the lock file while it builds its window, and once its loop runs.
constexpr std::string_view startingState = "starting\n";
constexpr std::string_view runningState = "running\n";

// Writes `state` over what the lock file held: in one write at its start, so a launch reading
// meanwhile sees the old state, the new one, or a mix that reads as neither.
bool writeState(const UniqueFd& file, std::string_view state) {
    return retryOnInterrupt([&] { return ::pwrite(file.get(), state.data(), state.size(), 0); }) ==
               ssize_t(state.size()) &&
           ::ftruncate(file.get(), off_t(state.size())) == 0;
}

// Whether the copy holding the lock in `folder` says it is still building its window. Anything
// else (no lock file, a state half written, one from an older build) reads as running, which is
// only waited for as long as an answer.
bool holderIsStarting(const std::filesystem::path& folder) {
    const UniqueFd file(retryOnInterrupt([&] {
        return ::open((folder / "instance.lock").c_str(),
                      O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    }));
    struct stat facts {};
    if (!file || ::fstat(file.get(), &facts) != 0 || !S_ISREG(facts.st_mode))
        return false;
    std::array<char, 16> state{};
    const ssize_t read = retryOnInterrupt([&] { return ::pread(file.get(), state.data(), state.size(), 0); });
    return read > 0 && std::string_view(state.data(), size_t(read)).starts_with(startingState);
}

// How long is left to wait for the holder: its answer's bound, and once that has passed, the bound
// of a start when the holder was still starting as the request reached it, or still is. A request
// that reached a starting copy is taken once its window is up, however long after its loop first
// turns it comes to it.
class Waiting {
public:
    Waiting(const SingleInstance::Patience& patience, std::filesystem::path folder)
        : patience_(patience), folder_(std::move(folder)), startBy_(patience.startMs) {}

    // A new question: its answer's bound starts now; the bound of a start holds from the launch.
    void ask() { answerBy_ = QDeadlineTimer(patience_.answerMs); }
    bool waitedForStart() const { return waitedForStart_; }
    void step(SingleInstance::Step step) const {
        if (patience_.watch)
            patience_.watch(step);
    }

    qint64 left() {
        if (!answerBy_.hasExpired())
            return answerBy_.remainingTime();
        if (startBy_.hasExpired() || !(askedWhileStarting_ || holderIsStarting(folder_)))
            return 0;
        if (!waitedForStart_) {
            waitedForStart_ = true;
            step(SingleInstance::Step::waitingForStart);
        }
        return startBy_.remainingTime();
    }

    // Runs the event loop until `loop` is quit or nothing is left to wait; the request has just
    // been sent.
    void run(QEventLoop& loop) {
        askedWhileStarting_ = askedWhileStarting_ || holderIsStarting(folder_);
        QTimer bound;
        bound.setSingleShot(true);
        QObject::connect(&bound, &QTimer::timeout, &loop, [&] {
            if (const qint64 rest = left(); rest > 0)
                bound.start(std::chrono::milliseconds(rest));
            else
                loop.quit();
        });
        if (const qint64 rest = left(); rest > 0) {
            bound.start(std::chrono::milliseconds(rest));
            loop.exec();
        }
    }

private:
    const SingleInstance::Patience& patience_;
    std::filesystem::path folder_;
    QDeadlineTimer startBy_;
    QDeadlineTimer answerBy_{0};
    bool askedWhileStarting_ = false;
    bool waitedForStart_ = false;
};

// Asks the copy listening on `socket` to raise its window; true once it answered.
bool askHolder(const std::filesystem::path& socket, Waiting& waiting) {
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
    client.connectToServer(socketName(socket));
    // The holder may be this very process (tests): the loop lets its server answer. One still
    // building its window takes the request once its loop runs.
    if (client.state() != QLocalSocket::UnconnectedState)
        waiting.run(loop);
    return answered;
}

// Asks the owner of `name` on `bus` to raise its window; true once it answered, else why not in
// `error`.
bool askOwner(QDBusConnection& bus, const QString& name, const SingleInstance::Patience& patience,
              Waiting& waiting, QString& error) {
    QDBusMessage activate = QDBusMessage::createMethodCall(name, SingleInstance::objectPath,
                                                           QStringLiteral("org.freedesktop.Application"),
                                                           QStringLiteral("Activate"));
    activate << QVariantMap();
    QDBusPendingCall call = bus.asyncCall(activate, std::max(patience.answerMs, patience.startMs));
    QDBusPendingCallWatcher watcher(call);
    QEventLoop loop;
    QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, &loop, &QEventLoop::quit);
    if (!call.isFinished())
        waiting.run(loop);
    if (!call.isFinished())
        error = QStringLiteral("no answer in time");
    else if (call.isError())
        error = call.error().message();
    return call.isFinished() && !call.isError();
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
                                            const std::filesystem::path& lockFolder) {
    return claim(std::move(bus), name, lockFolder, Patience{});
}

SingleInstance::Claim SingleInstance::claim(QDBusConnection bus, const QString& name,
                                            const std::filesystem::path& lockFolder,
                                            const Patience& patience) {
    Facts facts{.busConnected = bus.isConnected() && bus.interface() != nullptr};
    std::unique_ptr<SingleInstance> owner(new SingleInstance(bus, name));
    Waiting waiting(patience, lockFolder);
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
            waiting.ask();
            facts.ownerAnswered = askOwner(bus, name, patience, waiting, busError);
        }
    }
    if (!(facts.busConnected && !facts.registered && facts.ownerAnswered)) {
        // Both the folder itself and the lock file: where no lock file can be made (a read-only
        // folder, a link or a folder at its name) the folder's lock still keeps one copy. Every copy
        // takes the folder's first and tries the file's only once it holds that one, so of copies
        // started together one holds both and none holds only one.
        waiting.ask();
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
                owner->tellStarting();
                owner->listen(lockFolder / "instance.socket");
                break;
            }
            if (!facts.lockOpened)
                break;
            waiting.step(Step::locksTried);
            // What was taken goes before asking, so a holder that just ended lets the next try win.
            folder.reset();
            file.reset();
            facts.holderAnswered = askHolder(lockFolder / "instance.socket", waiting);
            if (facts.holderAnswered)
                break;
            // The holder may not listen yet (it took the lock a moment ago), may just have ended,
            // or may still be building its window.
            const qint64 left = waiting.left();
            if (left <= 0)
                break;
            QEventLoop pause;
            QTimer::singleShot(std::min<qint64>(retryPauseMs, left), &pause, &QEventLoop::quit);
            pause.exec();
        }
    }
    const Outcome outcome = decide(facts);
    if (outcome == Outcome::unreachable && waiting.waitedForStart())
        qCWarning(instanceLog, "Another copy is still starting after %g s; this one ends",
                  patience.startMs / 1000.0);
    else if (outcome == Outcome::unreachable)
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

void SingleInstance::tellStarting() {
    if (!lock_ || !writeState(lock_, startingState))
        return;
    // The first turn of the event loop comes once the window is built. The write is the file
    // system's work, kept off this thread; the copy of the descriptor keeps the lock while it runs.
    QTimer::singleShot(0, this, [this] {
        UniqueFd file(::fcntl(lock_.get(), F_DUPFD_CLOEXEC, 0));
        if (!file)
            return;
        tellRunning_ = LeavableThread("Shell.instanceRunning",
                                      [file = std::move(file)] { writeState(file, runningState); });
    });
}

void SingleInstance::Activate(const QVariantMap&) {
    emit activationRequested();
}

} // namespace kelvarin
