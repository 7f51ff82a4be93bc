#include "Features/Overview/OverviewModel.h"
#include "Features/ScanSessions/ScanSessions.h"
#include "tests/Features/ScanSessions/SessionTestSupport.h"
#include "tests/QtSupport/QtTestApp.h"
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
    City buildFromPreview(const ScanPreview& preview, const CityCategories&, const CityOptions&) const override {
        ++previewBuilds;
        wait();
        if (preview.nodes.empty())
            return {};
        return City{.districts = {CityDistrict{.node = preview.nodes.front().node, .parent = std::nullopt, .category = {}}}};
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
        std::shared_ptr<ScanSession> startup = test::makeSession(startupRoot, [this](ScanSession::Dependencies& deps) {
            deps.readCapacity = [](const std::string&) {
                VolumeCapacity capacity;
                capacity.name = "Fixture HD";
                capacity.total = 1'000'000;
                capacity.free = 400'000;
                return std::optional(capacity);
            };
            if (!refused.empty()) {
                auto scan = deps.scan;
                deps.scan = [this, scan](const ScanConfiguration& c, const auto& progress, std::stop_token stop) {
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

    std::unique_ptr<OverviewModel> makeModel() {
        if (!sessions)
            makeSessions();
        auto model = std::make_unique<OverviewModel>(
            *sessions, OverviewModel::Dependencies{.cityBuilder = builder, .reports = reports,
                                                   .now = [] { return std::chrono::system_clock::time_point(
                                                                   std::chrono::seconds(1'800'000'300)); }});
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
    EXPECT_EQ(model->scene()->cityVersion(), 0);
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
    // The tree city grows in; a preview city, if one was shown, grew once at most.
    EXPECT_GE(model->scene()->growCount(), 1);
    EXPECT_LE(model->scene()->growCount(), 2);
    EXPECT_TRUE(reports->saw("refreshReclaim"));
    EXPECT_TRUE(reports->saw("refreshSystemData"));

    // A model made for a session that already has its result installs it without growing.
    auto later = makeModel();
    settle(*later, *sessions->startup());
    EXPECT_EQ(later->scene()->cityVersion(), 1);
    EXPECT_EQ(later->scene()->growCount(), 0);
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
    const int versions = model->scene()->cityVersion();

    builder->hold();
    sessions->startup()->setIgnoredFolders(IgnoredFolders({"/a"}));
    runUntil([&] { return builder->waiting == 1; });
    reports->calls.clear();
    auto other = sessions->open(otherRoot);  // scans the other disk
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
    EXPECT_GT(model->scene()->cityVersion(), versions + 1);
    ASSERT_EQ(model->scene()->districtCount(), 1);
    ASSERT_TRUE(other->result());
    EXPECT_EQ(model->scene()->city().districts.front().node, other->result()->tree.root);
    EXPECT_FALSE(reports->saw("refreshReclaim"));
}

TEST_F(Overview, ABuildFinishingAfterTheModelIsGoneChangesNothing) {
    auto model = makeModel();
    sessions->startup()->startFullScan();
    runUntil([&] { return test::settled(*sessions->startup()); });
    builder->hold();
    runUntil([&] { return builder->waiting == 1; });
    reports->calls.clear();
    builder->release();
    model.reset();  // joins the build; its result is never applied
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
        const auto state = OverviewModel::breakdownState(c.phase, c.hasDate ? std::optional(date) : std::nullopt);
        EXPECT_EQ(state.kind, c.kind) << static_cast<int>(c.phase);
    }
}

TEST_F(Overview, UnreadableFoldersAreAllCountedButAtMost500Listed) {
    for (int i = 0; i < 800; ++i)
        refused.push_back({.path = "/locked/" + std::to_string(i), .reason = InaccessibleItem::Reason::permissionDenied()});
    auto model = makeModel();
    scanStartup(*model);
    const QVariantMap values = model->unreadable();
    EXPECT_EQ(values.value("count").toLongLong(), 800);
    EXPECT_TRUE(values.value("header").toString().startsWith("800 folders"));
    EXPECT_EQ(values.value("rows").toList().size(), 500);
    EXPECT_TRUE(values.value("showsAccessLink").toBool());
    EXPECT_EQ(values.value("rows").toList().front().toMap().value("reason").toString(), "No permission");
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
    auto* legend = loaded.object->findChild<QObject*>("legend");
    ASSERT_TRUE(legend);
    EXPECT_GE(legend->property("count").toInt(), 1);
}

} // namespace
} // namespace kelvarin
