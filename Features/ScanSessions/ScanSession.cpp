// The engine names a member `signals`, which Qt's keyword macro would rewrite; this file uses
// Q_SIGNALS and Q_EMIT only.
#undef signals

#include "Features/ScanSessions/ScanSession.h"

#include "FileSystemPrimitives/Log.h"
#include "FileSystemPrimitives/PathComponents.h"
#include "FileSystemPrimitives/PathNormalisation.h"
#include "FileSystemPrimitives/ThreadStart.h"
#include "Rules/RuleMatcher.h"
#include "StorageEngine/IncrementalScanner.h"
#include "StorageEngine/Scanner.h"
#include "StorageEngine/TreeCompactor.h"

#include <QMetaObject>
#include <QPointer>

#include <sys/stat.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <type_traits>
#include <utility>

namespace kelvarin {
namespace {

QDateTime toQDateTime(std::optional<std::chrono::system_clock::time_point> date) {
    if (!date)
        return {};
    return QDateTime::fromMSecsSinceEpoch(
        std::chrono::duration_cast<std::chrono::milliseconds>(date->time_since_epoch()).count());
}

bool isRegularFile(std::string_view path) {
    struct stat facts {};
    const std::string terminated(path);
    return ::lstat(terminated.c_str(), &facts) == 0 && S_ISREG(facts.st_mode);
}

bool rootUnreadable(const ScanResult& result) {
    return std::ranges::any_of(
        result.inaccessible, [&](const InaccessibleItem& item) { return item.path == result.tree.rootPath; });
}

// The threads that do a session's work. Work that reads the disk may sit in a call that never
// returns (a folder of a network or FUSE mount whose server went away waits in the kernel, where
// not even a signal may end the wait), and such a thread cannot be joined. So no session owns
// them: its tasks only wait for their values, and a session that goes, or a program that quits,
// stops waiting. The list lives as long as the program: a finished thread is joined as the next
// one starts, and at exit one still stuck is let go with the process.
struct WorkThreads {
    std::mutex lock;
    ThreadList threads;
};

WorkThreads& workThreads() {
    static WorkThreads* const threads = [] {
        auto* made = new WorkThreads;
        std::atexit([] {
            std::lock_guard hold(workThreads().lock);
            workThreads().threads.settle();
        });
        return made;
    }();
    return *threads;
}

// How long a task that is cancelled waits for its work to end after asking it to stop: reading
// the disk stops sooner, a call that never returns never does.
constexpr std::chrono::seconds stopGrace{1};

// Runs `work(workStop's token)` on one of the work threads and gives its value. When `cancel` is
// requested first, the work is asked to stop and given `stopGrace` to end; then it is left to its
// thread, and nothing is given.
template <class Work>
auto awaitWork(std::string name, Work work, std::stop_source workStop, std::stop_token cancel)
    -> std::optional<std::invoke_result_t<Work&, std::stop_token>> {
    using Value = std::invoke_result_t<Work&, std::stop_token>;
    struct Handoff {
        std::mutex lock;
        std::condition_variable_any arrived;
        std::optional<Value> value;
    };
    auto handoff = std::make_shared<Handoff>();
    {
        WorkThreads& threads = workThreads();
        std::lock_guard hold(threads.lock);
        threads.threads.start(std::move(name),
                              [handoff, work = std::move(work), stop = workStop.get_token()]() mutable {
                                  Value value = work(stop);
                                  std::lock_guard hold(handoff->lock);
                                  handoff->value = std::move(value);
                                  handoff->arrived.notify_all();
                              });
    }
    const auto given = [&] { return handoff->value.has_value(); };
    std::unique_lock hold(handoff->lock);
    if (!handoff->arrived.wait(hold, cancel, given)) {
        workStop.request_stop();
        handoff->arrived.wait_for(hold, stopGrace, given);
    }
    return std::move(handoff->value);
}

} // namespace

// The newest unread progress report, classified off the main thread; older unread ones are replaced.
// Closed when the session goes, so a scan left to run on its own never reaches it.
struct ScanSession::ProgressBox {
    std::mutex lock;
    std::optional<ScanProgress> report;
    Classification classification;
    bool posted = false;
    bool closed = false;
};

// Where a scan's arming stands against the scan: its mark is trusted only when it was armed before
// the scan began. Whichever ends first leaves the armed history here for the other to hand over.
struct ScanSession::ArmingState {
    std::mutex lock;
    std::condition_variable_any changed;
    bool scanBegan = false;
    bool armed = false;
    std::optional<QuickRescan::Armed> value;

    void finish(QuickRescan::Armed made) {
        std::lock_guard hold(lock);
        if (scanBegan)
            made.mark.reset();
        value = std::move(made);
        armed = true;
        changed.notify_all();
    }
    // Waits up to `headStart` for the arming, then lets the scan begin.
    void beginScan(std::chrono::milliseconds headStart, std::stop_token stop) {
        std::unique_lock hold(lock);
        changed.wait_for(hold, stop, headStart, [&] { return armed; });
        scanBegan = true;
    }
    std::optional<QuickRescan::Armed> take() {
        std::lock_guard hold(lock);
        return std::exchange(value, std::nullopt);
    }
};

ScanSession::Dependencies ScanSession::Dependencies::production(const std::string& root, const RuleSet& rules,
                                                                std::vector<std::string> firmlinks) {
    Dependencies deps;
    deps.scan = [](const ScanConfiguration& configuration,
                   const std::function<void(const ScanProgress&)>& progress,
                   std::stop_token stop) { return Scanner().scan(configuration, progress, stop); };
    deps.update = [](const ScanResult& base, const ChangeSet& changes, std::stop_token stop) {
        return IncrementalScanner().update(base, changes, UpdateOptions{}, {}, stop);
    };
    deps.readCapacity = [](const std::string& path) -> std::optional<VolumeCapacity> {
        auto capacity = VolumeCapacity::read(path);
        return capacity ? std::optional(std::move(*capacity)) : std::nullopt;
    };
    auto classifier = std::make_shared<const Classifier>(rules);
    deps.analyse = [classifier, rules](const ScanTree& tree) {
        const RuleMatcher matcher(rules);
        // Which Android images the virtual devices use is not read here: an unknown set counts
        // every image as in use, so none is proposed on this account.
        auto facts = matcher.matchTree(tree, isRegularFile, [](std::string_view) { return std::nullopt; });
        return Analysis{classifier->classify(tree), std::move(facts)};
    };
    deps.classifyPreview = [classifier](const ScanPreview& preview) {
        return classifier->classifyPreview(preview);
    };
    deps.quick = QuickRescan::make(root, firmlinks);
    deps.firmlinks = std::move(firmlinks);
    return deps;
}

ScanSession::ScanSession(std::string rootPath, RuleSet rules, InactivityPolicy policy, IgnoredFolders ignored,
                         Dependencies dependencies, QObject* parent)
    : QObject(parent), rootPath_(std::move(rootPath)), rules_(std::move(rules)),
      deps_(std::move(dependencies)), quick_(std::move(deps_.quick)), projectPolicy_(std::move(policy)),
      ignoredFolders_(std::move(ignored)) {
    if (deps_.readCapacity)
        volume_ = deps_.readCapacity(rootPath_);
}

ScanSession::~ScanSession() {
    closeProgress();
    tasks_.stopAll();
}

template <class Work, class Done>
ScanSession::Task ScanSession::launch(const char* threadName, Work work, Done done,
                                      std::stop_source workStop) {
    return tasks_.launch(
        threadName,
        [name = std::string(threadName), work = std::move(work), workStop](std::stop_token cancel) mutable {
            return awaitWork(std::move(name), std::move(work), std::move(workStop), cancel);
        },
        [this, done = std::move(done)](Task task, auto value) mutable {
            finish(task);
            done(std::move(value));
        });
}

void ScanSession::finish(Task task) {
    if (scanTask_ == task)
        scanTask_.reset();
    if (updateTask_ == task)
        updateTask_.reset();
    if (armTask_ == task)
        armTask_.reset();
}

void ScanSession::closeProgress() {
    if (!progressBox_)
        return;
    std::lock_guard hold(progressBox_->lock);
    progressBox_->closed = true;
}

void ScanSession::cancel(std::optional<Task>& task) {
    if (!task)
        return;
    tasks_.stop(*task);
    task.reset();
}

void ScanSession::scan() {
    if (phase_ == Phase::scanning || phase_ == Phase::updating)
        return;
    if (quick_ && result_ && !isDisconnected_ && quick_->canReplay()) {
        const auto started = std::chrono::steady_clock::now();
        update(ChangeSet(), UpdateKind::rescan, quick_->replayFunction(),
               [this, started](std::optional<ScanUpdate> applied) {
                   const auto elapsed =
                       std::chrono::duration<double>(std::chrono::steady_clock::now() - started);
                   logInfo("quick-rescan", std::string(applied ? "quick rescan" : "no quick rescan") +
                                               " after " + std::to_string(elapsed.count()) + " s");
                   if (applied)
                       quick_->commit();
                   else if (!stopRequested_)
                       startFullScan();
               });
        return;
    }
    startFullScan();
}

void ScanSession::startFullScan() {
    if (phase_ == Phase::scanning)
        return;
    cancel(scanTask_);
    cancel(updateTask_);
    cancel(armTask_);
    stopRequested_ = false;
    setDisconnected(false);
    startedAt_ = deps_.now();
    setPhase(Phase::scanning);
    Q_EMIT datesChanged();
    if (result_) {
        result_.reset();
        Q_EMIT resultChanged();
    }
    if (!pings_.empty()) {
        pings_.clear();
        Q_EMIT pingsChanged();
    }
    projectFacts_ = ProjectFacts::empty();
    setCounters(0, 0);
    ++scanCount_;
    Q_EMIT scanCountChanged();
    readVolume();
    QuickRescan::Arming arming = quick_ ? quick_->beginScan() : QuickRescan::Arming();
    ScanConfiguration configuration(rootPath_, 1'000'000, std::nullopt,
                                    ScanConfiguration::Priority::userInitiated);
    configuration.firmlinks = deps_.firmlinks;
    launchScan(configuration, std::move(arming));
}

void ScanSession::launchScan(const ScanConfiguration& configuration, QuickRescan::Arming arming) {
    const int run = ++run_;
    closeProgress();
    auto box = std::make_shared<ProgressBox>();
    progressBox_ = box;
    auto classify = deps_.classifyPreview;
    auto progress = [this, box, run, classify](const ScanProgress& report) {
        Classification classified = classify ? classify(report.preview) : Classification::empty();
        std::lock_guard hold(box->lock);
        if (box->closed)
            return;
        box->report = report;
        box->classification = std::move(classified);
        if (box->posted)
            return;
        box->posted = true;
        QMetaObject::invokeMethod(
            this, [this, box, run] { applyProgress(box, run); }, Qt::QueuedConnection);
    };
    // The history is armed (a walk of the watched disk, seconds on a large one) beside the scan,
    // so the scan's first counts show at once. Its mark is trusted only when the arming was done
    // before the scan began: changes made while the scan runs are then replayed later. Armed later,
    // a folder the scan read before its watch came may have changed unseen, so the next scan is a
    // full one that keeps these watches and takes the mark. The scan's result does not wait for
    // the arming: the history is handed over when it is there.
    auto state = std::make_shared<ArmingState>();
    const auto headStart = arming ? deps_.armingHeadStart : std::chrono::milliseconds(0);
    if (arming)
        armTask_ = launch(
            "Sessions.arm",
            [arming = std::move(arming), state](std::stop_token stop) {
                state->finish(arming(stop));
                return true;
            },
            [this, run, state](std::optional<bool>) { takeArming(*state, run); });
    scanStop_ = std::stop_source();
    scanTask_ = launch(
        "Sessions.scan",
        [scanFunction = deps_.scan, configuration, progress, state, headStart](std::stop_token stop) {
            state->beginScan(headStart, stop);
            return scanFunction(configuration, progress, stop);
        },
        [this, run, state](std::optional<ScanResult> result) {
            takeArming(*state, run);
            if (result)
                applyResult(std::move(*result), run, {});
        },
        scanStop_);
}

void ScanSession::takeArming(ArmingState& state, int run) {
    if (!quick_ || run != run_)
        return;
    if (auto armed = state.take())
        quick_->armed(std::move(*armed));
}

void ScanSession::applyProgress(const std::shared_ptr<ProgressBox>& box, int run) {
    std::optional<ScanProgress> report;
    Classification classified;
    {
        std::lock_guard hold(box->lock);
        report = std::move(box->report);
        classified = std::move(box->classification);
        box->report.reset();
        box->posted = false;
    }
    if (!report || run != run_)
        return;
    if (phase_ == Phase::updating) {
        setUpdatingBytes(report->allocatedBytes);
        return;
    }
    setCounters(report->allocatedBytes, report->files);
    if (phase_ != Phase::scanning)
        return;
    preview_ = std::move(report->preview);
    previewIndex_.clear();
    for (std::size_t i = 0; i < preview_.nodes.size(); ++i)
        previewIndex_.emplace(preview_.nodes[i].node, i);
    classification_ = std::move(classified);
    Q_EMIT previewChanged();
    Q_EMIT classificationChanged();
    growRevision();
}

void ScanSession::applyResult(ScanResult result, int run, std::function<void(bool)> done, bool compact) {
    const auto finishWith = [&done](bool applied) {
        if (done)
            done(applied);
    };
    if (run != run_)
        return finishWith(false);
    const bool unreadable = rootUnreadable(result);
    if (phase_ == Phase::updating && (stopRequested_ || unreadable)) {
        setPhase(phaseBeforeUpdate_);
        setUpdatingBytes(0);
        return finishWith(false);
    }
    const Phase phaseAtApply = phase_;
    launch(
        "Sessions.analyse",
        [analyse = deps_.analyse, result = std::move(result), compact](std::stop_token) mutable {
            if (compact)
                result = TreeCompactor::compact(result, ScanConfiguration::Priority::utility);
            Analysis analysis = analyse ? analyse(result.tree) : Analysis{};
            return std::make_pair(std::move(result), std::move(analysis));
        },
        [this, run, unreadable, phaseAtApply, done](std::optional<std::pair<ScanResult, Analysis>> analysed) {
            if (!analysed || run != run_) {
                if (done)
                    done(false);
                return;
            }
            auto& [applied, analysis] = *analysed;
            result_ = std::move(applied);
            updatingBytes_ = 0;
            if (phaseAtApply == Phase::updating) {
                if (updateKind_ == UpdateKind::rescan) {
                    ++scanCount_;
                    Q_EMIT scanCountChanged();
                }
                updatedAt_ = deps_.now();
            }
            classification_ = std::move(analysis.classification);
            projectFacts_ = std::move(analysis.facts);
            countedBytes_ = result_->tree.allocatedSize(result_->tree.root);
            countedFiles_ = result_->fileCount;
            lastScan_ = phaseAtApply == Phase::updating && updateKind_ == UpdateKind::rescan
                            ? updatedAt_
                            : result_->startedAt;
            setPhase(unreadable ? Phase::failed : stopRequested_ ? Phase::stopped : Phase::done);
            preview_ = ScanPreview();
            previewIndex_.clear();
            Q_EMIT resultChanged();
            Q_EMIT countersChanged();
            Q_EMIT classificationChanged();
            Q_EMIT previewChanged();
            Q_EMIT datesChanged();
            growRevision();
            if (done)
                done(true);
        });
}

void ScanSession::update(const ChangeSet& changes, UpdateKind kind, UpdateFunction replacement,
                         UpdateDone done) {
    const auto give = [this](UpdateDone& callback, std::optional<ScanUpdate> value) {
        if (callback)
            QMetaObject::invokeMethod(
                this,
                [callback = std::move(callback), value = std::move(value)]() mutable {
                    callback(std::move(value));
                },
                Qt::QueuedConnection);
    };
    if (!result_ || phase_ == Phase::scanning || phase_ == Phase::updating || isDisconnected_)
        return give(done, std::nullopt);
    cancel(scanTask_);
    stopRequested_ = false;
    phaseBeforeUpdate_ = phase_;
    setPhase(Phase::updating);
    updateKind_ = kind;
    const int run = ++run_;
    UpdateFunction function = replacement ? std::move(replacement) : deps_.update;
    updateStop_ = std::stop_source();
    updateTask_ = launch(
        "Sessions.update",
        [function, base = *result_, changes](std::stop_token stop) { return function(base, changes, stop); },
        [this, run, done = std::move(done)](std::optional<ScanUpdateOutcome> outcome) mutable {
            if (!outcome || run != run_) {
                if (done)
                    done(std::nullopt);
                return;
            }
            ScanUpdate* updated = outcome->update();
            if (!updated || stopRequested_) {
                setPhase(phaseBeforeUpdate_);
                setUpdatingBytes(0);
                if (done)
                    done(std::nullopt);
                return;
            }
            readVolume();
            auto pings = MapPing::make(result_->tree, *updated, deps_.now());
            const bool compact = updated->shouldCompact;
            ScanUpdate given = *updated;
            applyResult(
                std::move(updated->result), run,
                [this, run, pings = std::move(pings), given = std::move(given),
                 done = std::move(done)](bool applied) mutable {
                    if (!applied || run != run_) {
                        // A refused apply (the root became unreadable) is no applied update.
                        if (done)
                            done(std::nullopt);
                        return;
                    }
                    if (pings != pings_) {
                        pings_ = std::move(pings);
                        Q_EMIT pingsChanged();
                    }
                    if (done)
                        done(std::move(given));
                },
                compact);
        });
}

void ScanSession::stop() {
    if (phase_ != Phase::scanning && phase_ != Phase::updating)
        return;
    stopRequested_ = true;
    // The work is asked to stop and its task still waits for what it gives: the partial result.
    if (scanTask_)
        scanStop_.request_stop();
    if (updateTask_)
        updateStop_.request_stop();
}

void ScanSession::setProjectPolicy(const InactivityPolicy& policy) {
    if (policy == projectPolicy_)
        return;
    projectPolicy_ = policy;
    Q_EMIT policyChanged();
    growRevision();
}

void ScanSession::setIgnoredFolders(const IgnoredFolders& folders) {
    if (folders == ignoredFolders_)
        return;
    ignoredFolders_ = folders;
    Q_EMIT policyChanged();
    growRevision();
}

void ScanSession::markDisconnected() {
    if (rootPath_ == "/")
        return;
    if (!isDisconnected_) {
        disconnectedAt_ = deps_.now();
        isDisconnected_ = true;
        Q_EMIT disconnectedChanged();
    }
    stop();
}

void ScanSession::setDisconnected(bool disconnected) {
    if (disconnected) {
        markDisconnected();
        return;
    }
    if (!isDisconnected_ && !disconnectedAt_)
        return;
    isDisconnected_ = false;
    disconnectedAt_.reset();
    Q_EMIT disconnectedChanged();
}

void ScanSession::readVolume() {
    if (!deps_.readCapacity)
        return;
    if (auto capacity = deps_.readCapacity(rootPath_); capacity && capacity != volume_) {
        volume_ = std::move(capacity);
        Q_EMIT volumeChanged();
    }
}

void ScanSession::setPhase(Phase phase) {
    if (phase == phase_)
        return;
    phase_ = phase;
    Q_EMIT phaseChanged();
}

void ScanSession::setCounters(std::int64_t bytes, std::int64_t files) {
    if (bytes == countedBytes_ && files == countedFiles_)
        return;
    countedBytes_ = bytes;
    countedFiles_ = files;
    Q_EMIT countersChanged();
}

void ScanSession::setUpdatingBytes(std::int64_t bytes) {
    if (bytes == updatingBytes_)
        return;
    updatingBytes_ = bytes;
    Q_EMIT countersChanged();
}

void ScanSession::growRevision() {
    ++revision_;
    Q_EMIT revisionChanged();
}

std::int64_t ScanSession::permissionDeniedCount() const {
    if (!result_)
        return 0;
    return std::ranges::count_if(result_->inaccessible, [](const InaccessibleItem& item) {
        return item.reason.kind == InaccessibleItem::Reason::Kind::permissionDenied;
    });
}

MatchContext ScanSession::matchContext() const {
    if (!lastScan_ || !result_)
        return MatchContext::standard();
    MatchContext context;
    context.facts = projectFacts_;
    context.policy = projectPolicy_;
    context.asOf = *lastScan_;
    context.ignored = ignoredFolders_;
    return context;
}

std::optional<std::int64_t> ScanSession::uncountedBytes() const {
    if (!volume_ || (phase_ != Phase::done && phase_ != Phase::stopped && phase_ != Phase::updating))
        return std::nullopt;
    return volume_->uncounted(countedBytes_);
}

std::string ScanSession::name(NodeID node) const {
    if (result_)
        return result_->tree.name(node);
    const auto found = previewIndex_.find(node);
    return found == previewIndex_.end() ? std::string() : preview_.nodes[found->second].name;
}

std::string ScanSession::path(NodeID node) const {
    if (result_)
        return result_->tree.path(node);
    const auto found = previewIndex_.find(node);
    if (found == previewIndex_.end())
        return rootPath_;
    std::vector<const std::string*> names;
    const ScanPreview::Node* entry = &preview_.nodes[found->second];
    while (entry->parent) {
        names.push_back(&entry->name);
        entry = &preview_.nodes[static_cast<std::size_t>(*entry->parent)];
    }
    std::string text = entry->name;
    for (auto it = names.rbegin(); it != names.rend(); ++it)
        text = joinPath(text, **it);
    return text;
}

QDateTime ScanSession::disconnectedAtTime() const {
    return toQDateTime(disconnectedAt_);
}
QDateTime ScanSession::lastScanTime() const {
    return toQDateTime(lastScan_);
}

} // namespace kelvarin
