/*
 * Checks a signed feed for a newer release, downloads it beside the running program and installs
 * it when the application quits. A cycle runs from check() through the feed and its signature to
 * readFeed(), which ends it or goes on to download(). busy_ is held from the start of a cycle to
 * its end so that two never overlap; found_ keeps a release on offer and ready_ marks one that is
 * staged for installOnQuit(). All requests go through fetch(), which enforces the address, size
 * and time limits. A single-shot timer, set by schedule(), starts the background checks.
 */
#include "Features/Updates/LinuxUpdateComponent.h"

#include "Features/Resources/UserDefaults.h"
#include "Features/Updates/AppUpdater.h"
#include "Features/Updates/BundleInformation.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QPointer>

#include <spawn.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <span>

// POSIX leaves this declaration to the program; posix_spawn() is given it so that the relaunched
// program inherits the environment.
extern char** environ;

namespace kelvarin {

const QString LinuxUpdateComponent::checksKey = QStringLiteral("updates.checksAutomatically");
const QString LinuxUpdateComponent::downloadsKey = QStringLiteral("updates.downloadsAutomatically");
const QString LinuxUpdateComponent::lastCheckKey = QStringLiteral("updates.lastCheck");

namespace {

constexpr qint64 maxSignatureBytes = 512;
constexpr auto checkInterval = std::chrono::hours(24);
constexpr auto firstCheckDelay = std::chrono::minutes(1);

// Update requests carry no cookies either way.
class NoCookies final : public QNetworkCookieJar {
public:
    QList<QNetworkCookie> cookiesForUrl(const QUrl&) const override { return {}; }
    bool setCookiesFromUrl(const QList<QNetworkCookie>&, const QUrl&) override { return false; }
};

// A view, not a copy: the byte array must outlive the span and stay unchanged while it is used.
std::span<const std::uint8_t> bytes(const QByteArray& data) {
    return {reinterpret_cast<const std::uint8_t*>(data.constData()), static_cast<std::size_t>(data.size())};
}

// Empty for no settings, a missing key or a value that is not a boolean, which lets callers fall
// back to the build's default.
std::optional<bool> storedFlag(const QSettings* defaults, const QString& key) {
    return defaults == nullptr ? std::nullopt : BundleInformation::flag(defaults->value(key));
}

// The kernel's name for the machine ("x86_64", "aarch64"), as releases and crash reports name it.
QString machineName() {
    struct utsname system {};
    return ::uname(&system) == 0 ? QString::fromLatin1(system.machine) : QString();
}

// Read when the component is created, not at install time: once the running file is unlinked,
// Linux reports this link with " (deleted)" appended. An error gives an empty path.
std::filesystem::path runningProgram() {
    std::error_code error;
    const auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : path;
}

} // namespace

UpdateComponentFactory LinuxUpdateComponent::factory() {
    return [](const UpdateConfiguration& configuration,
              UpdaterDelegate& delegate) -> std::unique_ptr<UpdateComponent> {
        const QVariantMap& info = BundleInformation::dictionary();
        // A missing or non-numeric build number becomes 0, because toLongLong() returns 0 when it
        // cannot parse. Downloading by default needs both the build's wish and its permission for
        // automatic updates.
        Options options{
            .feed = QUrl(configuration.feed),
            .publicKey = configuration.keyBytes(),
            .program = runningProgram(),
            .user = ::geteuid(),
            .architecture = machineName(),
            .build =
                BundleInformation::text(info, BundleInformation::versionKey).value_or(QString()).toLongLong(),
            .version = BundleInformation::text(info, BundleInformation::shortVersionKey).value_or(QString()),
            .defaults = &UserDefaults::standard(),
            .checksByDefault = configuration.checksAutomatically,
            .downloadsByDefault =
                configuration.downloadsAutomatically && configuration.allowsAutomaticUpdates,
        };
        return make(std::move(options), delegate);
    };
}

std::unique_ptr<LinuxUpdateComponent> LinuxUpdateComponent::make(Options options, UpdaterDelegate& delegate) {
    // Decided before construction, so a refused installation gets no timer and makes no requests.
    // The caller receives null and must expect it.
    if (const auto reason = UpdateInstallation::refusal(options.program, options.user)) {
        qCInfo(updatesLog, "Updates are off: %s", reason->c_str());
        return nullptr;
    }
    return std::unique_ptr<LinuxUpdateComponent>(new LinuxUpdateComponent(std::move(options), delegate));
}

LinuxUpdateComponent::LinuxUpdateComponent(Options options, UpdaterDelegate& delegate)
    : options_(std::move(options)), delegate_(delegate), network_(std::make_unique<QNetworkAccessManager>()) {
    network_->setCookieJar(new NoCookies);
    // Under this policy Qt holds each redirect until redirectAllowed() is emitted, which gives
    // fetch() the chance to test the target first. The manager takes ownership of the cookie jar
    // set above.
    network_->setRedirectPolicy(QNetworkRequest::UserVerifiedRedirectPolicy);
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &LinuxUpdateComponent::checkInBackground);
    schedule();
}

LinuxUpdateComponent::~LinuxUpdateComponent() = default;

bool LinuxUpdateComponent::automaticallyChecksForUpdates() const {
    return storedFlag(options_.defaults, checksKey).value_or(options_.checksByDefault);
}

void LinuxUpdateComponent::setAutomaticallyChecksForUpdates(bool on) {
    if (options_.defaults != nullptr)
        options_.defaults->setValue(checksKey, on);
    // Applies the change at once: switching off stops a waiting timer, switching on starts one.
    schedule();
}

bool LinuxUpdateComponent::automaticallyDownloadsUpdates() const {
    return storedFlag(options_.defaults, downloadsKey).value_or(options_.downloadsByDefault);
}

// Needs no rescheduling, as the flag is read when a scheduled check has found a release.
void LinuxUpdateComponent::setAutomaticallyDownloadsUpdates(bool on) {
    if (options_.defaults != nullptr)
        options_.defaults->setValue(downloadsKey, on);
}

std::optional<QDateTime> LinuxUpdateComponent::lastUpdateCheckDate() const {
    if (options_.defaults == nullptr)
        return std::nullopt;
    return UserDefaults::date(options_.defaults->value(lastCheckKey));
}

void LinuxUpdateComponent::schedule() {
    timer_.stop();
    if (!automaticallyChecksForUpdates())
        return;
    auto delay = std::chrono::duration_cast<std::chrono::milliseconds>(firstCheckDelay);
    if (const auto last = lastUpdateCheckDate()) {
        const auto next =
            last->addMSecs(std::chrono::duration_cast<std::chrono::milliseconds>(checkInterval).count());
        // The next check is due 24 hours after the last, but not sooner than a minute from now. A
        // last check 20 hours ago gives a delay of 4 hours; one 30 hours ago gives minus 6 hours,
        // which is raised to 1 minute. With no recorded check the delay is 1 minute.
        delay = std::max(delay, std::chrono::milliseconds(options_.now().msecsTo(next)));
    }
    timer_.start(delay);
}

void LinuxUpdateComponent::recordCheck() {
    if (options_.defaults != nullptr)
        options_.defaults->setValue(lastCheckKey, UserDefaults::dateValue(options_.now()));
}

bool LinuxUpdateComponent::admits(const QUrl& url) const {
    if (!url.isValid() || url.host().isEmpty())
        return false;
    if (url.scheme() == QLatin1String("https"))
        return true;
    return options_.admitsLoopbackHttp && url.scheme() == QLatin1String("http") &&
           QHostAddress(url.host()).isLoopback();
}

// Streams a body of at most `limit` bytes into `sink` and then calls `done` with success or a
// reason. A refused address calls `done` before this returns, so callers must have their state set
// up first. Only a final status of 200 is a success.
void LinuxUpdateComponent::fetch(const QUrl& url, qint64 limit, int timeoutMs, Sink sink, Finish done) {
    if (!admits(url)) {
        done(std::unexpected(QStringLiteral("The update address is not a secure web address.")));
        return;
    }
    QNetworkRequest request(url);
    request.setRawHeader("User-Agent", "KELVARIN/" + options_.version.toUtf8());
    // Fixed, so a request says nothing of the user's language.
    request.setRawHeader("Accept-Language", "en");
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setMaximumRedirectsAllowed(5);
    // Restarts whenever data moves, so it catches a stalled server. The deadline timer below
    // bounds the whole transfer, which a slow trickle of data could otherwise stretch without end.
    request.setTransferTimeout(options_.stallTimeoutMs);

    QNetworkReply* reply = network_->get(request);
    struct Transfer {
        qint64 received = 0;
        QString failure;
    };
    // Shared by the handlers below, which outlive this call.
    auto transfer = std::make_shared<Transfer>();
    // The reason is stored before abort(), because aborting can emit finished() at once and that
    // handler reports the stored text. The first reason wins, so a later one cannot hide the
    // cause.
    auto stop = [reply, transfer](QString why) {
        if (transfer->failure.isEmpty())
            transfer->failure = std::move(why);
        reply->abort();
    };
    const QString tooLarge = QStringLiteral("The update server sent more than expected.");
    connect(reply, &QNetworkReply::redirected, reply, [this, reply, stop](const QUrl& target) {
        if (admits(target))
            emit reply->redirectAllowed();
        else
            stop(QStringLiteral("The update server redirected to an address that is not secure."));
    });
    // Refuses a body that is declared too long before reading it. The header may be missing or
    // wrong, so the bytes are counted as well when they arrive.
    connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, limit, stop, tooLarge] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > limit)
            stop(tooLarge);
    });
    auto take = [reply, transfer, limit, stop, tooLarge, sink] {
        if (!transfer->failure.isEmpty())
            return;
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // An error's body is not ours and is never waited for; left unread, Qt would buffer all
        // of it. A redirect's body is read and dropped within the same limit.
        const bool redirect = status >= 300 && status < 400;
        if (status != 200 && !redirect)
            return stop(QStringLiteral("The update server answered %1.").arg(status));
        const QByteArray chunk = reply->readAll();
        if (chunk.isEmpty())
            return;
        // Counted before the sink sees the chunk, so it is not given a byte past the limit. With a
        // limit of 100, chunks of 60 and 50 make 110: the first is passed on and the second stops
        // the transfer.
        transfer->received += chunk.size();
        if (transfer->received > limit)
            return stop(tooLarge);
        if (redirect)
            return;
        if (!sink(chunk))
            stop(QStringLiteral("The update could not be saved."));
    };
    connect(reply, &QNetworkReply::readyRead, reply, take);
    // A child of the reply, so it goes away with the reply and cannot fire for a finished and
    // deleted transfer.
    auto* deadline = new QTimer(reply);
    deadline->setSingleShot(true);
    connect(deadline, &QTimer::timeout, reply,
            [stop] { stop(QStringLiteral("The update server took too long.")); });
    deadline->start(timeoutMs);
    connect(reply, &QNetworkReply::finished, this, [reply, transfer, take, done = std::move(done)] {
        reply->deleteLater();
        // Picks up bytes that no readyRead() delivered. This can itself record a failure, such as
        // too much data or a sink that refuses, so the failure is tested only afterwards.
        if (transfer->failure.isEmpty() && reply->error() == QNetworkReply::NoError)
            take();
        if (!transfer->failure.isEmpty())
            return done(std::unexpected(transfer->failure));
        if (reply->error() != QNetworkReply::NoError)
            return done(std::unexpected(reply->errorString()));
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // Catches replies Qt does not treat as errors although they bring no file, such as a 304.
        if (status != 200)
            return done(std::unexpected(QStringLiteral("The update server answered %1.").arg(status)));
        done({});
    });
}

void LinuxUpdateComponent::fetchWhole(const QUrl& url, qint64 limit, int timeoutMs,
                                      std::function<void(FetchResult)> done) {
    // Held by both callbacks. After a failure the partial body is dropped and only the error is
    // passed on.
    auto body = std::make_shared<QByteArray>();
    fetch(
        url, limit, timeoutMs,
        [body](const QByteArray& chunk) {
            *body += chunk;
            return true;
        },
        [body, done = std::move(done)](std::expected<void, QString> result) {
            if (!result)
                return done(std::unexpected(result.error()));
            done(*body);
        });
}

// What a user's request does depends on how far the last cycle got: a staged update leads to the
// relaunch question, a known release to its download, and otherwise a new check starts. During a
// cycle the request is ignored.
void LinuxUpdateComponent::checkForUpdates() {
    if (busy_)
        return;
    if (ready_) {
        // The pill's "Relaunch" or the menu's check: ask first. Yes quits in order (the Review
        // list is written) and the update is installed and started once the loop has ended.
        const UpdateItem item{QString::fromStdString(found_ ? found_->version : std::string())};
        // The answer may come much later, so the guarded pointer detects a component that is gone
        // and ready_ is tested again. relaunch_ must be set before quit(), because installOnQuit()
        // reads it afterwards.
        delegate_.askToRelaunch(item, [self = QPointer<LinuxUpdateComponent>(this)](bool relaunch) {
            if (!self || !relaunch || !self->ready_)
                return;
            self->relaunch_ = true;
            self->options_.quit();
        });
        return;
    }
    if (found_) {
        download(UpdateCheckKind::userInitiated); // the user's Install
        return;
    }
    check(UpdateCheckKind::userInitiated);
}

void LinuxUpdateComponent::checkInBackground() {
    // Nothing to look for while a cycle runs or an update already waits; the single-shot timer has
    // fired, so it is set again.
    if (busy_ || ready_)
        return schedule();
    check(UpdateCheckKind::scheduled);
}

void LinuxUpdateComponent::check(UpdateCheckKind kind) {
    if (!delegate_.mayPerformCheck(kind))
        return;
    // Set before the fetch, which can fail within the call: endCycle() would then clear busy_
    // first, and setting it afterwards would block later checks.
    busy_ = true;
    fetchWhole(options_.feed, options_.maxFeedBytes, options_.feedTimeoutMs, [this, kind](FetchResult feed) {
        if (!feed)
            return endCycle(kind, UpdateError{.code = 1, .description = feed.error()});
        // The signature lies beside the feed: a path of "/updates/feed" gives "/updates/feed.sig",
        // and any query is kept. It is fetched only once the feed has arrived, and the feed's
        // bytes travel along in the callback.
        QUrl signatureUrl = options_.feed;
        signatureUrl.setPath(signatureUrl.path() + QStringLiteral(".sig"));
        fetchWhole(signatureUrl, maxSignatureBytes, options_.feedTimeoutMs,
                   [this, kind, feed = *feed](FetchResult signature) {
                       if (!signature)
                           return endCycle(kind, UpdateError{.code = 2, .description = signature.error()});
                       readFeed(kind, feed, *signature);
                   });
    });
}

void LinuxUpdateComponent::readFeed(UpdateCheckKind kind, const QByteArray& feed,
                                    const QByteArray& signatureText) {
    // Surrounding whitespace is allowed, but any other character outside Base64 makes decoding
    // fail, and the reader is then given an empty signature.
    const auto signature =
        QByteArray::fromBase64Encoding(signatureText.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    const auto result =
        UpdateFeed::read(std::string_view(feed.constData(), static_cast<std::size_t>(feed.size())),
                         signature ? bytes(signature.decoded) : std::span<const std::uint8_t>(),
                         bytes(options_.publicKey), options_.architecture.toStdString(), options_.build);
    if (!result) {
        // Codes tell the stages apart: 1 for fetching the feed, 2 for fetching its signature, 3
        // for a signature that does not match, 4 for a feed that cannot be read and 5 for the
        // download.
        const bool badSignature = result.error() == UpdateFeedError::badSignature;
        return endCycle(
            kind, UpdateError{.code = badSignature ? 3 : 4,
                              .description = badSignature
                                                 ? QStringLiteral("The update feed's signature is not valid.")
                                                 : QStringLiteral("The update feed could not be read.")});
    }
    // Reached only with a feed that was read, so a failed check leaves the previous date in place.
    recordCheck();
    const auto& release = *result;
    if (!release || !admits(QUrl(QString::fromStdString(release->url))) ||
        static_cast<qint64>(release->length) > options_.maxDownloadBytes) {
        // Forgets a release found earlier, so the next user request checks again and does not
        // download something no longer on offer.
        found_.reset();
        delegate_.didNotFindUpdate();
        return endCycle(kind, std::nullopt);
    }
    found_ = release;
    const UpdateItem item{QString::fromStdString(release->version)};
    delegate_.didFindValidUpdate(item);
    // busy_ stays set across this step, and the download ends the cycle itself. A check the user
    // started stops at showing the release; a second request then downloads it.
    if (kind == UpdateCheckKind::scheduled && automaticallyDownloadsUpdates())
        return download(kind);
    // The application shows updates itself (the rail's pill): no window of ours.
    if (kind == UpdateCheckKind::scheduled)
        delegate_.shouldShowScheduledUpdate(item, false);
    delegate_.willHandleShowingUpdate(false, item);
    endCycle(kind, std::nullopt);
}

void LinuxUpdateComponent::endCycle(UpdateCheckKind kind, const std::optional<UpdateError>& error) {
    // Cleared before the delegate is told, so a new check begun from one of these calls is not
    // turned away as busy.
    busy_ = false;
    if (error)
        delegate_.didAbort(*error);
    delegate_.didFinishUpdateCycle(kind, error);
    schedule();
}

void LinuxUpdateComponent::download(UpdateCheckKind kind) {
    busy_ = true;
    // Staged in the program's own folder before any request is made, so a failure to create the
    // file there costs no download.
    auto staged = StagedUpdate::create(options_.program.parent_path());
    if (!staged)
        return failDownload(
            kind, QStringLiteral("The update could not be saved: %1").arg(qt_error_string(staged.error())));
    const UpdateRelease release = *found_;
    // Shared because both callbacks need the file and std::function requires copyable captures. On
    // failure the last callback to go releases it; on success staged_ keeps it.
    std::shared_ptr<StagedUpdate> file = std::move(*staged);
    // Streamed into the private file and hashed as it arrives; more than the declared length
    // stops the transfer.
    fetch(
        QUrl(QString::fromStdString(release.url)), static_cast<qint64>(release.length),
        options_.downloadTimeoutMs,
        [file](const QByteArray& chunk) {
            return file->write(
                std::span<const char>(chunk.constData(), static_cast<std::size_t>(chunk.size())));
        },
        [this, kind, release, file](std::expected<void, QString> result) {
            if (!result)
                return failDownload(kind, result.error());
            // The transfer stops above the declared length, so this catches the other case, a body
            // that ended early. The checksum is then compared with the one from the feed.
            if (file->size() != release.length)
                return failDownload(kind, QStringLiteral("The update was not complete."));
            if (!file->finish(release.sha256))
                return failDownload(kind, QStringLiteral("The update's checksum does not match."));
            // All three are set before the delegate is called, since installOnQuit() does nothing
            // without ready_ and staged_. The handler passed on holds a bare pointer, so it may be
            // called only while this component exists.
            staged_ = file;
            ready_ = true;
            busy_ = false;
            delegate_.willInstallOnQuit(UpdateItem{QString::fromStdString(release.version)},
                                        [this] { installOnQuit(); });
            delegate_.didFinishUpdateCycle(kind, std::nullopt);
        });
}

// found_ is kept, so the user's next request tries the same download again without a new check.
void LinuxUpdateComponent::failDownload(UpdateCheckKind kind, const QString& description) {
    busy_ = false;
    const UpdateError error{.code = 5, .description = description};
    delegate_.didFailToDownload(UpdateItem{QString::fromStdString(found_ ? found_->version : std::string())},
                                error);
    delegate_.didFinishUpdateCycle(kind, error);
    schedule();
}

bool LinuxUpdateComponent::installOnQuit() {
    if (!ready_ || !staged_)
        return false;
    if (const auto installed = staged_->install(options_.program, options_.user); !installed) {
        // ready_ stays set after a failed install and no relaunch is attempted, because the return
        // comes before both steps.
        qCWarning(updatesLog, "Update could not be installed: %s",
                  qUtf8Printable(qt_error_string(installed.error())));
        return false;
    }
    // Cleared so that a second call does not install the same update again.
    ready_ = false;
    if (relaunch_) {
        const std::string program = options_.program.string();
        // The argument list must end in a null pointer, and its first entry is by convention the
        // program's path. The cast is needed because posix_spawn() takes pointers to non-const
        // characters.
        char* const arguments[] = {const_cast<char*>(program.c_str()), nullptr};
        pid_t child = 0;
        if (::posix_spawn(&child, program.c_str(), nullptr, nullptr, arguments, environ) != 0)
            qCWarning(updatesLog, "The updated program could not be started");
    }
    // True means installed; a failed relaunch is logged but does not change the result.
    return true;
}

} // namespace kelvarin
