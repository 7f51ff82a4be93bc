/*
 * Drives an OverviewModel over scan sessions of a temporary tree and checks what it shows, when it
 * refreshes, which late results it drops and which links, reveals and review requests it sends
 * out. The fixture hands the model a city builder with a gate and report builders that record
 * their calls and return whatever report the test has stored. Builds run beside the test's own
 * thread, so a test triggers work, polls until the model is idle and only then reads the scene,
 * lens, cards and caption. The last tests load QML over the same model and drive it with mouse
 * moves, clicks and Escape.
 */
#include "Features/Overview/OverviewModel.h"
#include "Cleanup/ItemDate.h"
#include "Features/HUD/InterfaceClock.h"
#include "Features/HUD/KeyDispatcher.h"
#include "Features/Overview/LensPins.h"
#include "Features/Overview/ReportTexts.h"
#include "Features/Overview/TreeHolds.h"
#include "Features/Resources/SizeTexts.h"
#include "Features/ScanSessions/ScanSessions.h"
#include "tests/Features/Overview/FolderCity.h"
#include "tests/QtSupport/QtTestApp.h"
#include "tests/QtSupport/SessionTestSupport.h"
#include "tests/Rules/RulesTreeFixture.h"
#include "tests/Support/HomeThroughALink.h"
#include "tests/Support/TempTree.h"

#include <gtest/gtest.h>

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>

#include <QTest>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace kelvarin {
namespace {

using test::runUntil;

// A city builder that gives one district per scan and can hold its builds until released.
struct GatedCityBuilder final : CityBuilder {
    // The gate and the counters are mutable because the builder's methods are const, yet each
    // build has to pass the gate and be counted.
    mutable std::mutex mutex;
    mutable std::condition_variable opened;
    // Guarded by the mutex. It starts open, so a test that never calls hold() gets its builds
    // straight through.
    bool isOpen = true;
    mutable std::atomic<int> treeBuilds = 0;
    mutable std::atomic<int> previewBuilds = 0;
    // Counts the builds now inside wait(). Tests poll it to learn that a build has reached the
    // gate before they change something else.
    mutable std::atomic<int> waiting = 0;

    // Stops only builds that reach wait() afterwards; one that has already passed the gate runs
    // on. A test therefore holds first and triggers the build second.
    void hold() {
        std::lock_guard lock(mutex);
        isOpen = false;
    }
    void release() {
        {
            // The inner scope gives the mutex back before the notification, so a woken build does
            // not run straight into a lock still held here.
            std::lock_guard lock(mutex);
            isOpen = true;
        }
        // Wakes all waiters, since more than one build can be standing at the gate.
        opened.notify_all();
    }
    void wait() const {
        // The counter goes up before the gate is tested, so a held build is always visible to the
        // polling test. The predicate lets an open gate through at once and sends a spurious
        // wake-up back to sleep.
        std::unique_lock lock(mutex);
        ++waiting;
        opened.wait(lock, [this] { return isOpen; });
        --waiting;
    }
    City build(const ScanTree& tree, const CityCategories&, const CityOptions& options) const override {
        // Each tree build must be asked for with the model's published options. The check comes
        // before the gate, so even a build whose city is later dropped is checked.
        EXPECT_EQ(options, OverviewModel::cityOptions());
        ++treeBuilds;
        wait();
        // One district standing for the root of the tree: enough for a test to see that a city was
        // installed and which node it was built for.
        return City{.districts = {CityDistrict{.node = tree.root, .parent = std::nullopt, .category = {}}}};
    }
    City buildFromPreview(const ScanPreview& preview, const CityCategories&,
                          const CityOptions&) const override {
        ++previewBuilds;
        wait();
        // A preview without nodes has no front element to read, so it gives a city without
        // districts.
        if (preview.nodes.empty())
            return {};
        return City{.districts = {CityDistrict{
                        .node = preview.nodes.front().node, .parent = std::nullopt, .category = {}}}};
    }
};

// Records what the model asks of the report builders and the outside measure. Clears are the
// model's own: a clear shows as the stored reports going back to empty.
struct RecordingReports {
    std::mutex mutex;
    std::vector<std::string> calls;
    // The builders copy these two under the mutex, but tests assign them directly. Change them
    // only while no build is running, that is before a scan or after settle().
    ReclaimReport reclaim = ReclaimReport::empty();
    SystemDataReport systemData = SystemDataReport::empty();

    void record(std::string call) {
        std::lock_guard lock(mutex);
        calls.push_back(std::move(call));
    }
    bool saw(const std::string& call) {
        std::lock_guard lock(mutex);
        return std::ranges::find(calls, call) != calls.end();
    }
    void clear() {
        std::lock_guard lock(mutex);
        calls.clear();
    }
    bool none() {
        std::lock_guard lock(mutex);
        return calls.empty();
    }
    // The returned function keeps a bare pointer to this object, which must outlive the model. It
    // does, because the fixture owns the reports while the model is a local of the test.
    OverviewModel::ReclaimBuilder reclaimBuilder() {
        return [this](const ScanTree&, const RuleSet&, const MatchContext&, bool lower) {
            // Must come before the lock below: record() takes the same mutex, and locking a
            // std::mutex twice on one thread is not allowed.
            record(lower ? "refreshReclaim lower" : "refreshReclaim");
            std::lock_guard lock(mutex);
            // The flag is set on a copy, so a report built as a lower bound does not leave its
            // mark on the stored one.
            ReclaimReport report = reclaim;
            report.isLowerBound = lower;
            return report;
        };
    }
    OverviewModel::SystemDataBuilder systemDataBuilder() {
        // Works as the reclaim builder does and also receives the result of measure(), whose used
        // bytes it can write into the report.
        return [this](const ScanTree&, const RuleSet&, const std::vector<InaccessibleItem>&,
                      const SystemDataReport::Outside& outside, bool lower) {
            record(lower ? "refreshSystemData lower" : "refreshSystemData");
            std::lock_guard lock(mutex);
            SystemDataReport report = systemData;
            report.isLowerBound = lower;
            // The extra part repeats the bytes that were measured: a refresh asked with 2 used
            // bytes ends in a "not identified" part of 2, one asked with 1 in a part of 1.
            if (stamps)
                report.parts.push_back(
                    {.kind = SystemDataReport::Kind::notIdentified, .bytes = outside.used});
            return report;
        };
    }
    // A measure for `heldUsed` waits until `hold` is let go; with `stamps` the built report
    // ends with a part of the used bytes, so a test can tell two refreshes apart.
    std::atomic<bool> hold = false;
    // Only a measure for exactly this number of used bytes waits. This lets one refresh be held
    // while a later one with another number overtakes it.
    std::int64_t heldUsed = -1;
    bool stamps = false;
    OverviewModel::MeasureOutside measure() {
        return [this](std::int64_t used, const std::string&) {
            // Recorded before the wait, so a held measure already shows up among the calls.
            record("measureOutside");
            // Looks again every millisecond. The flag is atomic because the test clears it while
            // this loop runs on another thread.
            while (used == heldUsed && hold)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return SystemDataReport::Outside{.used = used};
        };
    }
};

// A reclaim report of hand-made groups: each a rule id, its module, whether it is safe, and its
// entries' paths (node ids count up from 100, 1,000 bytes each).
struct FixtureGroup {
    std::string rule;
    RuleModule module = RuleModule::system;
    bool safe = true;
    std::vector<std::string> paths;
};
// Node ids run on across the groups. One group with "/f/logs" followed by one with "/f/build" and
// "/f/dist" gets 100, then 101 and 102. The ids are made up and belong to no scanned tree, which
// is enough for marks and calls but not for finding a district.
ReclaimReport fixtureReclaim(const std::vector<FixtureGroup>& groups) {
    ReclaimReport report;
    std::uint32_t node = 100;
    for (const FixtureGroup& g : groups) {
        CleanupRule rule;
        rule.id = g.rule;
        rule.module = g.module;
        // Risk alone separates the two tiers: confidence stays high for both, so a group that is
        // not safe is one for review.
        rule.risk = g.safe ? Risk::low : Risk::review;
        rule.confidence = Confidence::high;
        rule.action = RuleAction::moveToTrash;
        ReclaimReport::Group group{rule, {}};
        for (const std::string& path : g.paths) {
            const NodeID id{node++};
            group.entries.push_back(
                {RuleMatch{.rule = rule, .node = id, .allocatedSize = 1000}, path, NodeID{1}});
        }
        report.groups.push_back(std::move(group));
    }
    return report;
}

// One part with one place. The same node keys the place, the mark and the label, so the System
// Data lens has exactly one thing to draw. There is no "not identified" part, which the caption
// then counts as zero bytes.
SystemDataReport fixtureSystemData() {
    SystemDataReport report;
    const NodeID place{7};
    report.parts.push_back(
        {.kind = SystemDataReport::Kind::caches,
         .bytes = 5000,
         .places = {{place, "/f/Caches", 5000}},
         .rule = SystemDataRule{.id = "fixture.caches", .part = SystemDataRule::Part::caches}});
    report.marks[place] = CityMark::solid;
    report.labelNodes[place] = SystemDataReport::Kind::caches;
    return report;
}

// Records what "Add to Review" sends; each add finishes on a later turn of the event loop, as the
// store's own does.
struct RecordingTarget final : OverviewReviewTarget {
    // Paths the target reports as already in Review; the model is expected to leave them out of
    // what it sends.
    std::set<std::string> held;
    std::vector<std::string> calls; // "<section> <path> <path> ..."
    std::vector<ScanTree> trees;
    std::vector<std::vector<RuleMatch>> matches;
    double scannedAt = 0;
    int opened = 0;
    // What the store answers each add, in turn; an empty answer once they run out.
    std::vector<ReviewAddOutcome> answers;
    bool contains(const std::string& path) const override { return held.contains(path); }
    void addMatches(std::vector<RuleMatch> sent, ScanTree tree, double date, ModuleID source,
                    std::function<void(const ReviewAddOutcome&)> done) override {
        // The entry is the source's raw value followed by the node number of each match, as in
        // "QZ-07 101", so both the order of the calls and their content can be compared as plain
        // text.
        std::string call = source.rawValue;
        for (const RuleMatch& match : sent)
            call += " " + std::to_string(match.node.raw);
        calls.push_back(call);
        trees.push_back(std::move(tree));
        matches.push_back(std::move(sent));
        scannedAt = date;
        // With no answers left the default outcome is sent: nothing added and nothing refused.
        ReviewAddOutcome answer;
        if (!answers.empty()) {
            answer = answers.front();
            // Answers are used up from the front, so the first one belongs to the first add the
            // model makes.
            answers.erase(answers.begin());
        }
        // The zero timer runs the callback only after this method has returned to the event loop.
        // Callback and answer are captured by value because the locals are gone by then.
        QTimer::singleShot(0, [done = std::move(done), answer] { done(answer); });
    }
    void openTray() override { ++opened; }
};

// The startup disk and another disk are folders of a temporary tree scanned by the real engine.
struct Overview : ::testing::Test {
    test::TempTree tree;
    // Initialised from the tree, so the tree must stay declared above both roots.
    std::string startupRoot = tree.folder("startup").string();
    std::string otherRoot = tree.folder("other").string();
    // The monitor reads this list through a lambda in place of the machine's real mounts. It stays
    // empty in these tests.
    std::vector<MountedVolume> mounted;
    std::unique_ptr<ScanSessions> sessions;
    std::shared_ptr<GatedCityBuilder> builder = std::make_shared<GatedCityBuilder>();
    std::shared_ptr<RecordingReports> reports = std::make_shared<RecordingReports>();
    // Unreadable folders to report for the startup disk. Fill it before the sessions are made,
    // since makeSessions() looks at it once to decide whether to wrap the scan.
    std::vector<InaccessibleItem> refused;
    // Read again each time the capacity is asked for, so a test can change or clear it before its
    // scan.
    std::string volumeName = "Fixture HD";

    void SetUp() override {
        test::testApplication();
        // The three startup files add up to 40,000 + 90,000 + 3,000 = 133,000 bytes, the least a
        // finished scan has to count.
        tree.file("startup/Documents/report.pdf", 40000);
        tree.file("startup/Music/song.mp3", 90000);
        tree.file("startup/notes.txt", 3000);
        tree.file("other/film.mkv", 70000);
    }

    // Builds the startup session with a fake capacity and, on request, a fake list of refused
    // folders. Other disks get the test session without these changes.
    void makeSessions() {
        auto monitor = std::make_unique<VolumeMonitor>([this] { return mounted; }, false);
        ScopeCoverage coverage;
        coverage.mountPoints = [] { return std::vector<std::string>{"/"}; };
        std::shared_ptr<ScanSession> startup =
            test::makeSession(startupRoot, [this](ScanSession::Dependencies& deps) {
                // A total of 1,000,000 with 400,000 free makes 600,000 used. That is the figure
                // from which the part not scanned is worked out.
                deps.readCapacity = [this](const std::string&) {
                    VolumeCapacity capacity;
                    capacity.name = volumeName;
                    capacity.total = 1'000'000;
                    capacity.free = 400'000;
                    return std::optional(capacity);
                };
                if (!refused.empty()) {
                    // The scan is copied before it is replaced: the new function calls the copy,
                    // where a call through deps.scan would only reach itself again.
                    auto scan = deps.scan;
                    deps.scan = [this, scan](const ScanConfiguration& c, const auto& progress,
                                             std::stop_token stop) {
                        // The scan runs as usual and only its list of unreadable folders is
                        // swapped, so tree and sizes remain those of the temporary files.
                        ScanResult result = scan(c, progress, stop);
                        result.inaccessible = refused;
                        return result;
                    };
                }
            });
        sessions = std::make_unique<ScanSessions>(
            startup, std::move(monitor), coverage,
            [](const std::string& root) { return std::shared_ptr<ScanSession>(test::makeSession(root)); });
    }

    std::vector<std::vector<std::string>> revealed;
    std::vector<OverviewLink> links;

    // Makes the sessions only when there are none. A test can thus install its own first, set the
    // fixture's fields before this call, or reset the sessions to start afresh. Without an
    // argument the gated builder is used; tests that need real districts pass another one.
    std::unique_ptr<OverviewModel> makeModel(std::shared_ptr<const CityBuilder> city = nullptr) {
        if (!sessions)
            makeSessions();
        // The clock is fixed, so nothing derived from it changes between runs, and reveals are
        // recorded instead of being passed to a file manager.
        auto model = std::make_unique<OverviewModel>(
            *sessions,
            OverviewModel::Dependencies{
                .cityBuilder = city ? city : builder,
                .buildReclaim = reports->reclaimBuilder(),
                .buildSystemData = reports->systemDataBuilder(),
                .measureOutside = reports->measure(),
                .now =
                    [] { return std::chrono::system_clock::time_point(std::chrono::seconds(1'800'000'300)); },
                .reveal = [this](const std::vector<std::string>& paths) { revealed.push_back(paths); }});
        QObject::connect(model.get(), &OverviewModel::linkFollowed,
                         [this](const OverviewLink& link) { links.push_back(link); });
        // Started after the link signal is connected, so no link can be missed.
        model->setRunning(true);
        return model;
    }
    // A settled session alone is not enough: the model refreshes after the scan and its builds
    // finish later still, so all three conditions have to hold at once before a test reads the
    // results.
    static void settle(OverviewModel& model, const ScanSession& session) {
        runUntil([&] { return test::settled(session) && !model.isRefreshing() && !model.isBuilding(); });
    }
    void scanStartup(OverviewModel& model) {
        sessions->startup()->startFullScan();
        settle(model, *sessions->startup());
    }
    // A window of the given QML (a `Window` with a `model` property) over the model, shown.
    static test::LoadedQml showWindow(OverviewModel& model, const char* qml) {
        auto loaded = test::loadQmlText(qml, {{"model", QVariant::fromValue(&model)}});
        // When the QML failed to load or its root is no window, nothing is shown and the result is
        // returned as it is. The callers cast the object again and print the collected warnings.
        if (auto* window = qobject_cast<QQuickWindow*>(loaded.object.get())) {
            window->show();
            loaded.settle();
        }
        return loaded;
    }
};

TEST_F(Overview, ANeverScannedStartupDiskBuildsNothing) {
    auto model = makeModel();
    settle(*model, *sessions->startup());
    // The start itself counts as one refresh even though it finds no result to build from, so
    // later counts are best taken relative to an earlier one.
    EXPECT_EQ(model->refreshCount(), 1);
    EXPECT_EQ(builder->treeBuilds + builder->previewBuilds, 0);
    EXPECT_EQ(model->breakdown(), StorageBreakdown::empty());
    EXPECT_EQ(model->scene()->cityVersion, 0);
    EXPECT_TRUE(reports->none());
}

TEST_F(Overview, AFinishedScanGivesTheBreakdownAndGrowsItsCityInOnce) {
    auto model = makeModel();
    scanStartup(*model);
    const StorageBreakdown& breakdown = model->breakdown();
    EXPECT_EQ(breakdown.state.kind, StorageBreakdown::State::Kind::finished);
    // The breakdown lists each group, also those with nothing in them.
    ASSERT_EQ(breakdown.groups.size(), allBreakdownGroupCases.size());
    // A lower limit and not an exact sum, since the space counted for the files may exceed their
    // lengths.
    EXPECT_GE(breakdown.counted, 133000);
    // Used space less what was counted: with 133,000 counted it would be 600,000 - 133,000 =
    // 467,000.
    EXPECT_EQ(breakdown.notScanned, std::optional<std::int64_t>(600'000 - breakdown.counted));
    EXPECT_FALSE(model->isSorting());
    EXPECT_EQ(builder->treeBuilds, 1);
    EXPECT_EQ(model->scene()->districtCount(), 1);
    // The tree city grows in from the interface clock's present.
    ASSERT_TRUE(model->scene()->waveStart.has_value());
    // The start of the wave may lie at or before the present but not after it, or the city would
    // stay hidden until then.
    EXPECT_LE(*model->scene()->waveStart, InterfaceClock::current().monotonic());
    EXPECT_TRUE(reports->saw("refreshReclaim"));
    EXPECT_TRUE(reports->saw("refreshSystemData"));

    // A model made for a session that already has its result installs it without growing.
    auto later = makeModel();
    settle(*later, *sessions->startup());
    // Exactly one install on a fresh scene: the finished result is taken over directly, with no
    // empty or preview city before it.
    EXPECT_EQ(later->scene()->cityVersion, 1);
    EXPECT_FALSE(later->scene()->waveStart.has_value());
    EXPECT_EQ(later->breakdown(), model->breakdown());
}

TEST_F(Overview, AChangeDuringARefreshGivesExactlyOneMoreRefresh) {
    auto model = makeModel();
    scanStartup(*model);
    const int before = model->refreshCount();
    // With the gate shut, the refresh started by the next change stays under way while two more
    // changes arrive.
    builder->hold();
    // Each different value grows the revision.
    sessions->startup()->setIgnoredFolders(IgnoredFolders({"/a"}));
    // Waits until that refresh has really reached its build. Changes made earlier could be taken
    // into the same refresh, and the count would prove nothing.
    runUntil([&] { return builder->waiting == 1; });
    sessions->startup()->setIgnoredFolders(IgnoredFolders({"/b"}));
    sessions->startup()->setIgnoredFolders(IgnoredFolders({"/c"}));
    builder->release();
    settle(*model, *sessions->startup());
    // One refresh for "/a" and one for "/b" and "/c" together: changes that arrive during a
    // refresh are gathered into a single further one.
    EXPECT_EQ(model->refreshCount(), before + 2);
}

TEST_F(Overview, ASelectionChangeClosesCardsAndDropsTheLateCity) {
    reports->reclaim = fixtureReclaim({{"fixture.cache", RuleModule::system, true, {"/f/cache"}}});
    reports->systemData = fixtureSystemData();
    auto model = makeModel();
    scanStartup(*model);
    ASSERT_TRUE(model->reclaim().hasGroups());
    ASSERT_TRUE(model->systemData().hasParts());
    model->selectCard(static_cast<int>(BreakdownGroup::media));
    ASSERT_TRUE(model->hasCard());
    // The scene's version before the switch. It must later have grown by two or more, as a single
    // step could be no more than the emptying of the scene.
    const int versions = model->scene()->cityVersion;

    builder->hold();
    sessions->startup()->setIgnoredFolders(IgnoredFolders({"/a"}));
    // From here the startup disk's new city is stuck in the gate and will finish only after the
    // other disk has been selected.
    runUntil([&] { return builder->waiting == 1; });
    // Forgets the calls made so far, so the final check sees only those made from the switch on:
    // neither the overtaken refresh nor the other disk may ask for a reclaim report.
    reports->clear();
    auto other = sessions->open(otherRoot); // scans the other disk
    sessions->select(otherRoot, true);
    ASSERT_EQ(sessions->selected(), other);
    // Checked without letting the event loop run: the selection change itself must have closed the
    // card and emptied breakdown, city and reports, so nothing of the old disk is shown under the
    // new one.
    EXPECT_FALSE(model->hasCard());
    EXPECT_EQ(model->breakdown(), StorageBreakdown::empty());
    EXPECT_EQ(model->scene()->districtCount(), 0);
    EXPECT_FALSE(model->reclaim().hasGroups());
    EXPECT_FALSE(model->systemData().hasParts());
    builder->release();
    settle(*model, *other);
    // The startup disk's late city never reached the scene; the other disk's did.
    EXPECT_GT(model->scene()->cityVersion, versions + 1);
    ASSERT_EQ(model->scene()->districtCount(), 1);
    ASSERT_TRUE(other->result());
    EXPECT_EQ(model->scene()->city().districts.front().node, other->result()->tree.root);
    EXPECT_FALSE(reports->saw("refreshReclaim"));
}

TEST_F(Overview, ABuildFinishingAfterTheModelIsGoneChangesNothing) {
    auto model = makeModel();
    // Held before the scan: a build that starts before the hold would finish unseen.
    builder->hold();
    sessions->startup()->startFullScan();
    // At least one and not exactly one, because a build from a preview may be standing at the gate
    // as well.
    runUntil([&] { return test::settled(*sessions->startup()) && builder->waiting >= 1; });
    // Cleared while the build is still held, so a call found at the end can only have been made
    // after this point.
    reports->clear();
    // The gate has to open before the model is destroyed: its destructor waits for the build, and
    // a build still held would keep it waiting for ever.
    builder->release();
    model.reset(); // joins the build; its result is never applied
    // Gives a result that was already queued for the model its chance to arrive, so the check that
    // follows means something.
    QCoreApplication::processEvents();
    EXPECT_TRUE(reports->none());
}

TEST_F(Overview, BreakdownStateFollowsThePhase) {
    using Phase = ScanSession::Phase;
    using Kind = StorageBreakdown::State::Kind;
    // Which moment it is does not matter; the cases only depend on whether there is a date.
    const auto date = std::chrono::system_clock::time_point(std::chrono::seconds(5));
    struct Case {
        Phase phase;
        bool hasDate;
        Kind kind;
    };
    // Stopped and done need the date of a scan, and without one they count as no scan. Updating
    // still shows the finished state, because the earlier result stays on screen. Idle and failed
    // give none even when a date exists.
    const Case cases[] = {
        {.phase = Phase::scanning, .hasDate = true, .kind = Kind::counting},
        {.phase = Phase::stopped, .hasDate = true, .kind = Kind::stopped},
        {.phase = Phase::stopped, .hasDate = false, .kind = Kind::none},
        {.phase = Phase::done, .hasDate = true, .kind = Kind::finished},
        {.phase = Phase::updating, .hasDate = true, .kind = Kind::finished},
        {.phase = Phase::done, .hasDate = false, .kind = Kind::none},
        {.phase = Phase::idle, .hasDate = true, .kind = Kind::none},
        {.phase = Phase::failed, .hasDate = true, .kind = Kind::none},
    };
    for (const Case& c : cases) {
        const auto state =
            OverviewModel::breakdownState(c.phase, c.hasDate ? std::optional(date) : std::nullopt);
        EXPECT_EQ(state.kind, c.kind) << static_cast<int>(c.phase);
    }
}

TEST_F(Overview, UnreadableFoldersAreAllCountedButAtMost500Listed) {
    // Filled before makeModel(), which creates the sessions and with them the wrapped scan that
    // reports this list.
    for (int i = 0; i < 800; ++i)
        refused.push_back(
            {.path = "/locked/" + std::to_string(i), .reason = InaccessibleItem::Reason::permissionDenied()});
    auto model = makeModel();
    scanStartup(*model);
    const QVariantMap values = model->unreadable();
    // Count and header speak of all 800 folders, while the rows stop at 500. Taking the count from
    // the rows would understate it.
    EXPECT_EQ(values.value("count").toLongLong(), 800);
    EXPECT_TRUE(values.value("header").toString().startsWith("800 folders"));
    EXPECT_EQ(values.value("rows").toList().size(), 500);
    EXPECT_TRUE(values.value("showsAccessLink").toBool());
    EXPECT_EQ(values.value("rows").toList().front().toMap().value("reason").toString(), "No permission");
}

// Index of the district of a folder given by its path below the startup root.
int districtOf(const OverviewModel& model, const ScanSession& session, std::string_view relative) {
    const ScanTree& tree = session.result()->tree;
    // An empty path stands for the root itself, which the lookup by relative path is not asked
    // for.
    const NodeID node = relative.empty() ? tree.root : test::RulesTreeFixture::find(tree, relative);
    return model.scene()->city().districtIndex(node).value_or(-1);
}

TEST_F(Overview, PlacesOfTheFinishedTreeHaveTheirTrailAndExactPath) {
    // Large enough not to be folded into the folder's small files.
    tree.file("startup/Documents/Work/Old/plan.txt", 1'200'000);
    tree.folder("startup/Documents/Work/caf\xC3");
    auto model = makeModel(std::make_shared<test::FolderCityBuilder>());
    scanStartup(*model);
    const ScanSession& startup = *sessions->startup();
    const int old = districtOf(*model, startup, "Documents/Work/Old");
    // Also catches the -1 that districtOf() returns for a folder without a district, before it is
    // used as an index.
    ASSERT_GE(old, 3);

    const auto place = model->place(old);
    ASSERT_TRUE(place);
    EXPECT_EQ(place->title, "Old");
    EXPECT_EQ(place->path, startupRoot + "/Documents/Work/Old");
    // The trail runs from the root down to the folder above, named by the volume for the root.
    ASSERT_EQ(place->trail.size(), 3u);
    EXPECT_EQ(place->trail[0], (OverviewPlace::Crumb{0, "Fixture HD"}));
    EXPECT_EQ(place->trail[1], (OverviewPlace::Crumb{districtOf(*model, startup, "Documents"), "Documents"}));
    EXPECT_EQ(place->trail[2], (OverviewPlace::Crumb{districtOf(*model, startup, "Documents/Work"), "Work"}));
    // The list holds what lies directly in the folder. The file was made large, since a small one
    // would have been folded into the folder's small files and not been named.
    ASSERT_EQ(place->items.size(), 1u);
    EXPECT_EQ(place->items.front().name, "plan.txt");
    EXPECT_EQ(place->items.front().kind, OverviewPlace::Item::Kind::file);

    // A folder whose name is not UTF-8 keeps its bytes in the path; the title is display text.
    const auto odd = model->place(districtOf(*model, startup, "Documents/Work/caf\xC3"));
    ASSERT_TRUE(odd);
    EXPECT_EQ(odd->path, startupRoot + "/Documents/Work/caf\xC3");
    // The byte C3 opens a two-byte UTF-8 sequence that never ends, so the title shows the
    // replacement character, EF BF BD in UTF-8. The path above keeps the lone C3, without which
    // the folder could not be found on disk.
    EXPECT_EQ(odd->title, "caf\xEF\xBF\xBD");
    EXPECT_EQ(odd->items.size(), 0u);

    const auto root = model->place(0);
    ASSERT_TRUE(root);
    // The root has nothing above it, so its trail is empty and its path is the scanned folder's
    // own.
    EXPECT_TRUE(root->trail.empty());
    EXPECT_EQ(root->path, startupRoot);
    // Valid indexes run from 0 to count - 1. The two checks that follow try the first index on
    // either side of that range.
    const int count = model->scene()->districtCount();
    EXPECT_FALSE(model->place(-1));
    EXPECT_FALSE(model->place(count));

    // Revealing the focused place hands over its exact path; opening it in the Explorer names it.
    model->openNode(startup.result()->tree.root.raw);
    model->goToDistrict(old);
    EXPECT_EQ(model->scene()->focus(), old);
    model->revealPlace();
    model->openPlaceInExplorer();
    ASSERT_EQ(revealed.size(), 1u);
    EXPECT_EQ(revealed.front(), std::vector<std::string>{startupRoot + "/Documents/Work/Old"});
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links.front(), (OverviewLink{ExplorerDestination{startupRoot + "/Documents/Work/Old"}, "Old"}));
    // The last crumb is the index of the folder directly above the focused one, here Work, which
    // is where one step up leads.
    EXPECT_EQ(model->placeView().value("lastCrumb").toInt(), districtOf(*model, startup, "Documents/Work"));
}

// Until the city of a new result is installed, its districts name nodes of the tree it replaced:
// one the new tree does not hold gives no place, and a folder above it no name, instead of a read
// beyond the tree.
TEST_F(Overview, APlaceOfACityKeptFromAnotherTreeReadsOnlyNodesTheTreeHolds) {
    tree.folder("startup/Documents/Work/Old");
    auto model = makeModel(std::make_shared<test::FolderCityBuilder>());
    scanStartup(*model);
    const ScanSession& startup = *sessions->startup();
    const int old = districtOf(*model, startup, "Documents/Work/Old");
    const int work = districtOf(*model, startup, "Documents/Work");
    ASSERT_GE(old, 3);
    ASSERT_GE(work, 2);
    const ScanTree& current = startup.result()->tree;
    // Two ways to miss the tree: an index far beyond the end of an existing fragment, and a
    // fragment the tree does not have. Both must be refused before anything is looked up.
    const NodeID beyondIndex = NodeID::make(current.root.fragment(), 50'000'000);
    const NodeID beyondFragment = NodeID::make(31, 0);
    // Makes sure the two ids really lie outside the tree and a real one inside it. Otherwise the
    // test could pass without reaching the case it is about.
    ASSERT_FALSE(treeHolds(current, beyondIndex));
    ASSERT_FALSE(treeHolds(current, beyondFragment));
    ASSERT_TRUE(treeHolds(current, current.root));

    for (const NodeID gone : {beyondIndex, beyondFragment}) {
        // Takes a copy of the installed city, changes the node of one district and installs it
        // again. This gives the state between a new scan result and its new city without having to
        // hit that short moment.
        City kept = model->scene()->city();
        kept.districts[static_cast<std::size_t>(old)].node = gone;
        model->scene()->setCity(std::move(kept), false);
        EXPECT_FALSE(model->place(old));
    }

    City kept = model->scene()->city();
    // Now the place itself is valid again and only the folder above it is missing from the tree.
    kept.districts[static_cast<std::size_t>(old)].node =
        test::RulesTreeFixture::find(current, "Documents/Work/Old");
    kept.districts[static_cast<std::size_t>(work)].node = beyondIndex;
    model->scene()->setCity(std::move(kept), false);
    const auto place = model->place(old);
    ASSERT_TRUE(place);
    EXPECT_EQ(place->title, "Old");
    ASSERT_EQ(place->trail.size(), 3u);
    // The crumb keeps its position and its district index and only loses its name, so the trail
    // still has three steps.
    EXPECT_EQ(place->trail[2], (OverviewPlace::Crumb{work, ""}));
}

TEST_F(Overview, CardItemsFlyIntoTheCityOrAreRevealedAndGoButtonsNameTheCard) {
    tree.file("startup/disk.img", 1'500'000);
    auto model = makeModel(std::make_shared<test::FolderCityBuilder>());
    scanStartup(*model);
    const ScanSession& startup = *sessions->startup();
    // -1 opens the card of the largest items instead of a group's card; its links give "Largest"
    // as their origin.
    model->selectCard(-1);
    const auto items = model->shownBreakdown().largest;
    ASSERT_GE(items.size(), 3u);
    // The image is the largest consumer, a file without a district; Music a folder with one.
    ASSERT_EQ(items[0].name, "disk.img");
    ASSERT_EQ(items[1].name, "Music");
    const QVariantList rows = model->cardView().value("items").toList();
    ASSERT_EQ(rows.size(), static_cast<qsizetype>(items.size()));
    // Only an item that has a district can be flown to. The help text follows the same test, so it
    // always says what a click will do.
    EXPECT_TRUE(rows[1].toMap().value("canFly").toBool());
    EXPECT_EQ(rows[1].toMap().value("help").toString(), "Show in the city");
    EXPECT_FALSE(rows[0].toMap().value("canFly").toBool());
    EXPECT_EQ(rows[0].toMap().value("help").toString(), "Show in Finder");

    // The go button opens the item's section even though Music has a district. The row's own
    // click, tried below, is what flies into the city.
    model->goCardItem(1);
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links.back(), (OverviewLink{ExplorerDestination{startupRoot + "/Music"}, "Largest"}));

    model->openCardItem(0);
    EXPECT_TRUE(model->hasCard()); // revealed, the card stays open
    ASSERT_EQ(revealed.size(), 1u);
    EXPECT_EQ(revealed.back(), std::vector<std::string>{startupRoot + "/disk.img"});

    // Unlike the image, Music has a district, so the click moves the focus there and the card
    // makes way for the place view.
    model->openCardItem(1);
    EXPECT_FALSE(model->hasCard());
    EXPECT_EQ(model->scene()->focus(), districtOf(*model, startup, "Music"));
    EXPECT_TRUE(model->placeView().value("isPresent").toBool());
    EXPECT_EQ(model->placeView().value("title").toString(), "Music");

    // Opening a card from the caption returns to the whole disk first; the other group's link
    // names "Other" as its origin.
    model->selectCard(static_cast<int>(BreakdownGroup::other));
    // The focus was still on Music. Index 0 is the root's district, so the card is opened over the
    // whole disk.
    EXPECT_EQ(model->scene()->focus(), 0);
    ASSERT_TRUE(model->hasCard());
    model->followCardLink();
    ASSERT_EQ(links.size(), 2u);
    EXPECT_EQ(links.back().origin, "Other");
    EXPECT_EQ(model->cardView().value("linkTitle").toString(), "Open in Explorer");
    // Focusing a district closes the card.
    model->goToDistrict(1);
    EXPECT_FALSE(model->hasCard());
}

TEST_F(Overview, TheScreenLoadsWithoutWarnings) {
    auto model = makeModel();
    scanStartup(*model);
    auto loaded = test::loadQml(QUrl("qrc:/Kelvarin/Overview/OverviewScreen.qml"),
                                {{"model", QVariant::fromValue(model.get())}});
    ASSERT_TRUE(loaded.object) << loaded.warningText().toStdString();
    // A screen can load and still complain, for instance about a failing binding, so the warnings
    // are checked apart from the object.
    EXPECT_TRUE(loaded.warnings().isEmpty()) << loaded.warningText().toStdString();
    auto* value = loaded.object->findChild<QObject*>("headlineValue");
    ASSERT_TRUE(value);
    EXPECT_FALSE(value->property("text").toString().isEmpty());
    // At least one entry of the legend has to be on screen; which ones depends on the files that
    // were scanned.
    EXPECT_FALSE(test::itemsWhere(loaded.object.get(), [](QQuickItem* item) {
                     return item->objectName().startsWith("legend-") && item->isVisible();
                 }).empty());
}

TEST_F(Overview, TheNewestReclaimBuildWinsAndAClearDropsARunningOne) {
    auto model = makeModel();
    // Without a scan the model asks for no report of its own, so the only reclaim builds are those
    // started below.
    settle(*model, *sessions->startup());
    const ReclaimReport first = fixtureReclaim({{"fixture.first", RuleModule::system, true, {"/f/a"}}});
    const ReclaimReport second = fixtureReclaim({{"fixture.second", RuleModule::system, true, {"/f/b"}}});
    std::atomic<bool> open = false;
    // A build that spins until the test opens it. It refers to the flag but has its own copy of
    // the report, so it can be started twice.
    const auto held = [&open, first] {
        while (!open)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return first;
    };

    // The held build starts first and ends last. If results were simply applied as they arrive,
    // the older report would replace the newer one.
    model->refreshReclaim(held);
    model->refreshReclaim([second] { return second; });
    runUntil([&] { return model->reclaim() == second; });
    open = true;
    // Waits for the held build as well, not only for the second report: only once both have ended
    // is it certain that the late one was dropped.
    runUntil([&] { return !model->isBuilding(); });
    EXPECT_EQ(model->reclaim(), second) << "the older build finished last and was dropped";

    open = false;
    model->refreshReclaim(held);
    // Clearing counts as newer than the running build. The report must stay empty even though that
    // build still finishes with a result.
    model->clearReclaim();
    open = true;
    // This wait also protects the flag: it is declared after the model and so destroyed before it,
    // while the held build still reads it.
    runUntil([&] { return !model->isBuilding(); });
    EXPECT_EQ(model->reclaim(), ReclaimReport::empty());
}

TEST_F(Overview, TheNewestSystemDataRefreshWinsAndAClearDropsARunningOne) {
    // With stamps on, each report tells which refresh made it; measures for 1 used byte wait while
    // those for 2 pass.
    reports->stamps = true;
    reports->heldUsed = 1;
    auto model = makeModel();
    scanStartup(*model);
    const ScanTree& tree = sessions->startup()->result()->tree;
    // Returns the stamp of the shown report, or -1 when the part or its bytes are missing, a value
    // none of the refreshes uses.
    const auto notIdentified = [&model] {
        const auto* part = model->systemData().part(SystemDataReport::Kind::notIdentified);
        return part ? part->bytes.value_or(-1) : -1;
    };

    reports->hold = true;
    model->refreshSystemData(tree, {}, 1);
    model->refreshSystemData(tree, {}, 2);
    runUntil([&] { return notIdentified() == 2; });
    // Only now can the first refresh finish. Its stamp would be 1, so a 2 afterwards shows that
    // the late result was ignored.
    reports->hold = false;
    runUntil([&] { return !model->isBuilding(); });
    EXPECT_EQ(notIdentified(), 2);

    reports->hold = true;
    model->refreshSystemData(tree, {}, 1);
    model->clearSystemData();
    // Released after the clear, so the report of the running refresh is completed too late and
    // must not appear.
    reports->hold = false;
    runUntil([&] { return !model->isBuilding(); });
    EXPECT_EQ(model->systemData(), SystemDataReport::empty());
}

TEST_F(Overview, AStoppedScanGivesLowerBounds) {
    test::HeldScan held;
    auto monitor = std::make_unique<VolumeMonitor>([this] { return mounted; }, false);
    // This test installs its own startup session with a held scan. Because the sessions exist
    // already, makeModel() uses them and does not call makeSessions().
    std::shared_ptr<ScanSession> startup =
        test::makeSession(startupRoot, [&held](ScanSession::Dependencies& deps) { held.install(deps); });
    ScopeCoverage coverage;
    coverage.mountPoints = [] { return std::vector<std::string>{"/"}; };
    sessions =
        std::make_unique<ScanSessions>(startup, std::move(monitor), coverage, [](const std::string& root) {
            return std::shared_ptr<ScanSession>(test::makeSession(root));
        });
    auto model = makeModel();
    // The held scan cannot run to its end between the two calls, so the stop always meets a scan
    // in progress.
    startup->startFullScan();
    startup->stop();
    settle(*model, *startup);
    ASSERT_EQ(startup->phase(), ScanSession::Phase::stopped);
    // The builders add " lower" to the recorded call when the model asks for a lower bound, as it
    // must for a tree that was only partly scanned.
    EXPECT_TRUE(reports->saw("refreshReclaim lower"));
    EXPECT_TRUE(reports->saw("refreshSystemData lower"));
}

TEST_F(Overview, TheReclaimLensFollowsTheShownReport) {
    reports->reclaim = fixtureReclaim({{"fixture.a", RuleModule::system, true, {"/f/a", "/f/b"}}});
    auto model = makeModel();
    model->toggleReclaimLens();
    EXPECT_EQ(model->lens(), std::nullopt) << "nothing to show yet";
    scanStartup(*model);
    model->toggleReclaimLens();
    ASSERT_EQ(model->lens(), OverviewLens::reclaim);
    // One mark for each entry and not for each group: the single group holds two places.
    EXPECT_EQ(model->scene()->marks.size(), 2u);

    // Moving one place re-applies the lens without it; moving the last closes it.
    model->setMovedPaths({"/f/a"});
    EXPECT_EQ(model->lens(), OverviewLens::reclaim);
    EXPECT_EQ(model->scene()->marks.size(), 1u);
    EXPECT_EQ(model->shownReclaim().groups.front().entries.front().path, "/f/b");
    // "/f/b" is not named itself, but the folder "/f" above it was moved, and that takes the place
    // away too.
    model->setMovedPaths({"/f/a", "/f"});
    EXPECT_EQ(model->lens(), std::nullopt);
    EXPECT_FALSE(model->hasReclaim());

    // The System Data lens takes over from the reclaim lens and back.
    model->setMovedPaths({});
    // Storing the report changes nothing by itself. The change of ignored folders below makes the
    // model refresh and so pick it up.
    reports->systemData = fixtureSystemData();
    sessions->startup()->setIgnoredFolders(IgnoredFolders({"/elsewhere"}));
    settle(*model, *sessions->startup());
    model->toggleReclaimLens();
    // Toggling the other lens replaces the one that is on; toggling the lens that is on switches
    // it off. At most one lens is active at a time.
    model->toggleSystemDataLens();
    EXPECT_EQ(model->lens(), OverviewLens::systemData);
    model->toggleReclaimLens();
    EXPECT_EQ(model->lens(), OverviewLens::reclaim);
    model->toggleReclaimLens();
    EXPECT_EQ(model->lens(), std::nullopt);
}

TEST_F(Overview, ApplyingALensSetsMarksBeforeTintAndMarking) {
    reports->systemData = fixtureSystemData();
    reports->reclaim = fixtureReclaim({{"fixture.a", RuleModule::system, false, {"/f/a"}}});
    auto model = makeModel();
    scanStartup(*model);
    model->setSystemDataCard(SystemDataReport::Kind::caches);
    CityScene& scene = *model->scene();
    std::vector<std::string> seen;
    // The handlers note the scene's state at the moment of each signal, because the final state
    // would look the same whatever the order had been.
    QObject::connect(&scene, &CityScene::markTintChanged, [&] {
        seen.push_back(scene.marks.contains(NodeID{7}) ? "tint after marks" : "tint before marks");
    });
    QObject::connect(&scene, &CityScene::isMarkingChanged, [&] {
        seen.push_back(scene.markTint().isWhite() ? "marking white" : "marking tinted");
    });
    model->toggleSystemDataLens();
    // Marks first, then the tint, then the marking itself. In any other order an observer of the
    // scene would for a moment see old marks in the new tint, or marking switched on in the old
    // colour.
    EXPECT_EQ(seen, (std::vector<std::string>{"tint after marks", "marking tinted"}));
    EXPECT_EQ(scene.markTint(), CityMarkTint::of(PaletteCategory::system));
    EXPECT_TRUE(scene.isMarking());
    EXPECT_EQ(model->systemDataCard(), SystemDataReport::Kind::caches) << "its own lens keeps the card";
    // The label takes the bytes of the part's place, keyed by the same node as the mark.
    ASSERT_EQ(scene.markLabelSizes.size(), 1u);
    EXPECT_EQ(scene.markLabelSizes.at(NodeID{7}).size, 5000);

    model->toggleReclaimLens();
    EXPECT_EQ(scene.markTint(), CityMarkTint::white());
    // Node 100 is the first id the fixture gives out. Its group is for review, which is drawn
    // dashed.
    EXPECT_EQ(scene.marks.at(NodeID{100}), CityMark::dashed);
    EXPECT_EQ(model->systemDataCard(), std::nullopt) << "another lens closes the card";

    // No lens leaves the marks in place and stops marking.
    model->toggleReclaimLens();
    EXPECT_FALSE(scene.isMarking());
    // The old mark is still stored, so whether marks are shown must be read from isMarking() and
    // not from the marks being empty.
    EXPECT_EQ(scene.marks.size(), 1u);
}

TEST_F(Overview, AReportWithoutPartsTurnsTheSystemDataLensOff) {
    reports->systemData = fixtureSystemData();
    auto model = makeModel();
    scanStartup(*model);
    model->toggleSystemDataLens();
    ASSERT_EQ(model->lens(), OverviewLens::systemData);
    reports->systemData = SystemDataReport::empty();
    // The builder hands out the stored report at each refresh, so this one brings the empty report
    // and the lens loses what it was marking.
    model->refreshSystemData(sessions->startup()->result()->tree, {}, 0);
    runUntil([&] { return !model->isBuilding(); });
    EXPECT_EQ(model->lens(), std::nullopt);
    // Toggling with nothing to mark must leave the lens off, and not switch it on over an empty
    // report.
    model->toggleSystemDataLens();
    EXPECT_EQ(model->lens(), std::nullopt) << "nothing to mark";
}

TEST_F(Overview, AddToReviewSendsDeveloperThenSystemAndOpensTheTray) {
    struct Case {
        const char* name;
        std::vector<FixtureGroup> groups;
        std::set<std::string> held;
        std::vector<std::string> calls;
    };
    // In the mixed case the fixture numbers logs 100, build 101 and dist 102. Dist is already held
    // and is left out, and the developer match goes first although its group comes second in the
    // report. When everything is held no call is made, yet the tray still opens.
    const Case cases[] = {
        {"system only", {{"fixture.logs", RuleModule::system, true, {"/f/logs"}}}, {}, {"QZ-06 100"}},
        {"mixed, developer first",
         {{"fixture.logs", RuleModule::system, true, {"/f/logs"}},
          {"fixture.build", RuleModule::developer, false, {"/f/build", "/f/dist"}}},
         {"/f/dist"},
         {"QZ-07 101", "QZ-06 100"}},
        {"everything already in Review",
         {{"fixture.logs", RuleModule::system, true, {"/f/logs"}}},
         {"/f/logs"},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reports->reclaim = fixtureReclaim(c.groups);
        // A fresh session for each case, which the next makeModel() creates. The model of the case
        // before is already gone at this point, as it must be, since it works on these sessions.
        sessions.reset();
        auto model = makeModel();
        scanStartup(*model);
        model->toggleReclaimLens();
        ASSERT_EQ(model->lens(), OverviewLens::reclaim);
        auto target = std::make_shared<RecordingTarget>();
        target->held = c.held;
        model->addReclaimToReview(target);
        // The lens closes as soon as the request is made, before the target has answered.
        EXPECT_EQ(model->lens(), std::nullopt);
        runUntil([&] { return target->opened == 1; });
        EXPECT_EQ(target->calls, c.calls);
        // The target only learns the date along with an add, so there is nothing to compare when
        // no call was made.
        if (!c.calls.empty()) {
            EXPECT_EQ(target->scannedAt, ItemDate::fromTimePoint(*sessions->startup()->lastScan()));
        }
    }
}

// An add the store refused whole says why beside the button, with the store's reasons, and leaves
// the tray closed; the next add that takes something opens the tray and clears it.
TEST_F(Overview, AddToReviewThatAddsNothingSaysWhy) {
    reports->reclaim = fixtureReclaim({{"fixture.logs", RuleModule::system, true, {"/f/logs"}},
                                       {"fixture.build", RuleModule::developer, false, {"/f/build"}}});
    auto model = makeModel();
    scanStartup(*model);
    auto target = std::make_shared<RecordingTarget>();
    ReviewAddOutcome inUse;
    inUse.built.rejected.push_back(RejectedMatch{
        "fixture.build", "/f/build", RejectedMatch::Reason::of(RejectedMatch::Reason::Kind::inUse)});
    ReviewAddOutcome unreadable;
    unreadable.built.rejected.push_back(
        RejectedMatch{"fixture.logs", "/f/logs", RejectedMatch::Reason::unreadable("/f/logs")});
    // In the order of the sends: the first answer goes to the developer match, the second to the
    // system match.
    target->answers = {inUse, unreadable};
    model->addReclaimToReview(target);
    // Answers arrive on later turns of the event loop, so both the calls and the note have to be
    // waited for.
    runUntil([&] { return target->calls.size() == 2 && !model->reclaimNote().isEmpty(); });
    // One note for both adds, with each reason followed by its count, rather than a note that the
    // second answer overwrites.
    EXPECT_EQ(model->reclaimNote().toStdString(), "Not added to Review: in use (1), could not be read (1).");
    EXPECT_EQ(target->opened, 0);

    ReviewAddOutcome added;
    added.added = 1;
    // Only the first add gets this answer and the second gets an empty one. A single add that took
    // something is enough to open the tray.
    target->answers = {added};
    model->addReclaimToReview(target);
    runUntil([&] { return target->opened == 1; });
    EXPECT_EQ(model->reclaimNote(), "");
}

TEST_F(Overview, AddToReviewForAnotherDiskSendsNothing) {
    reports->reclaim = fixtureReclaim({{"fixture.logs", RuleModule::system, true, {"/f/logs"}}});
    auto model = makeModel();
    scanStartup(*model);
    auto other = sessions->open(otherRoot);
    sessions->select(otherRoot, true);
    settle(*model, *other);
    auto target = std::make_shared<RecordingTarget>();
    model->addReclaimToReview(target);
    // Lets anything that was put off to a later turn run, so an add sent late would still be
    // noticed.
    QCoreApplication::processEvents();
    EXPECT_TRUE(target->calls.empty());
    EXPECT_EQ(target->opened, 0);
    EXPECT_FALSE(model->hasReclaim());
}

// The report's node ids belong to the tree it was built from: "Add to Review" hands that tree
// over, not the session's newest, so the items are the report's places.
TEST_F(Overview, AddToReviewUsesTheTreeTheReportCameFrom) {
    // A tree of its own below "/r", unrelated to the one the session scans. A node number from it
    // would mean another place, or none, in the session's tree.
    const auto fixtureTree = test::RulesTreeFixture("/r").file("aa/x", 10).file("cache/blob", 4000).build();
    CleanupRule rule;
    rule.id = "fixture.cache";
    rule.paths = {"/r/cache"};
    rule.risk = Risk::low;
    rule.confidence = Confidence::high;
    rule.action = RuleAction::moveToTrash;
    rule.module = RuleModule::developer;
    const RuleSet rules = RuleSet::make({rule}, {}, {}, {}, "/r", std::nullopt, kRuleSystemVersion);
    // Built by the real report code and not by hand, so the report knows the tree it came from.
    // The recording builder then returns it in place of one for the scanned disk.
    reports->reclaim = ReclaimReport::build(fixtureTree, rules, MatchContext{}, false);
    ASSERT_EQ(reports->reclaim.groups.size(), 1u);

    auto model = makeModel();
    scanStartup(*model);
    auto target = std::make_shared<RecordingTarget>();
    model->addReclaimToReview(target);
    runUntil([&] { return target->opened == 1; });
    ASSERT_EQ(target->matches.size(), 1u);
    ASSERT_EQ(target->matches[0].size(), 1u);
    // Compares addresses, not contents: the tree sent must share its storage with the fixture's
    // tree, so an equal-looking copy or another tree fails.
    EXPECT_EQ(&target->trees[0].fragments(), &fixtureTree.fragments());
    // Looks up the node sent in the tree sent with it, which must lead back to the very folder the
    // rule names.
    EXPECT_EQ(target->trees[0].rawPath(target->matches[0][0].node), "/r/cache");
}

TEST_F(Overview, TheSystemDataCardListsFourPlacesAndCountsTheRest) {
    using Kind = SystemDataReport::Kind;
    struct Case {
        int places;
        SystemDataRule::Action action;
        int rows;
        QString more;
        QString opensIn;
    };
    // The card shows four places at most and counts what is left: 5 places give "1 more place", 9
    // give 9 - 4 = "5 more places". The rule's action decides where a place opens.
    const Case cases[] = {
        {0, SystemDataRule::Action::explorer, 0, "", ""},
        {4, SystemDataRule::Action::explorer, 4, "", "Show in Explorer"},
        {5, SystemDataRule::Action::finder, 4, "1 more place", "Show in Finder"},
        {9, SystemDataRule::Action::finder, 4, "5 more places", "Show in Finder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.places);
        SystemDataReport report;
        SystemDataReport::Part part{.kind = Kind::caches,
                                    .needsPermission = c.places == 0,
                                    .rule = SystemDataRule{.id = "fixture.caches",
                                                           .part = SystemDataRule::Part::caches,
                                                           .explanation = "Fixture caches.",
                                                           .action = c.action}};
        std::int64_t bytes = 0;
        for (int i = 0; i < c.places; ++i) {
            // The second place's name is not UTF-8: shown repaired, acted on as its exact bytes.
            const std::string path = i == 0   ? "/home/ann"
                                     : i == 1 ? "/home/ann1/c\xC3"
                                              : "/home/ann" + std::to_string(i) + "/c";
            // Each place is 100 bytes smaller than the one before: 1000, 900, 800 and so on. They
            // are in falling order, and the first one sets the scale for the shares.
            part.places.push_back({NodeID{static_cast<std::uint32_t>(10 + i)}, path, 1000 - 100 * i});
            bytes += 1000 - 100 * i;
        }
        // Without places the bytes stay unset instead of becoming zero: the size is unknown
        // because the part could not be read.
        if (bytes > 0)
            part.bytes = bytes;
        report.parts = {part, {.kind = Kind::notIdentified, .bytes = 5}, {.kind = Kind::swap, .bytes = 7}};
        reports->systemData = report;
        sessions.reset();
        auto model = makeModel();
        // Set to a fixed folder, so the shortening to "~" does not depend on who runs the test.
        model->setHomeFolder("/home/ann");
        scanStartup(*model);
        model->toggleSystemDataLens();
        model->selectSystemDataPart("caches");
        const QVariantMap card = model->systemDataCardView();
        ASSERT_TRUE(card.value("isOpen").toBool());
        const QVariantList rows = card.value("places").toList();
        ASSERT_EQ(rows.size(), c.rows);
        EXPECT_EQ(card.value("more").toString(), c.more);
        EXPECT_EQ(card.value("needsPermission").toBool(), c.places == 0);
        // The notice depends on the missing permission: with it the whole part is unread,
        // otherwise the text speaks of some folders only.
        EXPECT_EQ(card.value("notice").toString(),
                  c.places == 0 ? "This part could not be read" : "Some folders could not be read");
        if (!rows.isEmpty()) {
            const QVariantMap first = rows.front().toMap();
            // The first place is the home folder itself and becomes a bare "~". The second,
            // "/home/ann1", starts with the same letters but is another folder, so comparing
            // prefixes without regard to the separator would shorten it wrongly.
            EXPECT_EQ(first.value("path").toString(), "~");
            EXPECT_EQ(first.value("share").toDouble(), 1.0);
            EXPECT_EQ(first.value("help").toString(), c.opensIn + ": ~");
            EXPECT_EQ(rows[1].toMap().value("path").toString(), QString::fromUtf8("/home/ann1/c\xEF\xBF\xBD"))
                << "a lookalike is shown whole";
            // A share is measured against the largest place and not the sum: 900 of 1000 gives
            // 0.9.
            EXPECT_DOUBLE_EQ(rows[1].toMap().value("share").toDouble(), 0.9);
            // A click reveals in the file manager for `finder`, else opens the Explorer at the exact path.
            revealed.clear();
            links.clear();
            model->openSystemDataPlace(1);
            if (c.action == SystemDataRule::Action::finder) {
                // The lone C3 byte is still there, although the row shows the repaired name: the
                // click works from the stored path and not from the displayed text.
                EXPECT_EQ(revealed, (std::vector<std::vector<std::string>>{{"/home/ann1/c\xC3"}}));
                EXPECT_TRUE(links.empty());
            } else {
                ASSERT_EQ(links.size(), 1u);
                EXPECT_EQ(links[0], (OverviewLink{ExplorerDestination{"/home/ann1/c\xC3"}, "System Data"}));
            }
        }
        // The chips are the parts outside the city, in report order.
        QStringList chips;
        for (const QVariant& chip : model->systemDataView().value("chips").toList())
            chips.append(chip.toMap().value("kind").toString());
        // Caches has places in the city and is therefore missing here; the two parts without
        // places become chips.
        EXPECT_EQ(chips, (QStringList{"notIdentified", "swap"}));
        EXPECT_FALSE(model->systemDataView().value("escapes").toBool()) << "the card takes Escape first";
    }
}

// $HOME reaches the home through a link: the scan holds the home where it lies, and the card still
// writes its places from "~".
TEST_F(Overview, TheSystemDataCardWritesPlacesInAHomeReachedThroughALinkFromTheHome) {
    using Kind = SystemDataReport::Kind;
    // Declared before the model, so the linked home is still there for as long as the model
    // exists. No home folder is set by hand here, unlike in the test above.
    const test::HomeThroughALink home;
    SystemDataReport report;
    SystemDataReport::Part part{.kind = Kind::caches,
                                .rule = SystemDataRule{.id = "fixture.caches",
                                                       .part = SystemDataRule::Part::caches,
                                                       .explanation = "Fixture caches.",
                                                       .action = SystemDataRule::Action::explorer}};
    // The place is given by the home's real path, as a scan would find it, while $HOME names the
    // link. A plain comparison with $HOME would not match and would show the full path.
    part.places.push_back({NodeID{10}, home.real + "/.cache", 1000});
    part.bytes = 1000;
    report.parts = {part};
    reports->systemData = report;
    auto model = makeModel();
    scanStartup(*model);
    model->toggleSystemDataLens();
    model->selectSystemDataPart("caches");
    const QVariantList rows = model->systemDataCardView().value("places").toList();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.front().toMap().value("path").toString(), "~/.cache");
}

TEST_F(Overview, OnlyNamedPartsGiveNoChipsAndTheCaptionNamesSystemData) {
    reports->systemData = fixtureSystemData();
    reports->reclaim = fixtureReclaim({{"fixture.a", RuleModule::system, true, {"/f/a"}}});
    auto model = makeModel();
    scanStartup(*model);
    model->toggleSystemDataLens();
    // The only part has a place in the city, so nothing is left to show as a chip.
    EXPECT_TRUE(model->systemDataView().value("chips").toList().isEmpty());
    const QVariantMap caption = model->caption();
    EXPECT_EQ(caption.value("title").toString(), "System Data on Fixture HD");
    EXPECT_EQ(caption.value("detail").toString(),
              SizeTexts::formatBytes(5000) + " named, " + SizeTexts::formatBytes(0) + " not identified");
    model->toggleReclaimLens();
    // The "+" figure belongs to the reclaim lens: it shows the 1,000 bytes of the one safe entry
    // and is empty again once the lens is off.
    EXPECT_EQ(model->caption().value("extra").toString(), "+" + SizeTexts::formatBytes(1000));
    model->toggleReclaimLens();
    EXPECT_EQ(model->caption().value("extra").toString(), "");
}

// After a clean the caption's "+" figure beside the free space says what the Reclaimable fact says: the
// screen is told, as it is told of the fact, whenever the shown report changes under the lens.
TEST_F(Overview, TheCaptionsReclaimableFigureFollowsAClean) {
    reports->reclaim = fixtureReclaim({{"fixture.safe", RuleModule::system, true, {"/f/a", "/f/b"}},
                                       {"fixture.review", RuleModule::system, false, {"/f/c"}}});
    auto model = makeModel();
    scanStartup(*model);
    model->toggleReclaimLens();
    ASSERT_EQ(model->lens(), OverviewLens::reclaim);
    // Reads the caption's figure and the one in the Reclaimable fact together, so each step can
    // check that they agree.
    const auto figures = [&] {
        return std::pair{model->caption().value("extra").toString(),
                         "+" + model->reclaimView().value("value").toString()};
    };
    // Two safe entries of 1,000 bytes each. The third entry is for review and does not count
    // towards the figure.
    EXPECT_EQ(figures().first, "+" + SizeTexts::formatBytes(2000));
    EXPECT_EQ(figures().first, figures().second);
    struct Step {
        std::set<std::string> moved;
        std::int64_t safe;
    };
    // Each call passes the full set of moved paths, not just the new ones. After the second step
    // no safe byte is left, so the figure reads "+" and zero bytes while the review entry keeps
    // the lens on.
    for (const Step& step : {Step{{"/f/a"}, 1000}, Step{{"/f/a", "/f/b"}, 0}}) {
        SCOPED_TRACE(step.safe);
        // A new spy for each step, so it counts only the signals this change causes. Without a
        // signal the screen would go on showing the old figure.
        QSignalSpy told(model.get(), &OverviewModel::presentationChanged);
        model->setMovedPaths(step.moved);
        // The review tier's place is still shown: the lens stays on.
        ASSERT_EQ(model->lens(), OverviewLens::reclaim);
        EXPECT_GE(told.count(), 1);
        EXPECT_EQ(figures().first, "+" + SizeTexts::formatBytes(step.safe));
        EXPECT_EQ(figures().first, figures().second);
    }
    // Without the lens the caption holds no figure, and a clean does not touch it.
    model->toggleReclaimLens();
    // Created after the lens was switched off, so the signal of that toggle is not counted.
    QSignalSpy told(model.get(), &OverviewModel::presentationChanged);
    model->setMovedPaths({});
    EXPECT_EQ(told.count(), 0);
    EXPECT_EQ(model->caption().value("extra").toString(), "");
}

// A file system without a label is named as the disk menu names it, never left blank.
TEST_F(Overview, AVolumeWithoutANameIsCalledAsTheDiskMenuCallsIt) {
    // Cleared before the sessions exist, so the startup disk has no name from its first capacity
    // reading on.
    volumeName.clear();
    reports->systemData = fixtureSystemData();
    auto model = makeModel();
    scanStartup(*model);
    const QString name = sessions->displayNameOf(sessions->startupSession());
    // If this name were blank too, the comparisons below would pass for two blanks.
    ASSERT_FALSE(name.isEmpty());
    EXPECT_EQ(model->caption().value("title").toString(), name);
    model->toggleSystemDataLens();
    EXPECT_EQ(model->caption().value("title").toString(), "System Data on " + name);
}

// One safe group of a system rule on the startup fixture's Documents folder.
ReclaimReport documentsReport(const ScanTree& tree) {
    const NodeID documents = test::RulesTreeFixture::find(tree, "Documents");
    CleanupRule rule;
    rule.id = "fixture.documents";
    rule.ecosystem = "fixture";
    rule.module = RuleModule::system;
    rule.risk = Risk::low;
    rule.confidence = Confidence::high;
    rule.action = RuleAction::moveToTrash;
    ReclaimReport report;
    report.groups = {{rule,
                      {{RuleMatch{.rule = rule, .node = documents, .allocatedSize = 40000},
                        tree.rawPath(documents), tree.root}}}};
    return report;
}

TEST_F(Overview, AReclaimPinLeadsToItsRuleOrFocusesItsDistrict) {
    // The real city builder is needed: pins are placed on labels of laid-out districts, which the
    // gated builder does not provide.
    auto model = makeModel(std::make_shared<CityBuilder>());
    scanStartup(*model);
    const ScanTree& tree = sessions->startup()->result()->tree;
    const NodeID documents = test::RulesTreeFixture::find(tree, "Documents");
    const NodeID music = test::RulesTreeFixture::find(tree, "Music");
    ASSERT_TRUE(model->scene()->city().districtIndex(music).has_value());
    const ReclaimReport report = documentsReport(tree);
    // The report is handed in directly because it needs nodes of the finished tree, which are
    // known only after the scan.
    model->refreshReclaim([report] { return report; });
    runUntil([&] { return !model->isBuilding(); });
    model->toggleReclaimLens();
    ASSERT_EQ(model->lens(), OverviewLens::reclaim);
    ASSERT_EQ(model->scene()->markLabels().size(), 1u);

    LensPins reclaimPins, systemDataPins;
    // The other set of pins is left at its initial lens, the reclaim one. Both watch the same
    // model, so the test can see that only the set of the active lens fills.
    systemDataPins.setLens(OverviewLens::systemData);
    for (LensPins* pins : {&reclaimPins, &systemDataPins}) {
        pins->setModel(model.get());
        pins->setWidth(1000);
        pins->setHeight(800);
    }
    // A reference to the live rows, so the checks below read the current state after each change
    // without asking again.
    const auto& rows = reclaimPins.pins()->rows();
    ASSERT_EQ(rows.size(), 1u);
    const auto value = [&rows](LensPinRole role) { return rows.front().values[static_cast<int>(role)]; };
    EXPECT_EQ(value(LensPinRole::node).toLongLong(), documents.raw);
    EXPECT_EQ(value(LensPinRole::tier).toString(), "safe");
    EXPECT_EQ(value(LensPinRole::size).toString(), SizeTexts::formatBytes(40000));
    EXPECT_EQ(value(LensPinRole::help).toString(), ReportTexts::groupSummary(report.groups.front()));
    // The label's position is relative to the view: it is multiplied by the height of 800 given
    // above, and the pin is then raised by the fixed offsets.
    EXPECT_DOUBLE_EQ(value(LensPinRole::y).toDouble(),
                     800 * double(model->scene()->markLabels().front().position.y) - 11 - 2);
    EXPECT_FALSE(systemDataPins.isShown());
    EXPECT_TRUE(systemDataPins.pins()->rows().empty()) << "the other lens has no pins";

    // A moving camera moves the pin it shows: no row is made again.
    QSignalSpy inserted(reclaimPins.pins(), &QAbstractItemModel::rowsInserted);
    // The spies are connected once the first row exists. From here on a row made or removed would
    // mean that the delegate on screen is rebuilt.
    QSignalSpy removed(reclaimPins.pins(), &QAbstractItemModel::rowsRemoved);
    QSignalSpy reset(reclaimPins.pins(), &QAbstractItemModel::modelReset);
    QSignalSpy changed(reclaimPins.pins(), &QAbstractItemModel::dataChanged);
    const double x = value(LensPinRole::x).toDouble();
    model->scene()->orbit({40, 0});
    // The orbit alone is not relied on: the step lets the camera move before the pin's position is
    // compared.
    model->scene()->step(1, 0);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_NE(value(LensPinRole::x).toDouble(), x);
    EXPECT_FALSE(changed.isEmpty());
    EXPECT_TRUE(inserted.isEmpty() && removed.isEmpty() && reset.isEmpty());

    links.clear();
    model->openReclaimPin(documents.raw);
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links[0], (OverviewLink{CleanupDestination{"fixture"}, "Reclaimable"}));

    // A label the shown report no longer holds focuses its district instead.
    model->scene()->setMarks({{music, CityMark::solid}}, {{music, {.size = 90000, .mark = CityMark::solid}}});
    // Its pin takes the row the gone pin left: the delegate is kept, not made again.
    ASSERT_EQ(rows.size(), 1u);
    // The row is the same but its node is another one, so whoever holds a row must read the node
    // again and not remember it.
    EXPECT_EQ(value(LensPinRole::node).toLongLong(), music.raw);
    EXPECT_TRUE(value(LensPinRole::shown).toBool());
    EXPECT_EQ(value(LensPinRole::size).toString(), SizeTexts::formatBytes(90000));
    EXPECT_TRUE(inserted.isEmpty() && removed.isEmpty() && reset.isEmpty());
    // With no pin left the row stays, hidden, for the next pin.
    model->scene()->setMarks({}, {});
    ASSERT_EQ(rows.size(), 1u);
    // Read the shown role to tell whether there is a pin; the number of rows does not say so.
    EXPECT_FALSE(value(LensPinRole::shown).toBool());
    EXPECT_TRUE(removed.isEmpty() && reset.isEmpty());
    model->scene()->setMarks({{music, CityMark::solid}}, {{music, {.size = 90000, .mark = CityMark::solid}}});
    EXPECT_TRUE(value(LensPinRole::shown).toBool());

    links.clear();
    // Music has a label but no group in the report, so there is no rule to open and the city moves
    // to its district instead.
    model->openReclaimPin(music.raw);
    EXPECT_TRUE(links.empty());
    EXPECT_EQ(model->scene()->focus(),
              static_cast<std::int64_t>(*model->scene()->city().districtIndex(music)));
}

// Two pins of equal size at one spot stand one above the other, and each takes the pointer only
// on its own chip: the upper pin's stem, which runs down over the lower chip, takes neither the
// click nor the hover, so the tip follows the chip under the pointer and goes when it leaves.
TEST_F(Overview, StackedReclaimPinsTakeThePointerOnlyOnTheirOwnChips) {
    auto model = makeModel(std::make_shared<CityBuilder>());
    scanStartup(*model);
    const ScanTree& tree = sessions->startup()->result()->tree;
    const NodeID documents = test::RulesTreeFixture::find(tree, "Documents");
    const NodeID music = test::RulesTreeFixture::find(tree, "Music");
    const ReclaimReport report = documentsReport(tree);
    model->refreshReclaim([report] { return report; });
    runUntil([&] { return !model->isBuilding(); });
    model->toggleReclaimLens();
    ASSERT_EQ(model->lens(), OverviewLens::reclaim);
    // The marks are set by hand, so that both folders get a label of the same size although the
    // report only holds Documents.
    model->scene()->setMarks({{documents, CityMark::solid}, {music, CityMark::solid}},
                             {{documents, {.size = 40000, .mark = CityMark::solid}},
                              {music, {.size = 40000, .mark = CityMark::solid}}});
    ASSERT_EQ(model->scene()->markLabels().size(), 2u);

    // A layer of one point: every label stands on the same spot, whatever the camera shows.
    auto loaded = showWindow(*model, R"(
        import QtQuick
        import Kelvarin.Overview
        Window {
            id: root
            property OverviewModel model
            width: 600; height: 400
            ReclaimPins { x: 300; y: 300; width: 1; height: 1; model: root.model }
        })");
    auto* window = qobject_cast<QQuickWindow*>(loaded.object.get());
    ASSERT_TRUE(window) << loaded.warningText().toStdString();
    std::vector<QQuickItem*> pins;
    // Only visible pins are taken, because a row without a pin stays in the model as a hidden
    // item.
    for (QQuickItem* pin : test::itemsNamed(window, "reclaimPin"))
        if (pin->isVisible())
            pins.push_back(pin);
    ASSERT_EQ(pins.size(), 2u);
    // Sorted by how far each pin is raised, since the order of the items does not tell which of
    // them stands lower.
    std::ranges::sort(pins, {}, [](QQuickItem* pin) { return pin->property("lift").toDouble(); });
    QQuickItem *lower = pins[0], *upper = pins[1];
    ASSERT_EQ(lower->property("lift").toDouble(), 0);
    // The upper pin has to be raised far enough for its chip to clear the lower one, or there
    // would be no spot that belongs to one chip alone.
    ASSERT_GE(upper->property("lift").toDouble(), 26);
    // Measured from the pin's top edge and not from its middle: the item also covers the stem, so
    // a raised pin's centre can lie well below its chip.
    const auto chipCentre = [](QQuickItem* pin) { return pin->mapToScene({pin->width() / 2, 11}).toPoint(); };
    // A condition for the rest of the test: without this overlap the pointer checks would pass
    // even if the stem took the mouse.
    ASSERT_TRUE(upper->mapRectToScene({0, 0, upper->width(), upper->height()}).contains(chipCentre(lower)))
        << "the upper pin's stem runs over the lower chip";
    const auto tip = [](QQuickItem* pin) {
        return test::findNamed(pin, "reclaimPinTip")->property("hovered").toBool();
    };

    QTest::mouseMove(window, chipCentre(upper));
    loaded.settle();
    EXPECT_TRUE(tip(upper));
    EXPECT_FALSE(tip(lower));
    QTest::mouseMove(window, chipCentre(lower));
    loaded.settle();
    EXPECT_FALSE(tip(upper)) << "the tip left with the pointer";
    EXPECT_TRUE(tip(lower));
    // Far from the pins, which stand around 300, 300, so both tips must go.
    QTest::mouseMove(window, {20, 20});
    loaded.settle();
    EXPECT_FALSE(tip(upper) || tip(lower));

    // The click on the lower chip opens the lower pin's place: Documents leads to its rule, Music
    // (no group holds it) focuses its district.
    const auto lowerNode = static_cast<std::uint64_t>(lower->property("node").toDouble());
    links.clear();
    QTest::mouseClick(window, Qt::LeftButton, {}, chipCentre(lower));
    loaded.settle();
    // The pins are equal in size, so either folder may be the lower one. Both outcomes are
    // accepted, each with the result that belongs to its place.
    if (lowerNode == documents.raw) {
        ASSERT_EQ(links.size(), 1u);
        EXPECT_EQ(links[0], (OverviewLink{CleanupDestination{"fixture"}, "Reclaimable"}));
    } else {
        ASSERT_EQ(lowerNode, music.raw);
        EXPECT_TRUE(links.empty());
        EXPECT_EQ(model->scene()->focus(),
                  static_cast<std::int64_t>(*model->scene()->city().districtIndex(music)));
    }
    EXPECT_TRUE(loaded.warnings().isEmpty()) << loaded.warningText().toStdString();
}

// The screen with both reports: the facts, the lens pins over the marked places, the card, and
// Escape through the window's dispatcher: the open card first, then the lens, then nothing.
TEST_F(Overview, TheReportViewsShowTheirPinsAndCardAndEscapeClosesTheCardBeforeTheLens) {
    using Kind = SystemDataReport::Kind;
    auto model = makeModel(std::make_shared<CityBuilder>());
    scanStartup(*model);
    const ScanTree& tree = sessions->startup()->result()->tree;
    const NodeID music = test::RulesTreeFixture::find(tree, "Music");
    const ReclaimReport reclaim = documentsReport(tree);
    model->refreshReclaim([reclaim] { return reclaim; });
    SystemDataReport data;
    data.parts = {{.kind = Kind::caches,
                   .bytes = 90000,
                   .places = {{music, tree.rawPath(music), 90000}},
                   .rule = SystemDataRule{.id = "fixture.caches",
                                          .part = SystemDataRule::Part::caches,
                                          .explanation = "Fixture caches.",
                                          .action = SystemDataRule::Action::finder}},
                  {.kind = Kind::notIdentified, .bytes = 5000}};
    // Mark and label use the node of the real Music folder, so the System Data pin has a district
    // to stand on.
    data.marks[music] = CityMark::solid;
    data.labelNodes[music] = Kind::caches;
    reports->systemData = data;
    // The recording builder returns the report stored just above. The 1,000 used bytes do not show
    // in it, because stamps is off in this test.
    model->refreshSystemData(tree, {}, 1000);
    runUntil([&] { return !model->isBuilding(); });

    auto loaded = showWindow(*model, R"(
        import QtQuick
        import Kelvarin.HUD
        import Kelvarin.Overview
        Window {
            id: root
            property OverviewModel model
            width: 1280; height: 800
            KeyDispatcher { window: root }
            OverviewScreen { anchors.fill: parent; model: root.model }
        })");
    auto* window = qobject_cast<QQuickWindow*>(loaded.object.get());
    ASSERT_TRUE(window) << loaded.warningText().toStdString();
    KeyDispatcher* dispatcher = KeyDispatcher::of(window);
    ASSERT_TRUE(dispatcher);
    const auto item = [&](const char* name) {
        return qobject_cast<QQuickItem*>(test::findNamed(window, QString::fromLatin1(name)));
    };
    // Returns a list, because a pin may be missing, hidden or there more than once; item() is for
    // the views that exist exactly once.
    const auto shown = [&](const char* name) { return test::itemsNamed(window, QString::fromLatin1(name)); };
    ASSERT_TRUE(item("reclaimFact") && item("systemDataFact") && item("systemDataCard"));
    EXPECT_TRUE(item("reclaimFact")->isVisible());
    EXPECT_TRUE(item("systemDataFact")->isVisible());
    // The return value says whether the key was taken. Untaken, it stays free for whatever else
    // handles Escape.
    EXPECT_FALSE(dispatcher->dispatch(ClaimedKey::escape)) << "with no lens on, Escape is not taken";

    // A click on a pin: the reclaim pin leads to its rule's section, the System Data pin opens its card.
    const auto click = [&](QQuickItem* target) {
        // Clicks the middle of the item in window coordinates and then lets the window settle, so
        // a card or link that follows is there when the test looks.
        const QPointF centre = target->mapToScene({target->width() / 2, target->height() / 2});
        QTest::mouseClick(window, Qt::LeftButton, {}, centre.toPoint());
        loaded.settle();
    };
    model->toggleReclaimLens();
    loaded.settle();
    ASSERT_EQ(shown("reclaimPin").size(), 1u);
    EXPECT_TRUE(shown("reclaimPin").front()->isVisible());
    // The symbol and the size are drawn in a layer of their own, yet stand on their pin's chip.
    {
        QQuickItem* pin = shown("reclaimPin").front();
        // Only the top 22 points of the pin are its chip; the stem below them is left out, so
        // symbol and size have to lie within the chip itself.
        const QRectF chip = pin->mapRectToScene({0, 0, pin->width(), 22});
        for (const char* part : {"reclaimPinSymbol", "reclaimPinSize"}) {
            ASSERT_EQ(shown(part).size(), 1u) << part;
            QQuickItem* drawn = shown(part).front();
            EXPECT_TRUE(drawn->isVisible()) << part;
            EXPECT_TRUE(chip.contains(drawn->mapRectToScene({0, 0, drawn->width(), drawn->height()})))
                << part;
        }
        EXPECT_EQ(shown("reclaimPinSize").front()->property("text").toString(),
                  SizeTexts::formatBytes(40000));
    }
    links.clear();
    click(shown("reclaimPin").front());
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links[0], (OverviewLink{CleanupDestination{"fixture"}, "Reclaimable"}));
    EXPECT_TRUE(dispatcher->dispatch(ClaimedKey::escape));
    EXPECT_EQ(model->lens(), std::nullopt);

    model->toggleSystemDataLens();
    loaded.settle();
    ASSERT_EQ(shown("systemDataPin-caches").size(), 1u);
    // The reclaim pin may be gone or merely hidden, as its row can be kept for reuse. Either way
    // it must not be visible.
    EXPECT_TRUE(shown("reclaimPin").empty() || !shown("reclaimPin").front()->isVisible());
    click(shown("systemDataPin-caches").front());
    EXPECT_EQ(model->systemDataCard(), Kind::caches);
    EXPECT_TRUE(item("systemDataCard")->isVisible());
    ASSERT_EQ(shown("placeRow").size(), 1u);
    // The first Escape closes the card and leaves the lens on, the second switches the lens off,
    // and the third is not taken.
    EXPECT_TRUE(dispatcher->dispatch(ClaimedKey::escape));
    EXPECT_EQ(model->systemDataCard(), std::nullopt);
    EXPECT_EQ(model->lens(), OverviewLens::systemData) << "the card closes first";
    // The model's card is already closed here, but the item on screen follows only after the
    // window has settled.
    loaded.settle();
    EXPECT_FALSE(item("systemDataCard")->isVisible());
    EXPECT_TRUE(dispatcher->dispatch(ClaimedKey::escape));
    EXPECT_EQ(model->lens(), std::nullopt);
    EXPECT_FALSE(dispatcher->dispatch(ClaimedKey::escape));
    EXPECT_TRUE(loaded.warnings().isEmpty()) << loaded.warningText().toStdString();
}

} // namespace
} // namespace kelvarin
