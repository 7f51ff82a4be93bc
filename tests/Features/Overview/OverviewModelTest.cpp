#include "Features/Overview/OverviewModel.h"
#include "Features/HUD/InterfaceClock.h"
#include "Features/ScanSessions/ScanSessions.h"
#include "tests/Features/Overview/FolderCity.h"
#include "tests/QtSupport/QtTestApp.h"
#include "tests/QtSupport/SessionTestSupport.h"
#include "tests/Rules/RulesTreeFixture.h"
#include "tests/Support/TempTree.h"

#include <gtest/gtest.h>

#include <QQmlEngine>
#include <QQuickItem>

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace kelvarin {
namespace {

using test::runUntil;

// A city builder that gives one district per scan and can hold its builds until released.
struct GatedCityBuilder final : CityBuilder {
    mutable std::mutex mutex;
    mutable std::condition_variable opened;
    bool isOpen = true;
    mutable std::atomic<int> treeBuilds = 0;
    mutable std::atomic<int> previewBuilds = 0;
    mutable std::atomic<int> waiting = 0;

    void hold() {
        std::lock_guard lock(mutex);
        isOpen = false;
    }
    void release() {
        {
            std::lock_guard lock(mutex);
            isOpen = true;
        }
        opened.notify_all();
    }
    void wait() const {
        std::unique_lock lock(mutex);
        ++waiting;
        opened.wait(lock, [this] { return isOpen; });
        --waiting;
    }
    City build(const ScanTree& tree, const CityCategories&, const CityOptions& options) const override {
        EXPECT_EQ(options, OverviewModel::cityOptions());
        ++treeBuilds;
        wait();
        return City{.districts = {CityDistrict{.node = tree.root, .parent = std::nullopt, .category = {}}}};
    }
    City buildFromPreview(const ScanPreview& preview, const CityCategories&,
                          const CityOptions&) const override {
        ++previewBuilds;
        wait();
        if (preview.nodes.empty())
            return {};
        return City{.districts = {CityDistrict{
                        .node = preview.nodes.front().node, .parent = std::nullopt, .category = {}}}};
    }
};

// Records what the model asks of the reports.
struct RecordingReports final : OverviewReports {
    std::vector<std::string> calls;
    void clearReclaim() override { calls.push_back("clearReclaim"); }
    void refreshReclaim(const ScanTree&, const MatchContext&, bool lowerBound) override {
        calls.push_back(lowerBound ? "refreshReclaim lower" : "refreshReclaim");
    }
    void clearSystemData() override { calls.push_back("clearSystemData"); }
    void refreshSystemData(const ScanTree&, const std::vector<InaccessibleItem>&, std::int64_t) override {
        calls.push_back("refreshSystemData");
    }
    bool saw(const std::string& call) const { return std::ranges::find(calls, call) != calls.end(); }
};

// The startup disk and another disk are folders of a temporary tree scanned by the real engine.
struct Overview : ::testing::Test {
    test::TempTree tree;
    std::string startupRoot = tree.folder("startup").string();
    std::string otherRoot = tree.folder("other").string();
    std::vector<MountedVolume> mounted;
    std::unique_ptr<ScanSessions> sessions;
    std::shared_ptr<GatedCityBuilder> builder = std::make_shared<GatedCityBuilder>();
    std::shared_ptr<RecordingReports> reports = std::make_shared<RecordingReports>();
    std::vector<InaccessibleItem> refused;

    void SetUp() override {
        test::testApplication();
        tree.file("startup/Documents/report.pdf", 40000);
        tree.file("startup/Music/song.mp3", 90000);
        tree.file("startup/notes.txt", 3000);
        tree.file("other/film.mkv", 70000);
    }

    void makeSessions() {
        auto monitor = std::make_unique<VolumeMonitor>([this] { return mounted; }, false);
        ScopeCoverage coverage;
        coverage.mountPoints = [] { return std::vector<std::string>{"/"}; };
        std::shared_ptr<ScanSession> startup =
            test::makeSession(startupRoot, [this](ScanSession::Dependencies& deps) {
                deps.readCapacity = [](const std::string&) {
                    VolumeCapacity capacity;
                    capacity.name = "Fixture HD";
                    capacity.total = 1'000'000;
                    capacity.free = 400'000;
                    return std::optional(capacity);
                };
                if (!refused.empty()) {
                    auto scan = deps.scan;
                    deps.scan = [this, scan](const ScanConfiguration& c, const auto& progress,
                                             std::stop_token stop) {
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

    std::unique_ptr<OverviewModel> makeModel(std::shared_ptr<const CityBuilder> city = nullptr) {
        if (!sessions)
            makeSessions();
        auto model = std::make_unique<OverviewModel>(
            *sessions,
            OverviewModel::Dependencies{
                .cityBuilder = city ? city : builder,
                .reports = reports,
                .now =
                    [] { return std::chrono::system_clock::time_point(std::chrono::seconds(1'800'000'300)); },
                .reveal = [this](const std::vector<std::string>& paths) { revealed.push_back(paths); }});
        QObject::connect(model.get(), &OverviewModel::linkFollowed,
                         [this](const OverviewLink& link) { links.push_back(link); });
        model->setRunning(true);
        return model;
    }
    static void settle(OverviewModel& model, const ScanSession& session) {
        runUntil([&] { return test::settled(session) && !model.isRefreshing() && !model.isBuilding(); });
    }
    void scanStartup(OverviewModel& model) {
        sessions->startup()->startFullScan();
        settle(model, *sessions->startup());
    }
};

TEST_F(Overview, ANeverScannedStartupDiskBuildsNothing) {
    auto model = makeModel();
    settle(*model, *sessions->startup());
    EXPECT_EQ(model->refreshCount(), 1);
    EXPECT_EQ(builder->treeBuilds + builder->previewBuilds, 0);
    EXPECT_EQ(model->breakdown(), StorageBreakdown::empty());
    EXPECT_EQ(model->scene()->cityVersion, 0);
    EXPECT_TRUE(reports->calls.empty());
}

TEST_F(Overview, AFinishedScanGivesTheBreakdownAndGrowsItsCityInOnce) {
    auto model = makeModel();
    scanStartup(*model);
    const StorageBreakdown& breakdown = model->breakdown();
    EXPECT_EQ(breakdown.state.kind, StorageBreakdown::State::Kind::finished);
    ASSERT_EQ(breakdown.groups.size(), allBreakdownGroupCases.size());
    EXPECT_GE(breakdown.counted, 133000);
    EXPECT_EQ(breakdown.notScanned, std::optional<std::int64_t>(600'000 - breakdown.counted));
    EXPECT_FALSE(model->isSorting());
    EXPECT_EQ(builder->treeBuilds, 1);
    EXPECT_EQ(model->scene()->districtCount(), 1);
    // The tree city grows in from the interface clock's present.
    ASSERT_TRUE(model->scene()->waveStart.has_value());
    EXPECT_LE(*model->scene()->waveStart, InterfaceClock::current().monotonic());
    EXPECT_TRUE(reports->saw("refreshReclaim"));
    EXPECT_TRUE(reports->saw("refreshSystemData"));

    // A model made for a session that already has its result installs it without growing.
    auto later = makeModel();
    settle(*later, *sessions->startup());
    EXPECT_EQ(later->scene()->cityVersion, 1);
    EXPECT_FALSE(later->scene()->waveStart.has_value());
    EXPECT_EQ(later->breakdown(), model->breakdown());
}

TEST_F(Overview, AChangeDuringARefreshGivesExactlyOneMoreRefresh) {
    auto model = makeModel();
    scanStartup(*model);
    const int before = model->refreshCount();
    builder->hold();
    // Each different value grows the revision.
    sessions->startup()->setIgnoredFolders(IgnoredFolders({"/a"}));
    runUntil([&] { return builder->waiting == 1; });
    sessions->startup()->setIgnoredFolders(IgnoredFolders({"/b"}));
    sessions->startup()->setIgnoredFolders(IgnoredFolders({"/c"}));
    builder->release();
    settle(*model, *sessions->startup());
    EXPECT_EQ(model->refreshCount(), before + 2);
}

TEST_F(Overview, ASelectionChangeClosesCardsAndDropsTheLateCity) {
    auto model = makeModel();
    scanStartup(*model);
    model->selectCard(static_cast<int>(BreakdownGroup::media));
    ASSERT_TRUE(model->hasCard());
    const int versions = model->scene()->cityVersion;

    builder->hold();
    sessions->startup()->setIgnoredFolders(IgnoredFolders({"/a"}));
    runUntil([&] { return builder->waiting == 1; });
    reports->calls.clear();
    auto other = sessions->open(otherRoot); // scans the other disk
    sessions->select(otherRoot, true);
    ASSERT_EQ(sessions->selected(), other);
    EXPECT_FALSE(model->hasCard());
    EXPECT_EQ(model->breakdown(), StorageBreakdown::empty());
    EXPECT_EQ(model->scene()->districtCount(), 0);
    EXPECT_TRUE(reports->saw("clearReclaim"));
    EXPECT_TRUE(reports->saw("clearSystemData"));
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
    runUntil([&] { return test::settled(*sessions->startup()) && builder->waiting >= 1; });
    reports->calls.clear();
    builder->release();
    model.reset(); // joins the build; its result is never applied
    QCoreApplication::processEvents();
    EXPECT_TRUE(reports->calls.empty());
}

TEST_F(Overview, BreakdownStateFollowsThePhase) {
    using Phase = ScanSession::Phase;
    using Kind = StorageBreakdown::State::Kind;
    const auto date = std::chrono::system_clock::time_point(std::chrono::seconds(5));
    struct Case {
        Phase phase;
        bool hasDate;
        Kind kind;
    };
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
    for (int i = 0; i < 800; ++i)
        refused.push_back(
            {.path = "/locked/" + std::to_string(i), .reason = InaccessibleItem::Reason::permissionDenied()});
    auto model = makeModel();
    scanStartup(*model);
    const QVariantMap values = model->unreadable();
    EXPECT_EQ(values.value("count").toLongLong(), 800);
    EXPECT_TRUE(values.value("header").toString().startsWith("800 folders"));
    EXPECT_EQ(values.value("rows").toList().size(), 500);
    EXPECT_TRUE(values.value("showsAccessLink").toBool());
    EXPECT_EQ(values.value("rows").toList().front().toMap().value("reason").toString(), "No permission");
}

// Index of the district of a folder given by its path below the startup root.
int districtOf(const OverviewModel& model, const ScanSession& session, std::string_view relative) {
    const ScanTree& tree = session.result()->tree;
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
    ASSERT_EQ(place->items.size(), 1u);
    EXPECT_EQ(place->items.front().name, "plan.txt");
    EXPECT_EQ(place->items.front().kind, OverviewPlace::Item::Kind::file);

    // A folder whose name is not UTF-8 keeps its bytes in the path; the title is display text.
    const auto odd = model->place(districtOf(*model, startup, "Documents/Work/caf\xC3"));
    ASSERT_TRUE(odd);
    EXPECT_EQ(odd->path, startupRoot + "/Documents/Work/caf\xC3");
    EXPECT_EQ(odd->title, "caf\xEF\xBF\xBD");
    EXPECT_EQ(odd->items.size(), 0u);

    const auto root = model->place(0);
    ASSERT_TRUE(root);
    EXPECT_TRUE(root->trail.empty());
    EXPECT_EQ(root->path, startupRoot);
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
    EXPECT_EQ(model->placeView().value("lastCrumb").toInt(), districtOf(*model, startup, "Documents/Work"));
}

TEST_F(Overview, CardItemsFlyIntoTheCityOrAreRevealedAndGoButtonsNameTheCard) {
    tree.file("startup/disk.img", 1'500'000);
    auto model = makeModel(std::make_shared<test::FolderCityBuilder>());
    scanStartup(*model);
    const ScanSession& startup = *sessions->startup();
    model->selectCard(-1);
    const auto items = model->shownBreakdown().largest;
    ASSERT_GE(items.size(), 3u);
    // The image is the largest consumer, a file without a district; Music a folder with one.
    ASSERT_EQ(items[0].name, "disk.img");
    ASSERT_EQ(items[1].name, "Music");
    const QVariantList rows = model->cardView().value("items").toList();
    ASSERT_EQ(rows.size(), static_cast<qsizetype>(items.size()));
    EXPECT_TRUE(rows[1].toMap().value("canFly").toBool());
    EXPECT_EQ(rows[1].toMap().value("help").toString(), "Show in the city");
    EXPECT_FALSE(rows[0].toMap().value("canFly").toBool());
    EXPECT_EQ(rows[0].toMap().value("help").toString(), "Show in Finder");

    model->goCardItem(1);
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links.back(), (OverviewLink{ExplorerDestination{startupRoot + "/Music"}, "Largest"}));

    model->openCardItem(0);
    EXPECT_TRUE(model->hasCard()); // revealed, the card stays open
    ASSERT_EQ(revealed.size(), 1u);
    EXPECT_EQ(revealed.back(), std::vector<std::string>{startupRoot + "/disk.img"});

    model->openCardItem(1);
    EXPECT_FALSE(model->hasCard());
    EXPECT_EQ(model->scene()->focus(), districtOf(*model, startup, "Music"));
    EXPECT_TRUE(model->placeView().value("isPresent").toBool());
    EXPECT_EQ(model->placeView().value("title").toString(), "Music");

    // Opening a card from the caption returns to the whole disk first; the other group's link
    // names "Other" as its origin.
    model->selectCard(static_cast<int>(BreakdownGroup::other));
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
    EXPECT_TRUE(loaded.warnings().isEmpty()) << loaded.warningText().toStdString();
    auto* value = loaded.object->findChild<QObject*>("headlineValue");
    ASSERT_TRUE(value);
    EXPECT_FALSE(value->property("text").toString().isEmpty());
    EXPECT_FALSE(test::itemsWhere(loaded.object.get(), [](QQuickItem* item) {
                     return item->objectName().startsWith("legend-") && item->isVisible();
                 }).empty());
}

} // namespace
} // namespace kelvarin
