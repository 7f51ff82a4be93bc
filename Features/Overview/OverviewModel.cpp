/*
 * Turns the selected scan session into what the Overview shows: a city, a storage breakdown,
 * reports and the value maps of the captions and cards. A change of selection or revision asks for
 * a refresh, which copies the session's data, launches the city build and starts the breakdown
 * from its continuation. Scan ids tell whether a state is already shown, and a generation counter
 * drops breakdowns that come too late. Captions, facts and places are worked out when read, so a
 * change in anything they read has to raise the matching signal.
 */
#include "Features/Overview/OverviewModel.h"

#include "Features/Resources/ByteUnitsStore.h"
#include "Features/ScanSessions/UnreadableFolders.h"

#include "Features/HUD/InterfaceClock.h"
#include "Features/Overview/BreakdownIndex.h"
#include "Features/Overview/BreakdownTexts.h"
#include "Features/Overview/OverviewPresentation.h"
#include "Features/Overview/OverviewTexts.h"
#include "Features/Overview/PreviewBreakdownTree.h"
#include "Features/Overview/StorageBreakdownBuilding.h"
#include "Features/Overview/TreeHolds.h"
#include "Features/Resources/SizeTexts.h"
#include "Features/Resources/Texts.h"
#include "Features/Review/ReviewReveal.h"
#include "FileSystemPrimitives/FileSystemEnvironment.h"
#include "FileSystemPrimitives/PathComponents.h"
#include "FileSystemPrimitives/ThreadStart.h"
#include "StorageEngine/Utf8Repair.h"

#include <QMetaObject>

#include <limits>

#include <utility>

namespace kelvarin {

namespace {

using Phase = ScanSession::Phase;

// No volume gives no value rather than 0, so the breakdown can tell an unknown size from an empty
// disk.
std::optional<std::int64_t> usedBytes(const ScanSession& session) {
    const auto& volume = session.volume();
    if (!volume)
        return std::nullopt;
    return volume->used();
}

StorageBreakdown treeBreakdown(const ScanTree& tree, const Classification& classification,
                               const RuleSet& rules, std::optional<std::int64_t> used,
                               StorageBreakdown::State state) {
    // Without a scan to describe, the index over the whole tree is not built.
    if (state.kind == StorageBreakdown::State::Kind::none)
        return StorageBreakdown::empty();
    const BreakdownIndex<ScanBreakdownTree> index(ScanBreakdownTree(tree), classification, rules);
    return buildStorageBreakdown(index, rules, used, state);
}

// Takes the preview by value because the tree is made by moving from it; the caller's shared copy
// stays whole.
StorageBreakdown previewBreakdown(ScanPreview preview, const Classification& classification,
                                  const RuleSet& rules, std::optional<std::int64_t> used,
                                  StorageBreakdown::State state) {
    if (state.kind == StorageBreakdown::State::Kind::none)
        return StorageBreakdown::empty();
    auto tree = PreviewBreakdownTree::make(std::move(preview));
    // A preview that makes no tree still gives a breakdown that carries the used bytes and the
    // state.
    if (!tree)
        return StorageBreakdown::zero(used, state);
    // Must come before the tree is moved into the index. Within one argument list the order of
    // evaluation is not fixed, so the call could read a tree already moved from.
    auto pending = tree->ruleMatchedNodes(rules);
    const BreakdownIndex<PreviewBreakdownTree> index(std::move(*tree), classification, rules,
                                                     std::move(pending));
    return buildStorageBreakdown(index, rules, used, state);
}

} // namespace

OverviewModel::Reveal OverviewModel::Dependencies::defaultReveal() {
    return [](const std::vector<std::string>& paths) { ReviewReveal::shared().reveal(paths); };
}

OverviewModel::OverviewModel(ScanSessions& sessions, Dependencies dependencies, QObject* parent)
    : QObject(parent), sessions_(sessions), deps_(std::move(dependencies)), scene_(new CityScene(this)),
      presenter_(new BreakdownPresenter(this)) {
    // The scene's animations run on the interface clock, which tests and the screenshot harness drive.
    scene_->setClock([] { return InterfaceClock::current().monotonic(); });
    // The presenter names the group as text; a name that does not parse selects nothing.
    connect(presenter_, &BreakdownPresenter::groupSelected, this, [this](const QString& group) {
        if (const auto value = parse<BreakdownGroup>(group.toStdString()))
            selectCard(static_cast<int>(*value));
    });
    // -1 lies outside the group range, which selectCard takes as the card of the largest items.
    connect(presenter_, &BreakdownPresenter::largestSelected, this, [this] { selectCard(-1); });
    // Flying into a district closes the breakdown card and ends a lens; coming back to the whole
    // disk leaves both as they are.
    connect(scene_, &CityScene::focusChanged, this, [this] {
        if (scene_->focus() >= 1) {
            setCard(std::nullopt);
            setLens(std::nullopt);
        }
        Q_EMIT placeChanged();
    });
    connect(scene_, &CityScene::cityChanged, this, [this] {
        Q_EMIT placeChanged();
        Q_EMIT cardViewChanged();
    });
    // Everything the report views read follows from these.
    for (auto signal :
         {&OverviewModel::reclaimChanged, &OverviewModel::systemDataChanged, &OverviewModel::lensChanged,
          &OverviewModel::systemDataCardChanged, &OverviewModel::presentationChanged})
        connect(this, signal, this, &OverviewModel::reportsChanged);
    connect(this, &OverviewModel::lensChanged, this, &OverviewModel::presentationChanged);
    // The caption's "+" figure is the shown report's while the reclaim lens is on: a clean that
    // moves some of its places changes it as it changes the Reclaimable fact.
    connect(this, &OverviewModel::reclaimChanged, this, [this] {
        if (lens_ == OverviewLens::reclaim)
            Q_EMIT presentationChanged();
    });
    // Card paths come from the scan, which holds the home where it lies.
    home_ = FileSystemEnvironment::homeFolder();
    // A measure handed in with the dependencies is kept; only an empty one is replaced by the
    // default.
    if (!deps_.measureOutside)
        deps_.measureOutside = defaultMeasureOutside(sessions_.coverage().firmlinks);
    // Sizes are written when they are read: a change of units redraws every shown one.
    connect(&ByteUnitsStore::shared(), &ByteUnitsStore::valueChanged, this, [this] {
        Q_EMIT presentationChanged();
        Q_EMIT cardViewChanged();
        Q_EMIT placeChanged();
        Q_EMIT presenter_->breakdownChanged();
    });
    // Following comes first, so the first refresh finds its session already followed and does not
    // reset the model as it would for a new selection.
    follow(sessions_.selected());
    watchSelected();
    // The handlers are plain callbacks that Qt does not disconnect when the model goes. The
    // QPointer turns null then, and a handler left in the list does nothing.
    QPointer<OverviewModel> self(this);
    sessions_.selectHandlers.push_back([self] {
        if (self)
            self->selectionDidChange();
    });
    connect(&sessions_, &ScanSessions::selectedChanged, this, [this] {
        watchSelected();
        requestRefresh();
    });
}

// Stops and joins every build; their results are never applied.
OverviewModel::~OverviewModel() {
    tasks_.stopAll();
}

// One shared instance for preview and tree builds, so both cities of a scan are laid out with the
// same measures.
const CityOptions& OverviewModel::cityOptions() {
    static const CityOptions options{};
    return options;
}

// A session that is updating counts as finished at its last scan, so its breakdown keeps its date
// while the update runs. Stopped, done and updating need a scan date; without one they fall back
// to none, as idle and failed do.
StorageBreakdown::State
OverviewModel::breakdownState(ScanSession::Phase phase,
                              std::optional<std::chrono::system_clock::time_point> lastScan) {
    switch (phase) {
    case Phase::scanning:
        return StorageBreakdown::State::counting();
    case Phase::stopped:
        return lastScan ? StorageBreakdown::State::stopped(*lastScan) : StorageBreakdown::State::none();
    case Phase::done:
    case Phase::updating:
        return lastScan ? StorageBreakdown::State::finished(*lastScan) : StorageBreakdown::State::none();
    case Phase::idle:
    case Phase::failed:
        return StorageBreakdown::State::none();
    }
    return StorageBreakdown::State::none();
}

// A change in any of the three parts makes a different id: the same session at scan 2 going from
// revision 3 to 4 no longer equals shown_, and the next refresh builds again.
ScanID OverviewModel::idOf(const ScanSession& session) const {
    return {&session, session.scanCount(), session.revision()};
}

// Moves the signal connections to the selected session. The old ones go first, or a session no
// longer selected would keep asking for refreshes and redraws. The signals at the end are needed
// because the new session may differ from the old one without raising any signal itself.
void OverviewModel::watchSelected() {
    disconnect(revisionConnection_);
    for (auto& connection : stateConnections_)
        disconnect(connection);
    ScanSession* session = sessions_.selectedSession();
    if (!session)
        return;
    revisionConnection_ =
        connect(session, &ScanSession::revisionChanged, this, &OverviewModel::requestRefresh);
    const auto changed = [this] { Q_EMIT presentationChanged(); };
    const auto notifyPlace = [this] { Q_EMIT placeChanged(); };
    // shownBreakdown() and isSorting() depend on the phase, so a phase change has to republish the
    // breakdown even though breakdown_ itself is unchanged.
    stateConnections_[0] = connect(session, &ScanSession::phaseChanged, this, [this] {
        Q_EMIT presentationChanged();
        Q_EMIT breakdownChanged();
        showBreakdown();
    });
    stateConnections_[1] = connect(session, &ScanSession::countersChanged, this, changed);
    stateConnections_[2] = connect(session, &ScanSession::volumeChanged, this, [this] {
        Q_EMIT presentationChanged();
        Q_EMIT placeChanged();
        Q_EMIT cardViewChanged();
    });
    stateConnections_[3] = connect(session, &ScanSession::resultChanged, this, [this] {
        Q_EMIT presentationChanged();
        Q_EMIT placeChanged();
    });
    stateConnections_[4] = connect(session, &ScanSession::disconnectedChanged, this, changed);
    stateConnections_[5] = connect(session, &ScanSession::datesChanged, this, changed);
    stateConnections_[6] = connect(session, &ScanSession::previewChanged, this, notifyPlace);
    stateConnections_[7] = connect(session, &ScanSession::classificationChanged, this, notifyPlace);
    Q_EMIT presentationChanged();
    Q_EMIT placeChanged();
    showBreakdown();
}

// requestRefresh() ignores requests while the model is not running, so starting it asks for one
// refresh to catch up on whatever changed in between.
void OverviewModel::setRunning(bool running) {
    if (running == running_)
        return;
    running_ = running;
    Q_EMIT runningChanged();
    if (running_)
        requestRefresh();
}

// Takes the session's present state as the baseline. At revision 0 its id counts as shown, so
// refresh() returns early until the id moves. At revision 3, say, shown_ stays empty and the next
// refresh builds the city, but inherited_ matches that id and keeps the city from growing in.
void OverviewModel::follow(const std::shared_ptr<ScanSession>& session) {
    followed_ = session;
    inherited_ = idOf(*session);
    shown_ = session->revision() == 0 ? std::optional(inherited_) : std::nullopt;
    risenScan_ = 0;
    shownUpdate_ = session->updatedAt();
}

// Clears everything that belonged to the previous session. It runs from the select handler and
// again at the start of each refresh, where an unchanged session makes it return at once.
void OverviewModel::selectionDidChange() {
    const auto& selected = sessions_.selected();
    if (followed_.lock() == selected)
        return;
    setCard(std::nullopt);
    setLens(std::nullopt);
    // Breakdown builds still running for the previous session now carry an old generation and are
    // dropped when they finish.
    ++breakdownGeneration_;
    setBreakdown(StorageBreakdown::empty());
    setSystemDataCard(std::nullopt);
    clearReclaim();
    clearSystemData();
    // The focus moves while the old city is still installed, since focusDistrict() ignores every
    // index in a city without districts.
    scene_->focusDistrict(0);
    scene_->setCity(City{}, false);
    follow(selected);
}

// Serial: a change during a refresh gives exactly one more refresh after it.
void OverviewModel::requestRefresh() {
    if (running_ && refreshes_.begin())
        refresh();
}

// Each path through refresh() has to end here exactly once, early returns and dropped results
// included; otherwise the refresh would still count as running and later requests would only wait.
void OverviewModel::finishRefresh() {
    if (refreshes_.end())
        requestRefresh();
}

// Builds the city first, from the preview while there is no result and from the result's tree
// afterwards. The breakdown and reports start only once that city is accepted, so they follow the
// same snapshot of tree, rules and classification.
void OverviewModel::refresh() {
    ++refreshCount_;
    selectionDidChange();
    const std::shared_ptr<ScanSession> s = sessions_.selected();
    const ScanID id = idOf(*s);
    // Nothing changed since the last applied build, for example when several requests came from
    // one change.
    if (shown_ == id) {
        finishRefresh();
        return;
    }
    // One copy of the classification per refresh, shared by the city and breakdown builds.
    auto classification = std::make_shared<const Classification>(s->classification());
    auto rules = std::make_shared<const RuleSet>(s->rules());
    const auto used = usedBytes(*s);
    const auto state = breakdownState(s->phase(), s->lastScan());
    // The launched work holds the session weakly, so a build does not keep a removed session
    // alive; the continuation locks it and gives up if it is gone.
    const std::weak_ptr<ScanSession> weak = s;
    auto builder = deps_.cityBuilder;

    if (!s->result()) {
        // The scan count, not the full id, decides below whether a preview build is still welcome:
        // later revisions of the same scan may pass, while a new scan or an arrived result may
        // not.
        const int count = s->scanCount();
        auto preview = std::make_shared<const ScanPreview>(s->preview());
        launch(
            [builder, preview, classification] {
                return builder->buildFromPreview(*preview, cityCategories(*classification), cityOptions());
            },
            [this, weak, count, id, preview, classification, rules, used, state](City city) {
                const auto s = weak.lock();
                if (!s || followed_.lock() != s || s->result() || s->scanCount() != count) {
                    finishRefresh();
                    return;
                }
                // The reports are built from a finished tree, so those of an earlier result must
                // not stand beside a running scan's preview.
                clearReclaim();
                clearSystemData();
                // An empty preview city leaves the installed one in place and does not use up the
                // growth. Only the first city with districts grows in: with risenScan_ at 0 and
                // scan 1 it grows, then risenScan_ is 1 and the later previews of that scan just
                // replace it.
                if (!city.districts.empty()) {
                    scene_->setCity(std::move(city), risenScan_ != count);
                    risenScan_ = count;
                }
                rebuildBreakdown([preview, classification, rules, used, state] {
                    return previewBreakdown(*preview, *classification, *rules, used, state);
                });
                // Records the id taken when the refresh began, not the present one, so a revision
                // that arrived during the build still differs and is built next.
                shown_ = id;
                finishRefresh();
            });
        return;
    }

    // The builds share their own copy of the tree, because the session may replace its result
    // while they run.
    auto tree = std::make_shared<const ScanTree>(s->result()->tree);
    launch([builder, tree,
            classification] { return builder->build(*tree, cityCategories(*classification), cityOptions()); },
           [this, weak, id, tree, classification, rules, used, state](City city) {
               const auto s = weak.lock();
               // Only the session is checked here. If its revision moved on meanwhile, this tree
               // is shown under its older id and the next refresh builds the newer one.
               if (!s || followed_.lock() != s) {
                   finishRefresh();
                   return;
               }
               // The city grows in only for a result that is new to the viewer: not after an
               // update in place, which changes updatedAt, not for the state found when the
               // session was selected, and not for a stopped scan. This must be worked out before
               // shownUpdate_ is overwritten below.
               const bool grow =
                   s->updatedAt() == shownUpdate_ && !(id == inherited_) && s->phase() != Phase::stopped;
               shownUpdate_ = s->updatedAt();
               scene_->setCity(std::move(city), grow);
               rebuildBreakdown([tree, classification, rules, used, state] {
                   return treeBreakdown(*tree, *classification, *rules, used, state);
               });
               // Only the startup session gets a reclaim report. The captures take the match
               // context and the phase here, so the job itself reads neither the model nor the
               // session.
               if (sessions_.selected() == sessions_.startup())
                   refreshReclaim([build = deps_.buildReclaim, tree, rules, context = s->matchContext(),
                                   lower = s->phase() == Phase::stopped] {
                       return build(*tree, *rules, context, lower);
                   });
               else
                   clearReclaim();
               refreshSystemData(*tree, s->result()->inaccessible, used.value_or(0));
               shown_ = id;
               finishRefresh();
           });
}

// The newest build wins: an older one finishing later is dropped, as is one after a selection change.
void OverviewModel::rebuildBreakdown(std::function<StorageBreakdown()> build) {
    // If build 4 is still running when build 5 starts, the counter stands at 5 and the result of 4
    // no longer matches, whichever finishes first.
    const std::uint64_t generation = ++breakdownGeneration_;
    launch(std::move(build), [this, generation](StorageBreakdown breakdown) {
        if (generation == breakdownGeneration_)
            setBreakdown(std::move(breakdown));
    });
}

// An equal breakdown raises no signal, so a rebuild that changes nothing does not redraw the
// cards.
void OverviewModel::setBreakdown(StorageBreakdown breakdown) {
    if (breakdown == breakdown_)
        return;
    breakdown_ = std::move(breakdown);
    Q_EMIT breakdownChanged();
    Q_EMIT presentationChanged();
    showBreakdown();
}

void OverviewModel::showBreakdown() {
    presenter_->setBreakdown(shownBreakdown());
    Q_EMIT cardViewChanged();
}

// During a scan the breakdown of an earlier result is hidden, and the empty one stands in until
// the first counting breakdown of the new scan is installed. Readers should come through here
// rather than use breakdown_ directly.
const StorageBreakdown& OverviewModel::shownBreakdown() const {
    const bool scanning = sessions_.selected()->phase() == Phase::scanning;
    if (scanning && breakdown_.state.kind != StorageBreakdown::State::Kind::counting)
        return StorageBreakdown::empty();
    return breakdown_;
}

// True between the end of a scan and the arrival of its final breakdown: the phase has moved on,
// but breakdown_ still comes from the preview.
bool OverviewModel::isSorting() const {
    return breakdown_.state.kind == StorageBreakdown::State::Kind::counting &&
           sessions_.selected()->phase() != Phase::scanning;
}

void OverviewModel::setMode(Mode mode) {
    if (mode == mode_)
        return;
    mode_ = mode;
    // The scene switches before modeChanged, so its handlers find the scene already in the new
    // mode.
    scene_->setMap(mode_ == Mode::map);
    Q_EMIT modeChanged();
}

// Opening a card ends the lens; closing one leaves the lens alone.
void OverviewModel::setCard(std::optional<BreakdownCardContent> card) {
    if (card == card_)
        return;
    card_ = std::move(card);
    Q_EMIT cardChanged();
    Q_EMIT cardViewChanged();
    if (card_)
        setLens(std::nullopt);
}

// Goes back to the whole disk before opening the card. The focus handler closes cards only for
// districts from 1 up, and in the other order the view would open the card inside a district. Any
// value outside the group range gives the card of the largest items.
void OverviewModel::selectCard(int group) {
    if (scene_->focus() != 0)
        scene_->focusDistrict(0);
    if (group < 0 || group >= static_cast<int>(allBreakdownGroupCases.size()))
        setCard(BreakdownCardContent::largest());
    else
        setCard(BreakdownCardContent::of(static_cast<BreakdownGroup>(group)));
}

void OverviewModel::setLens(std::optional<OverviewLens> lens) {
    if (lens == lens_)
        return;
    lens_ = lens;
    // The lens is applied before lensChanged is raised, so handlers run with that work done.
    applyLens();
    Q_EMIT lensChanged();
}

// The startup disk is left out: while idle it is not reported as unscanned.
bool OverviewModel::isNotScanned() const {
    const auto& s = *sessions_.selected();
    return sessions_.selected() != sessions_.startup() && s.phase() == Phase::idle && !s.isDisconnected();
}

// A failed session whose disk is gone counts as disconnected, not as unreadable, so the two states
// never hold together.
bool OverviewModel::isUnreadable() const {
    const auto& s = *sessions_.selected();
    return s.phase() == Phase::failed && !s.isDisconnected();
}

bool OverviewModel::isDisconnected() const {
    return sessions_.selected()->isDisconnected();
}

bool OverviewModel::showsHUD() const {
    const auto& s = *sessions_.selected();
    return s.phase() == Phase::scanning || (s.phase() == Phase::idle && !s.isDisconnected());
}

QVariantMap OverviewModel::noteValues() const {
    const auto& s = *sessions_.selected();
    std::optional<QString> scope;
    // The scope describes what a scan covered, so it is left out before the first scan and while
    // one runs.
    if (s.phase() != Phase::idle && s.phase() != Phase::scanning) {
        const auto mounted = sessions_.mountedVolume(s);
        // The root is normalized so that a difference in spelling does not keep it from matching
        // the mount path.
        const std::string root = normalizedPath(s.rootPath());
        scope = OverviewTexts::scopeText(root, mounted && mounted->path == root, mounted.has_value());
    }
    const bool notScanned = isNotScanned();
    return {{"name", QString::fromStdString(sessions_.displayName(s))},
            {"isNotScanned", notScanned},
            {"isDisconnected", s.isDisconnected()},
            {"scope", scope.value_or(QString())},
            {"hasScope", scope.has_value()},
            {"isShown", notScanned || s.isDisconnected() || scope.has_value()}};
}

QVariantMap OverviewModel::caption() const {
    const auto& s = *sessions_.selected();
    const auto note = noteValues();
    // The lens has one value at a time, so at most one of reclaimable and systemData is set for
    // the headline.
    std::optional<QString> reclaimable;
    if (lens_ == OverviewLens::reclaim)
        reclaimable = SizeTexts::formatBytes(shownReclaim().safeBytes());
    const SystemDataReport* systemData = lens_ == OverviewLens::systemData ? &shownSystemData() : nullptr;
    // A file system without a label goes by the name the disk menu gives it.
    std::optional<VolumeCapacity> volume = s.volume();
    if (volume && volume->name.empty())
        volume->name = sessions_.displayName(s);
    const auto line =
        OverviewTexts::headline(s.phase() == Phase::scanning, s.countedBytes(), s.countedFiles(), volume,
                                note.value("name").toString(), reclaimable, systemData);
    QString scanned;
    // The scan age is left empty during a scan and for a session without a volume or a last scan
    // date.
    if (s.phase() != Phase::scanning && s.volume() && s.lastScan())
        scanned = OverviewTexts::scannedText(*s.lastScan(), deps_.now());
    return {{"form", static_cast<int>(line.form)},
            {"isCounting", line.form == OverviewTexts::Headline::Form::counting},
            {"title", line.title},
            {"value", line.value},
            {"extra", line.extra},
            {"detail", line.detail},
            {"scanned", scanned}};
}

QVariantList OverviewModel::facts() const {
    const auto& s = *sessions_.selected();
    QVariantList facts;
    if (const auto& volume = s.volume()) {
        facts.append(QVariantMap{{"kind", QStringLiteral("used")},
                                 {"title", Texts::text("Used")},
                                 {"value", SizeTexts::formatBytes(volume->used())}});
        // A purgeable amount of 0 adds no row.
        if (volume->purgeable >= 1)
            facts.append(QVariantMap{{"kind", QStringLiteral("purgeable")},
                                     {"title", Texts::text("Purgeable")},
                                     {"value", SizeTexts::formatBytes(volume->purgeable)}});
    }
    if (const auto uncounted = s.uncountedBytes()) {
        // The row can be opened only when the result lists unreadable folders; uncounted bytes
        // without such a list still show, but disabled. The access link depends on denied
        // permissions alone.
        const bool canOpen = s.result() && !s.result()->inaccessible.empty();
        facts.append(
            QVariantMap{{"kind", QStringLiteral("notScanned")},
                        {"title", Texts::text("Not scanned")},
                        {"symbol", QStringLiteral("lock.fill")},
                        {"value", UnreadableFolders::notScannedValue(*uncounted, s.permissionDeniedCount())},
                        {"enabled", canOpen},
                        {"showsAccessLink", s.permissionDeniedCount() >= 1}});
    }
    return facts;
}

QVariantMap OverviewModel::unreadable() const {
    return UnreadableFolders::values(*sessions_.selected());
}

// The scan outlives its disk here: showsResult holds in every phase but idle, and isPartial covers
// both a stopped scan and a result that says so itself.
QVariantMap OverviewModel::disconnectedValues() const {
    const auto& s = *sessions_.selected();
    return {{"name", QString::fromStdString(sessions_.displayName(s))},
            {"ejectedAt", s.disconnectedAtTime()},
            {"hasEjectedAt", s.disconnectedAt().has_value()},
            {"showsResult", s.phase() != Phase::idle},
            {"isPartial", s.phase() == Phase::stopped || (s.result() && s.result()->isPartial)},
            {"startupName", QString::fromStdString(sessions_.displayName(*sessions_.startup()))},
            {"offersStartup", sessions_.selected() != sessions_.startup()}};
}

// Gives an empty name when no mounted volume has the path "/".
std::string OverviewModel::startupName() const {
    for (const MountedVolume& volume : sessions_.monitor().volumes())
        if (volume.path == "/")
            return volume.name;
    return {};
}

// Describes one district from whichever source the session has now, the result's tree or the
// preview. It gives nothing for an index outside the city, which includes focus 0 of an empty
// city, and nothing for a node the source no longer holds.
std::optional<OverviewPlace> OverviewModel::place(int index) const {
    const City& city = scene_->city();
    const int count = static_cast<int>(city.districts.size());
    if (index < 0 || index >= count)
        return std::nullopt;
    const ScanSession& s = *sessions_.selected();
    const CityDistrict& district = city.districts[static_cast<std::size_t>(index)];
    const auto& result = s.result();
    const ScanPreview& preview = s.preview();
    // Until the city of a new result is installed its districts name nodes of the tree it replaced,
    // which the new tree may not hold.
    const auto held = [&result](NodeID node) { return !result || treeHolds(result->tree, node); };
    if (!held(district.node))
        return std::nullopt;
    // A slot is a position in preview.nodes, which is what the parent fields there refer to; it is
    // not the node's id.
    const auto slotOf = [&preview](NodeID node) -> std::optional<std::size_t> {
        for (std::size_t i = 0; i < preview.nodes.size(); ++i)
            if (preview.nodes[i].node == node)
                return i;
        return std::nullopt;
    };

    std::vector<OverviewPlace::Crumb> trail;
    // Bounded by the number of districts, so a malformed city cannot loop.
    for (auto parent = district.parent;
         parent && *parent >= 0 && *parent < count && std::ssize(trail) < count;
         parent = city.districts[static_cast<std::size_t>(*parent)].parent) {
        const NodeID node = city.districts[static_cast<std::size_t>(*parent)].node;
        // The root crumb takes the volume's name when there is one. Names are repaired for display
        // only; the path below keeps the raw bytes.
        std::string name = *parent == 0 && s.volume() ? s.volume()->name
                           : held(node)               ? repairUtf8(s.name(node))
                                                      : std::string();
        // The walk goes upwards, so each ancestor is put in front: for district 5 with parent 2,
        // whose parent is 0, the trail reads 0, 2. The district itself is not part of it.
        trail.insert(trail.begin(), OverviewPlace::Crumb{static_cast<int>(*parent), std::move(name)});
    }

    std::optional<OverviewPlace> built;
    std::string path;
    if (result) {
        built = OverviewPlace::fromTree(result->tree, district.node, district.category, s.classification(),
                                        startupName());
        path = result->tree.rawPath(district.node);
    } else {
        const auto slot = slotOf(district.node);
        if (!slot)
            return std::nullopt;
        built =
            OverviewPlace::fromPreview(preview, *slot, district.category, s.classification(), startupName());
        // The preview keeps the exact bytes of every name: the root's full path, then each folder.
        std::vector<const std::string*> names;
        const ScanPreview::Node* entry = &preview.nodes[*slot];
        // Collects names from the folder up to, but not including, the root, whose own name starts
        // the path. For "docs" in "home" under "/" the list is "docs", "home", and joining it
        // backwards gives "/home/docs". The size check ends the walk even if parents form a loop.
        while (entry->parent && names.size() < preview.nodes.size()) {
            names.push_back(&entry->name);
            entry = &preview.nodes[static_cast<std::size_t>(*entry->parent)];
        }
        path = entry->name;
        for (auto name = names.rbegin(); name != names.rend(); ++name)
            path = joinPath(path, **name);
    }
    built->trail = std::move(trail);
    built->path = std::move(path);
    return built;
}

// The root district, index 0, is no flight target, so an item standing for it is treated like one
// without a district.
std::optional<int> OverviewModel::flightIndex(const BreakdownItem& item) const {
    const auto index = scene_->city().districtIndex(item.id);
    if (!index || *index < 1)
        return std::nullopt;
    return static_cast<int>(*index);
}

QVariantMap OverviewModel::cardView() const {
    if (!card_)
        return {{"isOpen", false}};
    const auto& volume = sessions_.selected()->volume();
    return OverviewPresentation::cardMap(
        *card_, shownBreakdown(), isSorting(), volume ? std::optional(volume->name) : std::nullopt,
        [this](const BreakdownItem& item) { return flightIndex(item).has_value(); }, deps_.now());
}

QVariantMap OverviewModel::placeView() const {
    return OverviewPresentation::placeMap(place(scene_->focus()));
}

// Returns copies in the order of the breakdown, so the indexes passed to openCardItem() and
// goCardItem() refer to this list.
std::vector<BreakdownItem> OverviewModel::cardItems() const {
    if (!card_)
        return {};
    const StorageBreakdown& shown = shownBreakdown();
    if (card_->isLargest())
        return shown.largest;
    const BreakdownGroupDetail* detail = shown.detail(*card_->group);
    return detail ? detail->largest : std::vector<BreakdownItem>{};
}

// The back chip names where a card's link was followed from; the `other` card is "Other" even
// while it reads "Not sorted yet".
std::string OverviewModel::cardOrigin() const {
    if (!card_ || card_->isLargest())
        return Texts::text("Largest").toStdString();
    const BreakdownGroup group = *card_->group;
    const auto data = dataCategory(group);
    return OverviewTexts::categoryTitle(data ? CityCategory::of(*data) : CityCategory{}).toStdString();
}

void OverviewModel::followLink(OverviewDestination destination, std::string origin) {
    Q_EMIT linkFollowed(OverviewLink{std::move(destination), std::move(origin)});
}

// An item with a district in the city is flown to; any other is revealed by its path. Closing the
// card cannot invalidate `item`, which lives in the local copy.
void OverviewModel::openCardItem(int index) {
    const auto items = cardItems();
    if (index < 0 || index >= std::ssize(items))
        return;
    const BreakdownItem& item = items[static_cast<std::size_t>(index)];
    if (const auto district = flightIndex(item)) {
        setCard(std::nullopt);
        scene_->focusDistrict(*district);
        return;
    }
    deps_.reveal({item.path});
}

void OverviewModel::goCardItem(int index) {
    const auto items = cardItems();
    if (index < 0 || index >= std::ssize(items))
        return;
    followLink(OverviewLinks::destination(items[static_cast<std::size_t>(index)]), cardOrigin());
}

void OverviewModel::followCardLink() {
    // The card of the largest items has no group and therefore no link of its own.
    if (!card_ || !card_->group)
        return;
    const BreakdownGroupDetail* detail = shownBreakdown().detail(*card_->group);
    if (!detail)
        return;
    // A group without items may have no destination, and then no link is followed.
    if (auto destination = OverviewLinks::destination(*detail))
        followLink(std::move(*destination), cardOrigin());
}

void OverviewModel::goToDistrict(int index) {
    scene_->focusDistrict(index);
}

void OverviewModel::openNode(qint64 node) {
    // Checked before narrowing to 32 bits: 4294967296 would otherwise wrap to 0 and open a
    // different node.
    if (node < 0 || node > std::numeric_limits<std::uint32_t>::max())
        return;
    if (const auto index = scene_->city().districtIndex(NodeID{static_cast<std::uint32_t>(node)}))
        scene_->focusDistrict(*index);
}

// The place's title becomes the link's origin, and its path keeps the exact bytes of the scan.
void OverviewModel::openPlaceInExplorer() {
    if (auto shown = place(scene_->focus()))
        followLink(ExplorerDestination{shown->path}, shown->title);
}

void OverviewModel::revealPlace() {
    if (const auto shown = place(scene_->focus()))
        deps_.reveal({shown->path});
}

void OverviewModel::showStartup() {
    sessions_.select(sessions_.startup()->rootPath(), true);
}

void OverviewModel::startScan() {
    sessions_.open(sessions_.selected()->rootPath());
}

} // namespace kelvarin
