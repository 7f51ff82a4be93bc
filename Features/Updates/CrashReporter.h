#pragma once

#include "CrashReports/CrashConsent.h"
#include "CrashReports/CrashQueue.h"
#include "Features/Updates/CrashSender.h"

#include <QObject>
#include <QSettings>
#include <QtQml/qqmlregistration.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <thread>

class QJSEngine;
class QQmlEngine;

namespace kelvarin {

// The pending list in the user defaults, as one JSON text under "crashReports.pending".
class DefaultsPendingStore final : public CrashPendingStore {
public:
    explicit DefaultsPendingStore(QSettings& defaults) : defaults_(defaults) {}
    std::optional<std::string> readPending() const override;
    void writePending(const std::string& json) override;
    void removePending() override;

private:
    QSettings& defaults_;
};

// Consent, the crash question and delivery. Nothing is sent without consent: the user answered
// Send or Always Send, or turned sending on in Settings. Main thread only.
class CrashReporter : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool sendsReports READ sendsReports WRITE setSendsReports NOTIFY sendsReportsChanged)
    Q_PROPERTY(bool question READ question NOTIFY questionChanged)

public:
    using Clock = CrashReport::Clock;
    static inline const QString sendKey = QStringLiteral("crashReports.send");
    static inline const QString askedKey = QStringLiteral("crashReports.asked");
    static inline const QString pendingKey = QStringLiteral("crashReports.pending");

    // `recordFolder` is where the crash recorder leaves its records for start().
    CrashReporter(
        QSettings& defaults, CrashSender sender, std::filesystem::path recordFolder = {},
        std::function<Clock::time_point()> now = [] { return Clock::now(); }, QObject* parent = nullptr);
    ~CrashReporter() override;

    // Over the standard defaults, with the build's endpoint and the network.
    static CrashReporter& shared();
    static CrashReporter* create(QQmlEngine*, QJSEngine*);

    // Settles what earlier runs left: sends when always-send is on, else raises the question;
    // then reads the crash records on a worker and receives their reports. Once per reporter.
    void start();
    void receive(const std::vector<CrashReport>& reports);
    void answer(CrashAnswer answer);
    void setSendsReports(bool on);
    void reset();
    // One delivery run at a time; asked for during a run, one more pass follows it.
    void sendPending();

    // The question's three buttons; closing it any other way is answerDontSend.
    Q_INVOKABLE void answerSend() { answer(CrashAnswer::send); }
    Q_INVOKABLE void answerAlwaysSend() { answer(CrashAnswer::always); }
    Q_INVOKABLE void answerDontSend() { answer(CrashAnswer::dontSend); }

    bool sendsReports() const { return sendsReports_; }
    bool question() const { return question_; }
    bool isDelivering() const { return running_; }
    CrashQueue& queue() { return queue_; }

signals:
    void sendsReportsChanged();
    void questionChanged();
    // A worker's reading of the crash records has been received.
    void recordsReceived();

private:
    bool asked() const;
    bool canSend() const { return sender_.endpoint().has_value(); }
    void setQuestion(bool on);
    void deliverNext(unsigned run);
    void stopDelivery();

    QSettings& defaults_;
    DefaultsPendingStore store_;
    CrashQueue queue_;
    CrashSender sender_;
    std::filesystem::path recordFolder_;
    std::function<Clock::time_point()> now_;
    bool sendsReports_ = false;
    bool question_ = false;
    bool started_ = false;
    bool running_ = false;
    bool again_ = false;
    unsigned run_ = 0; // a delivery's answer for an older run is ignored
    std::set<std::string> triedThisPass_;
    std::jthread reader_;
};

} // namespace kelvarin
