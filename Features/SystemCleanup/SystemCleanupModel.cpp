#include "Features/SystemCleanup/SystemCleanupModel.h"

#include "Features/Resources/SizeTexts.h"
#include "Features/SystemCleanup/SystemCleanupTexts.h"

namespace kelvarin {

namespace {

SystemCleanup::Phase phaseOf(ScanSession::Phase phase) {
    switch (phase) {
    case ScanSession::Phase::idle:
        return SystemCleanup::Phase::idle;
    case ScanSession::Phase::scanning:
        return SystemCleanup::Phase::scanning;
    case ScanSession::Phase::done:
        return SystemCleanup::Phase::done;
    case ScanSession::Phase::stopped:
        return SystemCleanup::Phase::stopped;
    case ScanSession::Phase::failed:
        return SystemCleanup::Phase::failed;
    case ScanSession::Phase::updating:
        return SystemCleanup::Phase::updating;
    }
    return SystemCleanup::Phase::idle;
}

} // namespace

SystemCleanupModel::SystemCleanupModel(ScanSession& session, SnapshotReader readSnapshots, std::string caches,
                                       QObject* parent)
    : QObject(parent), session_(session), readSnapshots_(std::move(readSnapshots)),
      caches_(std::move(caches)) {
    lastStage_ = stage();
    const auto stageMayMove = [this] {
        const Stage now = stage();
        if (now == lastStage_)
            return;
        lastStage_ = now;
        Q_EMIT stageChanged();
    };
    connect(this, &SystemCleanupModel::reportChanged, this, stageMayMove);
    connect(&session_, &ScanSession::phaseChanged, this, stageMayMove);
    connect(&session_, &ScanSession::phaseChanged, this, &SystemCleanupModel::gateChanged);
    connect(&session_, &ScanSession::phaseChanged, this, &SystemCleanupModel::factsChanged);
    connect(this, &SystemCleanupModel::shownChanged, this, &SystemCleanupModel::factsChanged);
    connect(&session_, &ScanSession::revisionChanged, this, [this] {
        if (running_)
            follow();
    });
}

SystemCleanupModel::~SystemCleanupModel() {
    tasks_.stopAll();
}

SystemCleanupModel::Stage SystemCleanupModel::stage() const {
    return SystemCleanup::stageOf(phaseOf(session_.phase()), report_);
}

std::optional<DeveloperTool> SystemCleanupModel::selectedGroup() const {
    const DeveloperReport shown = shownReport();
    const DeveloperTool* group = SystemCleanup::selectedGroup(shown, selection_);
    return group ? std::optional<DeveloperTool>(*group) : std::nullopt;
}

QVariantMap SystemCleanupModel::gate() const {
    QVariantList rows;
    const QStringList names = SystemCleanupTexts::groupNames();
    for (const QString& name : names)
        rows.push_back(QVariantMap{{"id", name}, {"title", name}, {"share", 0}});
    return {{"detail", SystemCleanupTexts::gateDetail(phaseOf(session_.phase()))},
            {"logsKeptFor", SystemCleanupTexts::logsKeptFor()},
            {"installersKeptFor", SystemCleanupTexts::installersKeptFor()},
            {"groupNames", names},
            {"groupRows", rows}};
}

QString SystemCleanupModel::unidentifiedCachesText() const {
    return unidentifiedCaches_ ? SizeTexts::formatBytes(*unidentifiedCaches_) : QString();
}

QString SystemCleanupModel::stageName() const {
    static constexpr const char* names[] = {"idle", "scanning", "unreadable", "matching", "empty", "ready"};
    return QString::fromLatin1(names[static_cast<int>(stage())]);
}

QVariantMap SystemCleanupModel::facts() const {
    return SystemCleanupTexts::facts(shownReport(), session_.phase() == ScanSession::Phase::stopped);
}

QString SystemCleanupModel::listNote() const {
    return SystemCleanupTexts::listNote();
}

void SystemCleanupModel::changedShown() {
    ++shownChanges_;
    Q_EMIT shownChanged();
}

void SystemCleanupModel::setSelection(std::string key) {
    if (key == selection_)
        return;
    selection_ = std::move(key);
    Q_EMIT selectionChanged();
    changedShown();
}

void SystemCleanupModel::setArrival(std::string key) {
    if (key == arrival_)
        return;
    arrival_ = std::move(key);
    Q_EMIT arrivalChanged();
}

void SystemCleanupModel::setMovedPaths(std::set<std::string> paths) {
    if (paths == movedPaths_)
        return;
    movedPaths_ = std::move(paths);
    changedShown();
}

void SystemCleanupModel::setSnapshots(Snapshots snapshots) {
    if (snapshots == snapshots_)
        return;
    snapshots_ = std::move(snapshots);
    Q_EMIT snapshotsChanged();
}

void SystemCleanupModel::setRunning(bool running) {
    if (running == running_)
        return;
    running_ = running;
    Q_EMIT runningChanged();
    if (running_)
        follow();
}

void SystemCleanupModel::follow() {
    // One build at a time; a revision that moves meanwhile is taken up when it ends.
    if (building_ || !running_)
        return;
    const int revision = session_.revision();
    if (revision == builtRevision_)
        return;
    if (!session_.result()) {
        const bool had = report_ || unidentifiedCaches_;
        report_.reset();
        unidentifiedCaches_.reset();
        builtRevision_ = revision;
        if (had) {
            Q_EMIT reportChanged();
            changedShown();
        }
        return;
    }
    building_ = true;
    ++buildsStarted_;
    tasks_.launch(
        "SystemCleanup.build",
        [tree = session_.result()->tree, inaccessible = session_.result()->inaccessible,
         rules = session_.rules(), context = session_.matchContext(), caches = caches_](std::stop_token) {
            return SystemCleanup::build(tree, rules, context, inaccessible, caches);
        },
        [this, revision](MainThreadTasks::Task, SystemCleanup::Build built) {
            building_ = false;
            if (session_.revision() == revision) {
                report_ = std::move(built.report);
                unidentifiedCaches_ = built.unidentifiedCaches;
                builtRevision_ = revision;
                Q_EMIT reportChanged();
                changedShown();
            }
            follow();
        });
}

void SystemCleanupModel::readSnapshots() {
    if (!readSnapshots_)
        return;
    tasks_.launch(
        "SystemCleanup.snapshots", [read = readSnapshots_](std::stop_token) { return read(); },
        [this](MainThreadTasks::Task, std::optional<std::vector<std::optional<Snapshots::Date>>> dates) {
            setSnapshots(dates ? Snapshots::of(std::move(*dates)) : Snapshots::unknown());
        });
}

} // namespace kelvarin
