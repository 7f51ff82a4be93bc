/*
 * Queues crash reports in the user defaults and delivers them one at a time, as far as the user
 * has agreed. start() deals with reports already queued, then reads crash records on a worker
 * thread whose result comes back to the object's own thread through receive(). From there consent
 * decides whether reports are sent, held behind the question or dropped. Delivery is a chain:
 * deliverNext() sends one report and the answer calls it again, while run_ tells answers of the
 * current run from those of a stopped one.
 */
#include "Features/Updates/CrashReporter.h"

#include "CrashReports/CrashRecordReader.h"
#include "CrashReports/CrashRecorder.h"
#include "Features/Resources/UserDefaults.h"
#include "Features/Updates/BundleInformation.h"
#include "FileSystemPrimitives/Log.h"
#include "FileSystemPrimitives/ThreadStart.h"

#include <QJSEngine>
#include <QMetaObject>

namespace kelvarin {

std::optional<std::string> DefaultsPendingStore::readPending() const {
    const auto text = UserDefaults::string(defaults_, CrashReporter::pendingKey);
    if (!text)
        return std::nullopt;
    return text->toStdString();
}

void DefaultsPendingStore::writePending(const std::string& json) {
    defaults_.setValue(CrashReporter::pendingKey, QString::fromStdString(json));
}

void DefaultsPendingStore::removePending() {
    defaults_.remove(CrashReporter::pendingKey);
}

namespace {

// An absent or non-boolean value counts as no, so consent has to have been stored as a real
// boolean.
bool storedFlag(const QSettings& defaults, const QString& key) {
    return BundleInformation::flag(defaults.value(key)).value_or(false);
}

RunningBundle runningBundle() {
    const QVariantMap& info = BundleInformation::dictionary();
    RunningBundle bundle;
    if (const auto build = BundleInformation::text(info, BundleInformation::versionKey))
        bundle.build = build->toStdString();
    if (const auto version = BundleInformation::text(info, BundleInformation::shortVersionKey))
        bundle.shortVersion = version->toStdString();
    return bundle;
}

} // namespace

// queue_ is handed store_, so store_ must stay declared before it in the class. sendsReports_
// mirrors the stored flag from here on, and setSendsReports() and reset() keep the two in step.
CrashReporter::CrashReporter(QSettings& defaults, CrashSender sender, std::filesystem::path recordFolder,
                             std::function<Clock::time_point()> now, QObject* parent)
    : QObject(parent), defaults_(defaults), store_(defaults), queue_(store_), sender_(std::move(sender)),
      recordFolder_(std::move(recordFolder)), now_(std::move(now)),
      sendsReports_(storedFlag(defaults, sendKey)) {}

CrashReporter::~CrashReporter() {
    stopDelivery();
    // The worker uses this object to post its result, so it must end before the object does. There
    // is nothing to join if start() never launched it or its result has already been received.
    if (reader_.joinable())
        reader_.join();
}

CrashReporter& CrashReporter::shared() {
    // Created on first use and never deleted, so the destructor does not run for this instance at
    // exit.
    static CrashReporter* const reporter =
        new CrashReporter(UserDefaults::standard(),
                          CrashSender(CrashSender::defaultEndpoint(), CrashSender::defaultTransport()),
                          CrashRecorder::standardFolder());
    return *reporter;
}

CrashReporter* CrashReporter::create(QQmlEngine*, QJSEngine*) {
    CrashReporter* reporter = &shared();
    // Without this the QML engine may take ownership of the singleton and delete an object that
    // C++ code still uses through shared().
    QJSEngine::setObjectOwnership(reporter, QJSEngine::CppOwnership);
    return reporter;
}

bool CrashReporter::asked() const {
    return storedFlag(defaults_, askedKey);
}

void CrashReporter::setQuestion(bool on) {
    if (question_ == on)
        return;
    question_ = on;
    emit questionChanged();
}

void CrashReporter::start() {
    if (started_)
        return;
    started_ = true;
    if (sendsReports_)
        sendPending();
    else if (!asked() && canSend() && !queue_.load(now_()).empty())
        setQuestion(true);
    if (recordFolder_.empty())
        return;
    // The records are read off the main thread; their reports arrive through receive().
    reader_ = startThread("Updates.crashRecords", [this, folder = recordFolder_, bundle = runningBundle()] {
        // Declared outside the try block, so reports made before an exception are still handed
        // over.
        std::vector<CrashReport> reports;
        // Reports of earlier crashes are a courtesy: nothing in them may stop this start.
        try {
            for (const CrashDiagnostic& diagnostic : CrashRecordReader::collect(folder))
                reports.push_back(CrashReport::make(diagnostic, bundle, Clock::now()));
        } catch (const std::exception& error) {
            logError("crashes", std::string("The crash records could not be read: ") + error.what());
        }
        // Posted even when reading failed, so recordsReceived() follows with whatever was
        // gathered, possibly nothing. The call is queued to this object's thread, which owns the
        // queue and the flags.
        QMetaObject::invokeMethod(
            this,
            [this, reports = std::move(reports)] {
                // Posting this was the reader's last act: it is returning, and nothing is left to
                // join at exit.
                if (reader_.joinable())
                    reader_.join();
                receive(reports);
                emit recordsReceived();
            },
            Qt::QueuedConnection);
    });
}

void CrashReporter::receive(const std::vector<CrashReport>& reports) {
    if (reports.empty())
        return;
    switch (CrashConsent::action(sendsReports_, asked())) {
    case CrashAction::send:
        for (const CrashReport& report : reports)
            queue_.add(report, now_());
        sendPending();
        break;
    case CrashAction::ask:
        for (const CrashReport& report : reports)
            queue_.add(report, now_());
        // Without a crash host nothing could be sent: the question would promise too much.
        if (canSend())
            setQuestion(true);
        break;
    case CrashAction::drop:
        break;
    }
}

void CrashReporter::answer(CrashAnswer answer) {
    // Recorded for all three answers, so start() does not raise the question again.
    defaults_.setValue(askedKey, true);
    setQuestion(false);
    switch (answer) {
    case CrashAnswer::send:
        sendPending();
        break;
    case CrashAnswer::always:
        setSendsReports(true);
        break;
    case CrashAnswer::dontSend:
        // Delivery stops before the queue is emptied, so a report the user has just refused does
        // not go on being sent.
        stopDelivery();
        queue_.clear();
        break;
    }
}

void CrashReporter::setSendsReports(bool on) {
    defaults_.setValue(sendKey, on);
    if (on != sendsReports_) {
        sendsReports_ = on;
        emit sendsReportsChanged();
    }
    if (on) {
        // Runs even if the flag was already on, so setting it again retries whatever is still
        // pending.
        sendPending();
    } else {
        stopDelivery();
        queue_.clear();
    }
}

void CrashReporter::reset() {
    // Removing the key is enough, as storedFlag() reads a missing value as false.
    defaults_.remove(sendKey);
    if (sendsReports_) {
        sendsReports_ = false;
        emit sendsReportsChanged();
    }
    stopDelivery();
    queue_.clear();
}

void CrashReporter::sendPending() {
    if (queue_.load(now_()).empty())
        return;
    if (running_) {
        again_ = true;
        return;
    }
    // Set before deliverNext(), which can run to its end inside this call when the sender answers
    // at once, and then clears running_ itself.
    running_ = true;
    again_ = false;
    triedThisPass_.clear();
    deliverNext(++run_);
}

// Consent was withdrawn: the request in flight is stopped and its answer ignored.
void CrashReporter::stopDelivery() {
    if (!running_)
        return;
    running_ = false;
    again_ = false;
    // Raised before abort(), which can deliver the cancelled request's answer within this very
    // call. If run 1 is stopped, run_ becomes 2 and the next run is 3, so an answer carrying 1 is
    // ignored.
    ++run_;
    sender_.abort();
}

void CrashReporter::deliverNext(unsigned run) {
    // Read again before each request: only a report that is still pending is sent.
    const auto pending = queue_.load(now_());
    const auto next = std::find_if(pending.begin(), pending.end(), [&](const CrashReport& report) {
        return !triedThisPass_.contains(report.id);
    });
    // Every pending report has been tried. Say A failed and sendPending() was called while B was
    // in flight: again_ is set, so the tried set is cleared and A gets one more attempt. With
    // again_ now false, another failure ends the run instead of looping.
    if (next == pending.end()) {
        if (again_ && !pending.empty()) {
            again_ = false;
            triedThisPass_.clear();
            return deliverNext(run);
        }
        running_ = false;
        again_ = false;
        return;
    }
    // Marked before sending, since the answer may arrive inside send(); otherwise the nested
    // deliverNext() would pick the same report again. The id is copied into the callback because
    // the pending list is local to this call.
    triedThisPass_.insert(next->id);
    sender_.send(*next, [this, run, id = next->id](CrashDelivery delivery) {
        if (run != run_)
            return;
        // Removed as soon as it is delivered, so no later pass sends it again.
        if (delivery == CrashDelivery::done)
            queue_.remove({id}, now_());
        deliverNext(run);
    });
}

} // namespace kelvarin
