#pragma once

#include "Features/Updates/UpdateComponent.h"
#include "Features/Updates/UpdateFeed.h"
#include "Features/Updates/UpdateInstallation.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDateTime>
#include <QObject>
#include <QSettings>
#include <QTimer>
#include <QUrl>

#include <sys/types.h>

#include <expected>
#include <filesystem>
#include <functional>
#include <memory>

class QNetworkAccessManager;

namespace kelvarin {

// The update component on Linux: reads the signed feed over https, offers a newer build for this
// architecture, downloads it only with the user's consent (or automatic downloads on), and
// replaces the program by one rename when the application quits.
class LinuxUpdateComponent final : public QObject, public UpdateComponent {
    Q_OBJECT

public:
    struct Options {
        QUrl feed;
        QByteArray publicKey; // 32 bytes
        std::filesystem::path program;
        uid_t user = 0;
        QString architecture;
        qint64 build = 0;
        QString version;
        QSettings* defaults = nullptr; // the component's own settings and last check
        bool checksByDefault = false;
        bool downloadsByDefault = false;
        qint64 maxFeedBytes = 1 << 20;
        qint64 maxDownloadBytes = qint64(1) << 30;
        int stallTimeoutMs = 30'000;
        int feedTimeoutMs = 60'000;
        int downloadTimeoutMs = 30 * 60'000;
        // Admits plain http to 127.0.0.1 for a test's local server. Never set by the program.
        bool admitsLoopbackHttp = false;
        std::function<QDateTime()> now = [] { return QDateTime::currentDateTimeUtc(); };
        // The application's orderly quit, which writes the Review list before the loop ends.
        std::function<void()> quit = [] { QCoreApplication::quit(); };
    };

    // The shipped component: this program, this user, the standard settings.
    static UpdateComponentFactory factory();
    // Null, after one log line, when this copy must not update itself.
    static std::unique_ptr<LinuxUpdateComponent> make(Options options, UpdaterDelegate& delegate);

    ~LinuxUpdateComponent() override;

    bool hasUpdater() const override { return true; }
    bool automaticallyChecksForUpdates() const override;
    void setAutomaticallyChecksForUpdates(bool on) override;
    bool automaticallyDownloadsUpdates() const override;
    void setAutomaticallyDownloadsUpdates(bool on) override;
    std::optional<QDateTime> lastUpdateCheckDate() const override;
    void checkForUpdates() override;
    void finishAfterQuit() override { installOnQuit(); }

    // The daily check; the timer calls it.
    void checkInBackground();
    // Replaces the program with the downloaded update (after quit), then starts the new program
    // when the user asked to relaunch. True when the program was replaced.
    bool installOnQuit();
    bool relaunchRequested() const { return relaunch_; }
    bool isBusy() const { return busy_; }

    static const QString checksKey;
    static const QString downloadsKey;
    static const QString lastCheckKey;

private:
    LinuxUpdateComponent(Options options, UpdaterDelegate& delegate);

    using Sink = std::function<bool(const QByteArray& chunk)>; // false stops the transfer
    using Finish = std::function<void(std::expected<void, QString>)>;
    using FetchResult = std::expected<QByteArray, QString>;
    void fetch(const QUrl& url, qint64 limit, int timeoutMs, Sink sink, Finish done);
    void fetchWhole(const QUrl& url, qint64 limit, int timeoutMs, std::function<void(FetchResult)> done);
    bool admits(const QUrl& url) const;
    void check(UpdateCheckKind kind);
    void readFeed(UpdateCheckKind kind, const QByteArray& feed, const QByteArray& signature);
    void endCycle(UpdateCheckKind kind, const std::optional<UpdateError>& error);
    void download(UpdateCheckKind kind);
    void failDownload(UpdateCheckKind kind, const QString& description);
    void recordCheck();
    void schedule();

    Options options_;
    UpdaterDelegate& delegate_;
    std::unique_ptr<QNetworkAccessManager> network_;
    QTimer timer_;
    std::optional<UpdateRelease> found_;
    std::shared_ptr<StagedUpdate> staged_;
    bool ready_ = false;
    bool busy_ = false;
    bool relaunch_ = false;
};

} // namespace kelvarin
