#include "Features/LargeFiles/LargeFilesModel.h"
#include "Features/LargeFiles/LargeFilesSection.h"

#include "Features/Resources/ByteUnitsStore.h"
#include "Features/Resources/FileTexts.h"
#include "Features/Resources/UserDefaults.h"
#include "Features/Review/ReviewReveal.h"
#include "Features/Settings/StoredValues.h"
#include "FileSystemPrimitives/PathComponents.h"
#include "tests/Features/LargeFiles/LargeFilesFixtures.h"
#include "tests/QtSupport/DefaultsFile.h"
#include "tests/QtSupport/FakeSectionReview.h"
#include "tests/QtSupport/QtTestApp.h"
#include "tests/QtSupport/SessionTestSupport.h"
#include "tests/Rules/RulesTreeFixture.h"
#include "tests/Support/TempTree.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace kelvarin {
namespace {

using namespace std::chrono_literals;
using test::RulesTreeFixture;
using test::runUntil;
using Case = LargeFileStatus::Case;
using ScreenState = LargeFilesModel::ScreenState;
using Scope = LargeFilesFilter::Scope;

constexpr std::int64_t MB = 1'000'000;
const auto kModelNow = std::chrono::system_clock::time_point(1'800'000'000s);

using FakeReview = test::FakeSectionReview<LargeFilesReview>;

// A gate the build threads wait at while a test holds it.
struct Gate {
    std::mutex lock;
    std::condition_variable opened;
    bool held = false;
    int waiting = 0;

    void hold() {
        std::lock_guard guard(lock);
        held = true;
    }
    void release() {
        {
            std::lock_guard guard(lock);
            held = false;
        }
        opened.notify_all();
    }
    void pass() {
        std::unique_lock guard(lock);
        ++waiting;
        opened.wait(guard, [this] { return !held; });
        --waiting;
    }
    int waitingCount() {
        std::lock_guard guard(lock);
        return waiting;
    }
};

// A startup disk "/startup" with the home /startup/home/ann and another disk "/other", both
// scanned from hand-made trees; facts come from a table.
struct LargeFilesModelTest : ::testing::Test {
    test::TempTree folder;
    // The folders a dialog may hand over, below a tree that stands in for the disk: the chosen-folder
    // check reads "/startup/x" as <disk>/startup/x.
    test::TempTree disk;
    std::unique_ptr<QSettings> defaults;
    FakeReview review;
    std::unique_ptr<ScanSessions> sessions;
    std::shared_ptr<Gate> gate = std::make_shared<Gate>();
    std::shared_ptr<std::mutex> factsLock = std::make_shared<std::mutex>();
    std::shared_ptr<std::map<std::string, LargeFileMetadata>> facts =
        std::make_shared<std::map<std::string, LargeFileMetadata>>();
    std::shared_ptr<ScanTree> startupTree = std::make_shared<ScanTree>(startupFixture().build());
    std::shared_ptr<ScanTree> otherTree = std::make_shared<ScanTree>(otherFixture().build());
    // While `recording`, a session's updates only note the folders they were asked to read and
    // keep the tree as it is.
    struct ReadAgain {
        bool recording = false;
        std::vector<std::string> folders;
    };
    std::shared_ptr<ReadAgain> readAgain = std::make_shared<ReadAgain>();
    // How often the coverage resolved a path on the main thread.
    std::shared_ptr<std::atomic<int>> mainThreadResolves = std::make_shared<std::atomic<int>>(0);
    // Resolving the Movies folder waits here while a test holds it.
    std::shared_ptr<Gate> moviesResolve = std::make_shared<Gate>();
    // What every scan reports it could not read.
    std::shared_ptr<std::vector<InaccessibleItem>> unreadable =
        std::make_shared<std::vector<InaccessibleItem>>();
    // The filter a new model starts from.
    std::function<LargeFilesFilter()> standard = [] {
        return LargeFilesFilter::standard(ByteUnits::decimal);
    };

    static RulesTreeFixture startupFixture() {
        RulesTreeFixture fixture("/startup");
        fixture.file("home/ann/Movies/trip.mov", 500 * MB)
            .file("home/ann/Movies/old.mov", 300 * MB)
            .file("home/ann/Downloads/setup.iso", 200 * MB)
            .file("home/ann/Documents/report.pdf", 150 * MB)
            .file("home/ann/Library/Caches/blob", 120 * MB)
            .file("opt/tool.bin", 110 * MB);
        return fixture;
    }
    static RulesTreeFixture otherFixture() {
        RulesTreeFixture fixture("/other");
        fixture.file("home/ann/film.mkv", 400 * MB).file("data/archive.zip", 200 * MB);
        return fixture;
    }

    std::shared_ptr<ScanSession> makeSession(const std::string& root, RuleSet rules,
                                             std::shared_ptr<ScanTree> tree) {
        ScanSession::Dependencies deps = ScanSession::Dependencies::production(root, rules);
        deps.quick.reset();
        deps.readCapacity = [](const std::string&) { return std::optional<VolumeCapacity>(); };
        deps.now = [] { return kModelNow; };
        deps.update = [readAgain = readAgain, real = deps.update](
                          const ScanResult& result, const ChangeSet& changes, std::stop_token stop) {
            if (!readAgain->recording)
                return real(result, changes, stop);
            for (const auto& [folder, depth] : changes.entries())
                readAgain->folders.push_back(folder);
            return ScanUpdateOutcome::updated(ScanUpdate{.result = result});
        };
        deps.scan = [tree, unreadable = unreadable](const ScanConfiguration&, const auto&, std::stop_token) {
            ScanResult result;
            result.tree = *tree;
            result.inaccessible = *unreadable;
            result.startedAt = kModelNow - 60s;
            return result;
        };
        return std::make_shared<ScanSession>(root, std::move(rules), InactivityPolicy{}, IgnoredFolders{},
                                             std::move(deps));
    }

    void SetUp() override {
        test::testApplication();
        for (const char* chosen : {"startup/home/ann/Movies", "startup/home/ann/Downloads",
                                   "startup/home/ann/Documents", "startup/home/ann/bad\xff\xfename.bin",
                                   "startup/home/ann/bad\xef\xbf\xbd\xef\xbf\xbdname.bin", "nowhere/at/all"})
            disk.folder(chosen);
        defaults = UserDefaults::open(QString::fromStdString(folder.path("defaults.json").string()));
        auto startup = makeSession("/startup", test::rulesFor("/startup/home/ann"), startupTree);
        ScopeCoverage coverage;
        coverage.mountPoints = [] { return std::vector<std::string>{"/", "/other"}; };
        coverage.resolve = [counted = mainThreadResolves, movies = moviesResolve](std::string_view path) {
            if (QThread::currentThread() == QCoreApplication::instance()->thread())
                ++*counted;
            if (path == "/startup/home/ann/Movies")
                movies->pass();
            return std::optional<std::string>(path);
        };
        sessions = std::make_unique<ScanSessions>(
            startup, std::make_unique<VolumeMonitor>([] { return std::vector<MountedVolume>{}; }, false),
            coverage, [this](const std::string& root) {
                return makeSession(root, test::rulesFor("/home/ann", {}, root), otherTree);
            });
    }

    std::unique_ptr<LargeFilesModel>
    makeModel(bool running = true, std::function<void(const std::vector<std::string>&)> reveal = {},
              HeardChanges::Watches watches = {}) {
        LargeFilesModel::Dependencies deps;
        deps.watches = std::move(watches);
        deps.checkFolder = [root = disk.root().string()](
                               std::string path) -> std::expected<std::string, ChosenFolderRefusal> {
            auto checked = ChosenFolder::check(root + path);
            if (checked)
                return checked->substr(root.size());
            ChosenFolderRefusal refusal = checked.error();
            refusal.path.erase(0, root.size());
            return std::unexpected(std::move(refusal));
        };
        deps.reveal = std::move(reveal);
        deps.reader = [facts = facts, lock = factsLock](const std::string& path) {
            std::lock_guard guard(*lock);
            const auto found = facts->find(path);
            return found == facts->end() ? LargeFileMetadata{} : found->second;
        };
        deps.now = [] { return kModelNow; };
        deps.standard = standard;
        deps.places = [gate = gate](const RuleSet&) {
            gate->pass();
            return HomePlaces{};
        };
        deps.types =
            std::shared_ptr<const FileTypeLookup>(&test::fixtureTypes(), [](const FileTypeLookup*) {});
        auto model = std::make_unique<LargeFilesModel>(*sessions, &review, *defaults, std::move(deps));
        model->setRunning(running);
        return model;
    }

    static void settle(LargeFilesModel& model) {
        runUntil([&] { return !model.isBusy(); });
    }
    // The whole section over the model in a 1280 × 800 item, once the section has shown it.
    static test::LoadedQml loadScreen(LargeFilesModel& model) {
        auto loaded =
            test::loadQmlText("import QtQuick\nimport Kelvarin.LargeFiles\n"
                              "Item { width: 1280; height: 800\n property alias screen: screen\n"
                              " property LargeFilesModel model\n"
                              " LargeFilesScreen { id: screen; anchors.fill: parent; model: parent.model } }",
                              {{"model", QVariant::fromValue(&model)}});
        if (!loaded.object)
            return loaded;
        loaded.settle();
        runUntil([&] { return model.isRunning() && !model.isBusy(); });
        loaded.settle();
        return loaded;
    }
    void scanStartup(LargeFilesModel& model) {
        sessions->startup()->startFullScan();
        runUntil([&] { return test::settled(*sessions->startup()); });
        settle(model);
    }
    static std::vector<std::string> rowPaths(const LargeFilesModel& model) {
        std::vector<std::string> paths;
        for (const auto& row : model.rows())
            paths.push_back(row.file->path);
        return paths;
    }
    static const LargeFileRow* rowAt(const LargeFilesModel& model, std::string_view path) {
        for (const auto& row : model.rows()) {
            if (row.file->path == path)
                return &row;
        }
        return nullptr;
    }
};

TEST_F(LargeFilesModelTest, StoredExclusionsAndTheirWrites) {
    defaults->setValue(SettingsKeys::largeFilesExcludedFolders, QStringList{"/startup/home/ann/Movies"});
    auto model = makeModel(false);
    LargeFilesFilter expected = LargeFilesFilter::standard(ByteUnits::decimal);
    expected.excluded = {"/startup/home/ann/Movies"};
    EXPECT_EQ(model->filter(), expected);

    const auto stored = [&] {
        return UserDefaults::stringArray(*defaults, SettingsKeys::largeFilesExcludedFolders)
            .value_or(QStringList{"none"});
    };
    // An exclusion already listed changes nothing; a new one is appended and stored.
    model->exclude("/startup/home/ann/Movies");
    EXPECT_EQ(model->filter().excluded.size(), 1u);
    model->exclude("/startup/home/ann/Downloads");
    EXPECT_EQ(stored(), (QStringList{"/startup/home/ann/Movies", "/startup/home/ann/Downloads"}));

    // Taking one out rewrites the list; an age or a chip alone writes nothing.
    LargeFilesFilter fewer = model->filter();
    fewer.excluded.erase(fewer.excluded.begin());
    model->setFilter(fewer);
    EXPECT_EQ(stored(), (QStringList{"/startup/home/ann/Downloads"}));
    defaults->setValue(SettingsKeys::largeFilesExcludedFolders, QStringLiteral("sentinel"));
    LargeFilesFilter older = model->filter();
    older.age = LargeFilesFilter::Age::year;
    older.chips = {LargeFilesFilter::Chip::videos};
    model->setFilter(older);
    EXPECT_EQ(defaults->value(SettingsKeys::largeFilesExcludedFolders).toString(),
              QStringLiteral("sentinel"));

    // A threshold below 1,000,000 is stored as 1,000,000.
    LargeFilesFilter tiny = model->filter();
    tiny.threshold = 5;
    model->setFilter(tiny);
    EXPECT_EQ(model->filter().threshold, 1'000'000);
}

TEST_F(LargeFilesModelTest, AStoredValueOfAnotherTypeReadsEmptyAndStays) {
    defaults->setValue(SettingsKeys::largeFilesExcludedFolders, QStringLiteral("/not/a/list"));
    auto model = makeModel(false);
    EXPECT_TRUE(model->filter().excluded.empty());
    EXPECT_EQ(defaults->value(SettingsKeys::largeFilesExcludedFolders).toString(),
              QStringLiteral("/not/a/list"));
}

TEST_F(LargeFilesModelTest, ScreenStatesFollowThePhaseAndTheReport) {
    auto model = makeModel();
    settle(*model);
    EXPECT_EQ(model->screenState(), ScreenState::idle);
    EXPECT_TRUE(model->rows().empty());
    EXPECT_EQ(model->hiddenWithoutLastOpened(), 0);

    gate->hold();
    sessions->startup()->startFullScan();
    EXPECT_EQ(model->screenState(), ScreenState::scanning);
    runUntil([&] { return gate->waitingCount() == 1; });
    EXPECT_EQ(model->screenState(), ScreenState::building);
    gate->release();
    settle(*model);
    EXPECT_EQ(model->screenState(), ScreenState::ready);
    EXPECT_TRUE(model->isCurrent());
    // A scan in progress shows as scanning even with a current report.
    gate->hold();
    sessions->startup()->startFullScan();
    EXPECT_EQ(model->screenState(), ScreenState::scanning);
    gate->release();
    runUntil([&] { return test::settled(*sessions->startup()); });
    settle(*model);

    // A threshold above every file gives an empty report.
    LargeFilesFilter high = model->filter();
    high.threshold = 1'000'000'000;
    model->setFilter(high);
    EXPECT_EQ(model->screenState(), ScreenState::building);
    runUntil([&] { return model->isCurrent() && !model->isBusy(); });
    EXPECT_EQ(model->screenState(), ScreenState::empty);
}

// What the watches hear reaches no tree by itself: the first opening after a scan reads the home
// again; each later one what the watches heard change below it since, and all of it where they
// cannot tell.
TEST_F(LargeFilesModelTest, OpeningTheSectionReadsAgainWhatTheWatchesHeardBelowTheHome) {
    const std::string home = "/startup/home/ann";
    struct Case {
        const char* name;
        std::optional<std::vector<std::string>> heard; // none: the home is not watched
        std::vector<std::string> readAgain;
    };
    const Case cases[] = {
        {"nobody watches the home", std::nullopt, {home}},
        {"the watches heard a folder change", std::vector<std::string>{home + "/Movies"}, {home + "/Movies"}},
        {"the watches heard nothing", std::vector<std::string>{}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::uint64_t mark = 5;
        std::vector<std::uint64_t> asked;
        HeardChanges::Watches watches{[&mark] { return ++mark; },
                                      [&](const std::string& folder, std::uint64_t since) {
                                          EXPECT_EQ(folder, home);
                                          asked.push_back(since);
                                          return c.heard;
                                      }};
        auto model = makeModel(false, {}, std::move(watches));
        scanStartup(*model);
        const auto open = [&] {
            readAgain->recording = true;
            readAgain->folders.clear();
            model->setRunning(true);
            settle(*model);
            runUntil([&] { return test::settled(*sessions->startup()); });
            settle(*model);
            readAgain->recording = false;
            model->setRunning(false);
        };
        open();
        EXPECT_EQ(readAgain->folders, std::vector<std::string>{home}) << "the first opening reads it all";
        EXPECT_TRUE(asked.empty());
        open();
        EXPECT_EQ(asked, std::vector<std::uint64_t>{6}) << "asked since the mark of the opening before";
        EXPECT_EQ(readAgain->folders, c.readAgain);
        model->setRunning(true);
        settle(*model);
        EXPECT_EQ(model->screenState(), ScreenState::ready);
        EXPECT_FALSE(model->rows().empty());
        // This opening's read must land before the next case records what is read.
        runUntil([&] { return test::settled(*sessions->startup()); });
        settle(*model);
    }
}

TEST_F(LargeFilesModelTest, RowsMergeFactsReviewAndPlaces) {
    {
        std::lock_guard guard(*factsLock);
        (*facts)["/startup/home/ann/Movies/old.mov"] = LargeFileMetadata{.lastOpened = kModelNow - 400 * 24h};
        (*facts)["/startup/home/ann/Documents/report.pdf"] = LargeFileMetadata{.isCloud = true};
        (*facts)["/startup/home/ann/Downloads/setup.iso"] = LargeFileMetadata{.hasHardLinks = true};
    }
    auto model = makeModel();
    gate->hold();
    sessions->startup()->startFullScan();
    runUntil([&] { return gate->waitingCount() == 1; });
    gate->release();
    // Before the facts arrive an available file is checking, unless it is in Review.
    runUntil([&] { return model->report() != nullptr; });
    review.listed = {"/startup/home/ann/Movies/trip.mov"};
    review.changed();
    if (model->metadata().empty()) {
        EXPECT_EQ(rowAt(*model, "/startup/home/ann/Movies/old.mov")->status.kind, Case::checking);
        EXPECT_FALSE(rowAt(*model, "/startup/home/ann/Movies/old.mov")->lastOpened);
    }
    EXPECT_EQ(rowAt(*model, "/startup/home/ann/Movies/trip.mov")->status.kind, Case::inReview);
    settle(*model);

    // The home scope: outside files and app data are in the report but not shown.
    EXPECT_EQ(rowPaths(*model), (std::vector<std::string>{"/startup/home/ann/Movies/trip.mov",
                                                          "/startup/home/ann/Movies/old.mov",
                                                          "/startup/home/ann/Downloads/setup.iso",
                                                          "/startup/home/ann/Documents/report.pdf",
                                                          "/startup/home/ann/Library/Caches/blob"}));
    // The menu that hides a row's folder names it by its last component.
    EXPECT_EQ(model->folderNameOfRow(3).toStdString(), "Documents");
    EXPECT_EQ(model->folderNameOfRow(4).toStdString(), "Caches");
    EXPECT_EQ(model->folderNameOfRow(5).toStdString(), "");
    EXPECT_EQ(rowAt(*model, "/startup/home/ann/Movies/old.mov")->status.kind, Case::available);
    EXPECT_EQ(rowAt(*model, "/startup/home/ann/Movies/old.mov")->lastOpened, kModelNow - 400 * 24h);
    EXPECT_EQ(rowAt(*model, "/startup/home/ann/Documents/report.pdf")->status.kind, Case::cloud);
    EXPECT_EQ(rowAt(*model, "/startup/home/ann/Library/Caches/blob")->status.kind, Case::appData);
    EXPECT_TRUE(rowAt(*model, "/startup/home/ann/Downloads/setup.iso")->mayFreeLess);
    EXPECT_FALSE(rowAt(*model, "/startup/home/ann/Movies/old.mov")->mayFreeLess);

    // Picked rows: only checked, available ones.
    model->setChecked({"/startup/home/ann/Movies/trip.mov", "/startup/home/ann/Movies/old.mov",
                       "/startup/home/ann/Documents/report.pdf", "/startup/home/ann/Library/Caches/blob"});
    const auto picked = model->pickedRows(model->rows());
    ASSERT_EQ(picked.size(), 1u);
    EXPECT_EQ(picked[0].file->path, "/startup/home/ann/Movies/old.mov");
    EXPECT_EQ(model->pickedCount(), 1);

    // Moved paths and ignored folders drop rows.
    review.moved = {"/startup/home/ann/Movies/old.mov"};
    review.changed();
    EXPECT_FALSE(rowAt(*model, "/startup/home/ann/Movies/old.mov"));
    sessions->startup()->setIgnoredFolders(IgnoredFolders({"/startup/home/ann/Downloads"}));
    EXPECT_FALSE(rowAt(*model, "/startup/home/ann/Downloads/setup.iso"));
    settle(*model);

    // The disk scope shows files outside the home as such.
    LargeFilesFilter disk = model->filter();
    disk.scope = Scope::disk();
    model->setFilter(disk);
    EXPECT_EQ(rowAt(*model, "/startup/opt/tool.bin")->status.kind, Case::outsideHome);
    settle(*model);
}

TEST_F(LargeFilesModelTest, UndatedFilesHiddenByTheLastOpenedAge) {
    {
        std::lock_guard guard(*factsLock);
        (*facts)["/startup/home/ann/Movies/old.mov"] = LargeFileMetadata{.lastOpened = kModelNow - 400 * 24h};
    }
    auto model = makeModel();
    scanStartup(*model);
    LargeFilesFilter filter = model->filter();
    filter.age = LargeFilesFilter::Age::year;
    model->setFilter(filter);
    EXPECT_EQ(model->hiddenWithoutLastOpened(), 0) << "the modification date needs no facts";
    filter.basis = LargeFilesFilter::AgeBasis::lastOpened;
    model->setFilter(filter);
    // Five home files, one with a date.
    EXPECT_EQ(model->hiddenWithoutLastOpened(), 4);
    EXPECT_EQ(rowPaths(*model), (std::vector<std::string>{"/startup/home/ann/Movies/old.mov"}));
}

TEST_F(LargeFilesModelTest, ARaisedThresholdKeepsChecksAndSelection) {
    auto model = makeModel();
    scanStartup(*model);
    const std::uint64_t before = model->generation();
    model->setChecked({"/startup/home/ann/Movies/trip.mov"});
    model->setSelection("/startup/home/ann/Movies/trip.mov");
    const auto oldReport = model->report();

    gate->hold();
    LargeFilesFilter raised = model->filter();
    raised.threshold = 250 * MB;
    model->setFilter(raised);
    EXPECT_FALSE(model->isCurrent());
    EXPECT_EQ(model->screenState(), ScreenState::building);
    EXPECT_EQ(model->report(), oldReport);
    runUntil([&] { return gate->waitingCount() == 1; });
    // Sending waits for the new report.
    model->sendToReview();
    EXPECT_FALSE(model->isAdding());
    gate->release();
    settle(*model);
    EXPECT_TRUE(model->isCurrent());
    EXPECT_GT(model->generation(), before);
    EXPECT_EQ(model->report()->threshold, 250 * MB);
    EXPECT_EQ(model->checked(), (std::set<std::string>{"/startup/home/ann/Movies/trip.mov"}));
    EXPECT_EQ(model->selection(), "/startup/home/ann/Movies/trip.mov");
    EXPECT_EQ(rowPaths(*model), (std::vector<std::string>{"/startup/home/ann/Movies/trip.mov",
                                                          "/startup/home/ann/Movies/old.mov"}));
}

TEST_F(LargeFilesModelTest, StaleBuildsAreDropped) {
    auto model = makeModel();
    scanStartup(*model);
    // Two threshold changes in a row: only the build of the second applies.
    gate->hold();
    LargeFilesFilter first = model->filter();
    first.threshold = 400 * MB;
    model->setFilter(first);
    runUntil([&] { return gate->waitingCount() == 1; });
    LargeFilesFilter second = model->filter();
    second.threshold = 250 * MB;
    model->setFilter(second);
    runUntil([&] { return gate->waitingCount() == 2; });
    gate->release();
    settle(*model);
    EXPECT_EQ(model->report()->threshold, 250 * MB);
    EXPECT_TRUE(model->isCurrent());

    // Back to the shown threshold while a build runs: the shown report stays current and the
    // build for the abandoned threshold is dropped.
    gate->hold();
    LargeFilesFilter away = model->filter();
    away.threshold = 400 * MB;
    model->setFilter(away);
    runUntil([&] { return gate->waitingCount() == 1; });
    model->setFilter(second);
    QCoreApplication::processEvents();
    gate->release();
    settle(*model);
    EXPECT_EQ(model->report()->threshold, 250 * MB);
    EXPECT_TRUE(model->isCurrent());
    EXPECT_EQ(model->screenState(), ScreenState::ready);

    // A build that ends after another disk was selected changes nothing.
    gate->hold();
    LargeFilesFilter third = model->filter();
    third.threshold = 150 * MB;
    model->setFilter(third);
    runUntil([&] { return gate->waitingCount() == 1; });
    auto other = sessions->makeSession("/other");
    sessions->setSelected(other);
    EXPECT_EQ(model->report(), nullptr);
    gate->release();
    settle(*model);
    EXPECT_EQ(model->report(), nullptr);
    other->startFullScan();
    runUntil([&] { return test::settled(*other); });
    settle(*model);
    ASSERT_NE(model->report(), nullptr);
    for (const LargeFile& file : model->report()->files)
        EXPECT_TRUE(file.path.starts_with("/other/"));
}

TEST_F(LargeFilesModelTest, AnotherDiskResetsStateAndFitsTheScope) {
    auto model = makeModel();
    scanStartup(*model);
    model->setChecked({"/startup/home/ann/Movies/trip.mov"});
    model->setSelection("/startup/home/ann/Movies/trip.mov");
    model->setRefusedFolder("/elsewhere");

    auto other = sessions->makeSession("/other");
    sessions->setSelected(other);
    other->startFullScan();
    EXPECT_EQ(model->filter().scope, Scope::disk());
    EXPECT_TRUE(model->checked().empty());
    EXPECT_FALSE(model->selection());
    EXPECT_FALSE(model->refusedFolder());
    EXPECT_EQ(model->report(), nullptr);
    runUntil([&] { return test::settled(*other); });
    settle(*model);

    // Files of another disk are looked at, never picked.
    ASSERT_FALSE(model->rows().empty());
    for (const auto& row : model->rows())
        EXPECT_EQ(row.status, LargeFileStatus::otherDisk("other"));
    model->setChecked({"/other/home/ann/film.mkv"});
    EXPECT_TRUE(model->pickedRows(model->rows()).empty());
    model->sendToReview();
    EXPECT_FALSE(model->isAdding());
    EXPECT_EQ(model->folderPickerStart(), "/other");
    EXPECT_FALSE(model->chooseFolder("/startup/home/ann")) << "a folder of another disk";

    // Back on the startup disk a disk scope stays; a folder the disk does not cover becomes the disk.
    sessions->setSelected(sessions->startup());
    EXPECT_EQ(model->filter().scope, Scope::disk());
    EXPECT_EQ(model->folderPickerStart(), "/startup/home/ann");
    EXPECT_TRUE(model->chooseFolder("/startup/home/ann/Movies/"));
    EXPECT_EQ(model->filter().scope, Scope::at("/startup/home/ann/Movies"));
    sessions->setSelected(other);
    EXPECT_EQ(model->filter().scope, Scope::disk());
    settle(*model);
}

TEST_F(LargeFilesModelTest, ANewRevisionClearsChecksSelectionAndFacts) {
    {
        std::lock_guard guard(*factsLock);
        (*facts)["/startup/home/ann/Movies/old.mov"] = LargeFileMetadata{.hasHardLinks = true};
    }
    auto model = makeModel();
    scanStartup(*model);
    EXPECT_FALSE(model->metadata().empty());
    model->setChecked({"/startup/home/ann/Movies/trip.mov"});
    model->setSelection("/startup/home/ann/Movies/trip.mov");
    gate->hold();
    sessions->startup()->setIgnoredFolders(IgnoredFolders({"/nowhere"}));
    runUntil([&] { return gate->waitingCount() == 1; });
    EXPECT_FALSE(model->isCurrent());
    gate->release();
    runUntil([&] { return model->isCurrent(); });
    EXPECT_TRUE(model->checked().empty());
    EXPECT_FALSE(model->selection());
    settle(*model);
}

TEST_F(LargeFilesModelTest, MetadataBatchesOfAnOlderGenerationAreIgnored) {
    auto model = makeModel();
    scanStartup(*model);
    const std::string path = "/startup/home/ann/Movies/trip.mov";
    model->mergeMetadata({{path, LargeFileMetadata{.isCloud = true}}}, model->generation() - 1);
    EXPECT_FALSE(model->metadata().at(path).isCloud);
    model->mergeMetadata({{path, LargeFileMetadata{.isCloud = true}}}, model->generation());
    EXPECT_TRUE(model->metadata().at(path).isCloud);
    EXPECT_EQ(rowAt(*model, path)->status.kind, Case::cloud);
}

TEST_F(LargeFilesModelTest, ADisconnectedStartupDiskOffersNothing) {
    auto model = makeModel();
    scanStartup(*model);
    const std::string path = "/startup/home/ann/Movies/trip.mov";
    ASSERT_EQ(rowAt(*model, path)->status.kind, Case::available);
    model->setChecked({path});
    sessions->startup()->markDisconnected();
    EXPECT_EQ(rowAt(*model, path)->status.kind, Case::outsideHome);
    model->sendToReview();
    EXPECT_FALSE(model->isAdding());
    EXPECT_TRUE(review.added.empty());
    settle(*model);
}

TEST_F(LargeFilesModelTest, TheListMakesDelegatesOnlyForVisibleRows) {
    RulesTreeFixture big("/startup");
    const int count = 10'000;
    for (int i = 0; i < count; ++i)
        big.file("home/ann/files/f" + std::to_string(i) + ".bin", 2 * MB + i);
    *startupTree = big.build();
    auto model = makeModel();
    LargeFilesFilter low = model->filter();
    low.threshold = MB;
    model->setFilter(low);
    scanStartup(*model);
    ASSERT_EQ(model->rows().size(), static_cast<std::size_t>(count));

    QByteArray qml = R"(
import QtQuick
import Kelvarin.LargeFiles
Item {
    id: host
    required property LargeFilesModel filesModel
    width: 1100; height: 700
    LargeFilesList { anchors.fill: parent; largeFiles: host.filesModel }
})";
    auto loaded = test::loadQmlText(qml, {{"filesModel", QVariant::fromValue(model.get())}});
    ASSERT_TRUE(loaded.object) << loaded.warningText().toStdString();
    loaded.settle();
    const auto rows = test::itemsNamed(loaded.object.get(), QStringLiteral("largeFileRow"));
    EXPECT_GT(rows.size(), 5u);
    EXPECT_LT(rows.size(), 60u) << "a lazy list makes only the rows it shows";
    EXPECT_TRUE(loaded.warnings().isEmpty()) << loaded.warningText().toStdString();

    // Checking a row brings the selection bar up with its count.
    model->setRowChecked(0, true);
    loaded.settle();
    EXPECT_EQ(model->pickedCount(), 1);
    QObject* bar = test::findNamed(loaded.object.get(), QStringLiteral("largeFilesSelectionBar"));
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->property("visible").toBool());
}

// The file manager as the reveal service reaches it, recording what it is handed.
struct RecordingDesktop final : RevealDesktop {
    std::shared_ptr<QStringList> shown = std::make_shared<QStringList>();
    void showItems(const QStringList& uris, std::function<void(bool)> done) override {
        *shown += uris;
        done(true);
    }
    bool openFolder(const QString&) override { return true; }
};

// "Show in Finder" hands the file manager the row's exact bytes, a name that is not UTF-8
// included; a row reached through a linked folder is not handed over.
TEST_F(LargeFilesModelTest, ARevealHandsTheExactBytesToTheDesktop) {
    const std::string disk = folder.path("disk").string();
    folder.file("disk/Movies/caf\xe9.mov", 10);
    folder.symlink(folder.path("disk/Movies").string(), "disk/Linked");
    RulesTreeFixture fixture(disk);
    fixture.file("Movies/caf\xe9.mov", 300 * MB).file("Linked/caf\xe9.mov", 200 * MB);
    *startupTree = fixture.build();
    auto desktop = std::make_unique<RecordingDesktop>();
    const auto shown = desktop->shown;
    ReviewReveal service(std::move(desktop));
    auto model =
        makeModel(true, [&service](const std::vector<std::string>& paths) { service.reveal(paths); });
    LargeFilesFilter whole = model->filter();
    whole.scope = Scope::disk();
    model->setFilter(whole);
    scanStartup(*model);
    ASSERT_EQ(rowPaths(*model),
              (std::vector<std::string>{disk + "/Movies/caf\xe9.mov", disk + "/Linked/caf\xe9.mov"}));

    model->revealRow(0);
    runUntil([&] { return !shown->isEmpty(); });
    EXPECT_EQ(*shown, QStringList{QStringLiteral("file://") + QString::fromStdString(disk) +
                                  QStringLiteral("/Movies/caf%E9.mov")});
    model->revealRow(1);
    model->revealRow(7);
    QTest::qWait(100); // the paths are checked on a thread of their own
    EXPECT_EQ(shown->size(), 1);
}

// Names that are not UTF-8 read alike as text ("x\uFFFD"), as does a folder literally named so:
// the row menu, the preview's "Open", "Open Enclosing Folder" and "Show ... Again" each reach their own file
// or folder by its bytes, and a menu keeps its file while the rows shift under it.
TEST_F(LargeFilesModelTest, MenusAndThePreviewReachFilesByTheirOwnBytes) {
    const std::string home = "/startup/home/ann/";
    const std::vector<std::string> folders = {home + "x\xff", home + "x\xfe", home + "x\xef\xbf\xbd"};
    const std::vector<std::string> files = {folders[0] + "/a.mov", folders[1] + "/b.mov",
                                            folders[2] + "/c.mov"};
    RulesTreeFixture fixture("/startup");
    fixture.file("home/ann/x\xff/a.mov", 300 * MB)
        .file("home/ann/x\xfe/b.mov", 250 * MB)
        .file("home/ann/x\xef\xbf\xbd/c.mov", 200 * MB);
    *startupTree = fixture.build();
    std::vector<std::string> revealed;
    auto model = makeModel(true, [&](const std::vector<std::string>& paths) {
        revealed.insert(revealed.end(), paths.begin(), paths.end());
    });
    LargeFilesSection section;
    section.setModel(model.get());
    std::vector<std::string> opened;
    section.openFile = [&](const std::string& file) { opened.push_back(file); };
    scanStartup(*model);
    ASSERT_EQ(rowPaths(*model), files);

    for (const auto& file : files) {
        SCOPED_TRACE(file);
        const int row = model->rowOfFile(pathKey(file));
        ASSERT_GE(row, 0);
        EXPECT_EQ(model->rows()[std::size_t(row)].file->path, file);
        revealed.clear();
        model->revealRow(row);
        EXPECT_EQ(revealed, std::vector<std::string>{file});
        section.preview(row);
        opened.clear();
        section.openPreviewed();
        EXPECT_EQ(opened, std::vector<std::string>{file});
        // "Open Enclosing Folder" goes through the same opener, off the main thread.
        opened.clear();
        section.openFolderOfRow(row);
        EXPECT_EQ(opened, std::vector<std::string>{std::string(parentOf(file))});
    }
    EXPECT_EQ(model->rowOfFile(pathKey(home + "gone.mov")), -1);
    EXPECT_EQ(model->rowOfFile(QStringLiteral("not a key")), -1);

    // A menu opened on the last file; the first row's folder goes meanwhile: the menu still acts
    // on its own file, now one row up.
    const QString menuKey = pathKey(files[2]);
    model->excludeFolderOfRow(model->rowOfFile(pathKey(files[0])));
    settle(*model);
    EXPECT_EQ(model->rowOfFile(pathKey(files[0])), -1);
    EXPECT_EQ(model->rowOfFile(menuKey), 1);
    model->excludeFolderOfRow(model->rowOfFile(menuKey));
    settle(*model);
    EXPECT_EQ(rowPaths(*model), std::vector<std::string>{files[1]});
    EXPECT_EQ(model->filter().excluded, (std::vector<std::string>{folders[0], folders[2]}));

    // "Show ... Again" names its folder by key: only the chosen one comes back.
    const QVariantList options = section.excludedOptions();
    ASSERT_EQ(options.size(), 2);
    section.showAgain(options[0].toMap().value("key").toString());
    EXPECT_EQ(model->filter().excluded, std::vector<std::string>{folders[2]});
    section.showAgain(QStringLiteral("zz"));
    EXPECT_EQ(model->filter().excluded, std::vector<std::string>{folders[2]});
    settle(*model);
}

// The header counts the folders that could not be read in the chosen place only: the home scope
// does not report the whole disk's, and the read-permission link shows only when one of them was
// refused for lack of permission. A chosen folder that could not be read itself is named, and its
// empty list is not put down to filters.
TEST_F(LargeFilesModelTest, EachPlaceCountsItsOwnUnreadableFolders) {
    using Reason = InaccessibleItem::Reason;
    *unreadable = {{"/startup/home/ann/Movies/locked", Reason::notFound()},
                   {"/startup/home/ann/private", Reason::permissionDenied()},
                   {"/startup/home/annex", Reason::permissionDenied()}, // beside the home, not in it
                   {"/startup/opt/secret", Reason::permissionDenied()},
                   {"/startup/root", Reason::permissionDenied()}};
    auto model = makeModel();
    LargeFilesSection section;
    section.setModel(model.get());
    scanStartup(*model);
    struct Case {
        Scope scope;
        std::vector<std::string> excluded;
        const char* line;
        bool link;
        bool filtersBlamed = true;
    };
    const Case cases[] = {
        {Scope::home(), {}, "2 folders could not be read, so their files are not listed", true, false},
        {Scope::disk(), {}, "5 folders could not be read, so their files are not listed", true},
        {Scope::at("/startup/home/ann/Movies"),
         {},
         "1 folder could not be read, so their files are not listed",
         false},
        {Scope::at("/startup/home/ann/Documents"), {}, "", false},
        {Scope::home(),
         {"/startup/home/ann/private"},
         "1 folder could not be read, so their files are not listed",
         false},
        {Scope::at("/startup/root"),
         {},
         "/startup/root could not be read, so its files are not listed",
         true,
         false},
        {Scope::at("/startup/home/ann/private"),
         {},
         "/startup/home/ann/private could not be read, so its files are not listed",
         true,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        LargeFilesFilter filter = model->filter();
        filter.scope = c.scope;
        filter.excluded = c.excluded;
        model->setFilter(filter);
        settle(*model);
        EXPECT_EQ(section.unreadableLine(), c.line);
        EXPECT_EQ(section.showsAccessLink(), c.link);
        EXPECT_EQ(section.filtersBlamed(), c.filtersBlamed);
    }
    // A filter set on top of the unreadable folder is still blamed.
    LargeFilesFilter filter = model->filter();
    filter.scope = Scope::at("/startup/root");
    filter.age = LargeFilesFilter::Age::year;
    model->setFilter(filter);
    settle(*model);
    EXPECT_TRUE(section.filtersBlamed());
}

// On screen, a chosen folder that could not be read leaves an empty list that names the folder in
// the header and says what is over the threshold, with no Reset Filters; a filter set on top of it
// brings the filters' message and its button back.
TEST_F(LargeFilesModelTest, AnUnreadableChosenFolderIsNotPutDownToFilters) {
    *unreadable = {{"/startup/root", InaccessibleItem::Reason::permissionDenied()}};
    auto model = makeModel();
    scanStartup(*model);
    auto loaded = loadScreen(*model);
    ASSERT_TRUE(loaded.object) << loaded.warningText().toStdString();
    LargeFilesFilter filter = model->filter();
    filter.scope = Scope::at("/startup/root");
    model->setFilter(filter);
    settle(*model);
    loaded.settle();
    ASSERT_TRUE(model->rows().empty());
    QObject* message = test::findNamed(loaded.object.get(), QStringLiteral("largeFilesNoMatch"));
    QObject* reset = test::findNamed(loaded.object.get(), QStringLiteral("resetFilters"));
    QObject* line = test::findNamed(loaded.object.get(), QStringLiteral("unreadableLine"));
    ASSERT_TRUE(message && reset && line);
    EXPECT_TRUE(message->property("visible").toBool());
    EXPECT_EQ(message->property("title").toString(), QStringLiteral("No files over 100 MB"));
    EXPECT_FALSE(reset->property("visible").toBool());
    EXPECT_TRUE(line->property("visible").toBool());

    filter.age = LargeFilesFilter::Age::year;
    model->setFilter(filter);
    settle(*model);
    loaded.settle();
    EXPECT_EQ(message->property("title").toString(), QStringLiteral("Nothing matches these filters"));
    EXPECT_TRUE(reset->property("visible").toBool());
    EXPECT_TRUE(loaded.warnings().isEmpty()) << loaded.warningText().toStdString();
}

// Sizes in binary units, chosen in Settings in an earlier run (read from the defaults at launch) or
// while the section was not shown: the section opens on the binary default threshold, and once
// every listed file has gone to the Trash the empty list says what is over it, with no Reset
// Filters for filters the user never set.
struct LargeFilesBinaryUnitsTest : LargeFilesModelTest, ::testing::WithParamInterface<bool> {};

TEST_P(LargeFilesBinaryUnitsTest, TheFirstFilterHasTheBinaryDefaultAndBlamesNoFilter) {
    const bool storedAtLaunch = GetParam();
    const test::DefaultsFile stored(R"({"sizes.units": "binary"})");
    ByteUnitsStore& units = ByteUnitsStore::shared();
    const ByteUnits before = units.value();
    const auto restore = qScopeGuard([&units, before] { units.setValue(before); });
    units.setValue(storedAtLaunch ? ByteUnitsStore::read(*stored.defaults) : ByteUnits::decimal);
    standard = LargeFilesModel::Dependencies{}.standard;
    auto model = makeModel(false);
    scanStartup(*model);
    if (!storedAtLaunch) {
        units.setValue(ByteUnitsStore::read(*stored.defaults));
        QCoreApplication::processEvents();
    }
    ASSERT_EQ(units.value(), ByteUnits::binary);

    auto loaded = loadScreen(*model);
    ASSERT_TRUE(loaded.object) << loaded.warningText().toStdString();
    runUntil([&] { return model->isCurrent() && !model->isBusy(); });
    loaded.settle();
    auto* section =
        loaded.object->property("screen").value<QObject*>()->property("section").value<LargeFilesSection*>();
    ASSERT_TRUE(section);
    EXPECT_EQ(model->filter().threshold, LargeFilesFilter::defaultThreshold(ByteUnits::binary));
    EXPECT_EQ(model->filter().units, ByteUnits::binary);
    EXPECT_FALSE(section->sizeActive());
    EXPECT_EQ(section->thresholdText(), QStringLiteral("100 MiB"));

    ASSERT_FALSE(model->rows().empty());
    for (const auto& row : model->rows())
        review.moved.insert(row.file->path);
    review.changed();
    settle(*model);
    loaded.settle();
    ASSERT_TRUE(model->rows().empty());
    EXPECT_EQ(section->face(), QStringLiteral("list"));
    EXPECT_FALSE(section->filtersBlamed());
    QObject* message = test::findNamed(loaded.object.get(), QStringLiteral("largeFilesNoMatch"));
    QObject* reset = test::findNamed(loaded.object.get(), QStringLiteral("resetFilters"));
    ASSERT_TRUE(message && reset);
    EXPECT_TRUE(message->property("visible").toBool());
    EXPECT_EQ(message->property("title").toString(), QStringLiteral("No files over 100 MiB"));
    EXPECT_FALSE(reset->property("visible").toBool());
    EXPECT_TRUE(loaded.warnings().isEmpty()) << loaded.warningText().toStdString();
}

INSTANTIATE_TEST_SUITE_P(StoredAtLaunchOrChangedWhileAway, LargeFilesBinaryUnitsTest, ::testing::Bool());

TEST_F(LargeFilesModelTest, CheckingClearsTheRefusedCount) {
    auto model = makeModel(false);
    int notified = 0;
    QObject::connect(model.get(), &LargeFilesModel::checkedChanged, [&] { ++notified; });
    model->setChecked({});
    EXPECT_EQ(notified, 0) << "an equal value is stored without a notification";
    model->setChecked({"/a"});
    EXPECT_EQ(notified, 1);
}

// The folder dialog's answer is resolved on a thread of its own (the folder may sit on a slow or
// hung mount), and an answer that arrives after the disk changed is dropped.
TEST_F(LargeFilesModelTest, AChosenFolderIsResolvedOffTheMainThread) {
    auto model = makeModel();
    scanStartup(*model);
    LargeFilesSection section;
    section.setModel(model.get());
    const int before = mainThreadResolves->load();

    section.useFolder(QStringLiteral("file:///startup/home/ann/Movies/"));
    settle(*model);
    EXPECT_EQ(model->filter().scope, Scope::at("/startup/home/ann/Movies"));
    EXPECT_FALSE(model->refusedFolder());
    section.useFolder(QStringLiteral("file:///nowhere/at/all"));
    settle(*model);
    EXPECT_EQ(model->refusedFolder(), std::optional<std::string>("/nowhere/at/all"));
    EXPECT_EQ(model->filter().scope, Scope::at("/startup/home/ann/Movies"));
    EXPECT_EQ(mainThreadResolves->load(), before) << "the main thread resolved a chosen folder";

    // Two answers in a row: the later choice stands, however long the first one takes.
    moviesResolve->hold();
    section.useFolder(QStringLiteral("file:///startup/home/ann/Movies"));
    section.useFolder(QStringLiteral("file:///startup/home/ann/Downloads"));
    runUntil([&] { return model->filter().scope == Scope::at("/startup/home/ann/Downloads"); });
    moviesResolve->release();
    settle(*model);
    EXPECT_EQ(model->filter().scope, Scope::at("/startup/home/ann/Downloads"));
    // A place chosen in the menu meanwhile stands too.
    moviesResolve->hold();
    section.useFolder(QStringLiteral("file:///startup/home/ann/Movies"));
    section.setScope(QStringLiteral("home"));
    moviesResolve->release();
    settle(*model);
    EXPECT_EQ(model->filter().scope, Scope::home());

    // Another disk shown before the answer comes: neither the scope nor the alert follow it.
    section.useFolder(QStringLiteral("file:///startup/home/ann/Documents"));
    sessions->setSelected(sessions->makeSession("/other"));
    settle(*model);
    EXPECT_EQ(model->filter().scope, Scope::disk());
    EXPECT_FALSE(model->refusedFolder());
    sessions->setSelected(sessions->startup());
    settle(*model);
}

// A folder the dialog hands over by its URL is used and excluded by its exact bytes: of two names
// that read alike, each choice reaches its own folder, never the other.
TEST_F(LargeFilesModelTest, AChosenFolderIsTakenByItsExactBytes) {
    auto model = makeModel();
    scanStartup(*model);
    LargeFilesSection section;
    section.setModel(model.get());
    struct Case {
        const char* url;
        std::string folder;
    };
    const Case cases[] = {
        {.url = "file:///startup/home/ann/bad%FF%FEname.bin/",
         .folder = "/startup/home/ann/bad\xff\xfename.bin"},
        {.url = "file:///startup/home/ann/bad%EF%BF%BD%EF%BF%BDname.bin",
         .folder = "/startup/home/ann/bad\xef\xbf\xbd\xef\xbf\xbdname.bin"},
    };
    std::vector<std::string> excluded;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        section.useFolder(QUrl::fromEncoded(c.url));
        settle(*model);
        EXPECT_EQ(model->filter().scope, Scope::at(c.folder));
        section.excludeFolder(QUrl::fromEncoded(c.url));
        excluded.push_back(c.folder);
        EXPECT_EQ(model->filter().excluded, excluded);
    }
    // "Show … Again" of the first brings back only the first.
    section.showAgain(pathKey(cases[0].folder));
    EXPECT_EQ(model->filter().excluded, std::vector<std::string>{cases[1].folder});
    // A URL that names no local folder changes nothing.
    section.useFolder(QUrl(QStringLiteral("https://example.org/startup/home/ann")));
    section.excludeFolder(QUrl(QStringLiteral("startup/home/ann")));
    settle(*model);
    EXPECT_EQ(model->filter().scope, Scope::at(cases[1].folder));
    EXPECT_EQ(model->filter().excluded, std::vector<std::string>{cases[1].folder});
}

// Qt's own dialog hands a name that is not UTF-8 back as its U+FFFD look-alike: that, and a folder
// gone since, are refused by name for Where and for Exclude, and nothing is scoped or hidden; the
// folder's own bytes are taken.
TEST_F(LargeFilesModelTest, AChosenFolderThatIsNotThereIsRefusedByName) {
    disk.folder("startup/home/ann/caf\xe9");
    auto model = makeModel();
    scanStartup(*model);
    LargeFilesSection section;
    section.setModel(model.get());
    const Scope scope = model->filter().scope;
    struct Case {
        QUrl url;
        ChosenFolderRefusal refusal;
    };
    const Case cases[] = {
        {.url = QUrl::fromLocalFile(QStringLiteral("/startup/home/ann/caf\uFFFD")),
         .refusal = {.kind = ChosenFolderRefusal::Kind::lookAlike,
                     .path = "/startup/home/ann/caf\xef\xbf\xbd"}},
        {.url = QUrl::fromLocalFile(QStringLiteral("/startup/home/ann/Gone")),
         .refusal = {.kind = ChosenFolderRefusal::Kind::missing, .path = "/startup/home/ann/Gone"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url.toString().toStdString());
        section.useFolder(c.url);
        settle(*model);
        EXPECT_EQ(model->chosenFolderRefusal(), c.refusal.text());
        EXPECT_TRUE(model->chosenFolderRefusal().contains(QStringLiteral("/startup/home/ann/")));
        EXPECT_EQ(model->filter().scope, scope);
        EXPECT_FALSE(model->refusedFolder());
        model->clearChosenFolderRefusal();
        model->excludeChosenFolder(c.url);
        settle(*model);
        EXPECT_EQ(model->chosenFolderRefusal(), c.refusal.text());
        EXPECT_TRUE(model->filter().excluded.empty());
    }
    // The toolbar that holds the chooser shows the last refusal until it is closed.
    auto loaded =
        test::loadQmlText("import QtQuick\nimport QtQuick.Controls\nimport Kelvarin.LargeFiles\n"
                          "ApplicationWindow { id: window; width: 1280; height: 800; visible: true\n"
                          " property LargeFilesSection section\n"
                          " LargeFilesToolbar { section: window.section } }",
                          {{"section", QVariant::fromValue(&section)}});
    ASSERT_TRUE(loaded.object) << loaded.warningText().toStdString();
    loaded.settle();
    QObject* alert = test::findNamed(loaded.object.get(), QStringLiteral("chosenFolderAlert"));
    QObject* message = test::findNamed(loaded.object.get(), QStringLiteral("chosenFolderMessage"));
    ASSERT_TRUE(alert && message);
    EXPECT_TRUE(alert->property("visible").toBool());
    EXPECT_EQ(message->property("text").toString(), cases[1].refusal.text());
    QMetaObject::invokeMethod(alert, "close");
    loaded.settle();
    EXPECT_EQ(model->chosenFolderRefusal(), QString());
    EXPECT_TRUE(loaded.warnings().isEmpty()) << loaded.warningText().toStdString();

    const std::string cafe = "/startup/home/ann/caf\xe9";
    section.useFolder(fileURLOfPath(cafe));
    settle(*model);
    EXPECT_EQ(model->chosenFolderRefusal(), QString());
    EXPECT_EQ(model->filter().scope, Scope::at(cafe));
    model->excludeChosenFolder(fileURLOfPath(cafe + "/"));
    settle(*model);
    EXPECT_EQ(model->filter().excluded, std::vector<std::string>{cafe});
}

// The section over the model: its face, menus, preview rule, refused folder and filter writes.
TEST_F(LargeFilesModelTest, TheSectionChoosesItsFaceAndWritesTheFilter) {
    {
        std::lock_guard guard(*factsLock);
        (*facts)["/startup/home/ann/Documents/report.pdf"] = LargeFileMetadata{.isCloud = true};
    }
    auto model = makeModel();
    LargeFilesSection section;
    section.setModel(model.get());
    EXPECT_EQ(section.face(), QStringLiteral("gate"));
    EXPECT_FALSE(section.menusEnabled());
    scanStartup(*model);
    EXPECT_EQ(section.face(), QStringLiteral("list"));
    EXPECT_TRUE(section.menusEnabled());
    section.setFinishing(true);
    EXPECT_EQ(section.face(), QStringLiteral("gate"));
    EXPECT_FALSE(section.menusEnabled());
    section.setFinishing(false);

    // Only a previewable row is previewed; closing clears it.
    const auto indexOf = [&](std::string_view path) {
        for (std::size_t i = 0; i < model->rows().size(); ++i)
            if (model->rows()[i].file->path == path)
                return static_cast<int>(i);
        return -1;
    };
    section.preview(indexOf("/startup/home/ann/Documents/report.pdf"));
    EXPECT_TRUE(section.previewPath().isEmpty());
    section.preview(indexOf("/startup/home/ann/Library/Caches/blob"));
    EXPECT_EQ(section.previewPath(), QStringLiteral("/startup/home/ann/Library/Caches/blob"));
    section.closePreview();
    EXPECT_TRUE(section.previewPath().isEmpty());

    // A click on a segment selects its file.
    section.selectSegment(1);
    EXPECT_EQ(model->selection(), model->rows()[1].file->path);

    // A folder the scan does not cover is refused and raises the alert until it is cleared.
    const LargeFilesFilter before = model->filter();
    section.useFolder(QStringLiteral("file:///nowhere/at/all/"));
    settle(*model);
    EXPECT_EQ(model->refusedFolder(), std::optional<std::string>("/nowhere/at/all"));
    EXPECT_EQ(model->filter(), before);
    EXPECT_TRUE(section.refusedMessage().startsWith(QStringLiteral("all is not on ")));
    section.clearRefused();
    EXPECT_EQ(model->refusedFolder(), std::nullopt);
    EXPECT_TRUE(section.refusedMessage().isEmpty());

    // Excluded folders: "Show … Again" removes only its own; Reset Filters keeps the rest.
    section.excludeFolder(QUrl(QStringLiteral("file:///startup/home/ann/Movies/")));
    section.excludeFolder(QUrl(QStringLiteral("file:///startup/home/ann/Downloads")));
    EXPECT_EQ(model->filter().excluded,
              (std::vector<std::string>{"/startup/home/ann/Movies", "/startup/home/ann/Downloads"}));
    EXPECT_EQ(section.placeValueText(), QStringLiteral("Home, 2 folders excluded"));
    section.showAgain(pathKey("/startup/home/ann/Movies"));
    EXPECT_EQ(model->filter().excluded, std::vector<std::string>{"/startup/home/ann/Downloads"});
    section.setAge(QStringLiteral("year"));
    section.setMaximum(1'000'000'000);
    section.setThreshold(250 * MB);
    EXPECT_TRUE(section.sizeActive());
    EXPECT_TRUE(section.ageActive());
    section.resetFilters();
    EXPECT_EQ(model->filter().threshold, LargeFilesFilter::defaultThreshold(model->filter().units));
    EXPECT_EQ(model->filter().age, LargeFilesFilter::Age::any);
    EXPECT_EQ(model->filter().maximum, std::nullopt);
    EXPECT_EQ(model->filter().excluded, std::vector<std::string>{"/startup/home/ann/Downloads"});

    // The sheet: "abc" changes nothing, a number sets whole units.
    EXPECT_FALSE(section.applySheet(QStringLiteral("abc")));
    EXPECT_EQ(model->filter().threshold, 100 * MB);
    EXPECT_TRUE(section.applySheet(QStringLiteral("120")));
    EXPECT_EQ(model->filter().threshold, 120 * MB);
    EXPECT_EQ(section.sheetStart(), 120);

    // The units switch re-expresses the threshold.
    section.followUnits(ByteUnits::binary);
    EXPECT_EQ(model->filter().threshold, 120 * 1'048'576);
    EXPECT_EQ(model->filter().units, ByteUnits::binary);
    EXPECT_EQ(section.unitTitle(), QStringLiteral("MiB"));
    settle(*model);
}

// The whole section over a scanned model loads without a warning and shows the list; Space
// previews the selected row and is left alone without one.
TEST_F(LargeFilesModelTest, TheScreenShowsTheListAndSpacePreviewsTheSelectedRow) {
    auto model = makeModel(false);
    scanStartup(*model);
    auto loaded = loadScreen(*model);
    ASSERT_TRUE(loaded.object) << loaded.warningText().toStdString();
    auto* section =
        loaded.object->property("screen").value<QObject*>()->property("section").value<LargeFilesSection*>();
    ASSERT_TRUE(section);
    EXPECT_EQ(section->face(), QStringLiteral("list"));
    const auto shownRows = test::itemsNamed(loaded.object.get(), QStringLiteral("largeFileRow"));
    EXPECT_EQ(shownRows.size(), model->rows().size());

    auto* list =
        qobject_cast<QQuickItem*>(test::findNamed(loaded.object.get(), QStringLiteral("largeFilesListView")));
    ASSERT_TRUE(list);
    loaded.window->requestActivate();
    list->forceActiveFocus();
    QTest::keyClick(loaded.window.get(), Qt::Key_Space);
    EXPECT_TRUE(section->previewPath().isEmpty());

    model->selectRow(1);
    loaded.settle();
    QTest::keyClick(loaded.window.get(), Qt::Key_Space);
    EXPECT_EQ(section->previewPath().toStdString(), model->rows()[1].file->path);
    section->closePreview();
    EXPECT_TRUE(loaded.warnings().isEmpty()) << loaded.warningText().toStdString();
}

// A click on a row near the end of a long list, then Down: the list stays where it is (no key but
// Space is the list's), instead of jumping back to its first row.
TEST_F(LargeFilesModelTest, DownAfterAClickNearTheEndKeepsTheListWhereItIs) {
    RulesTreeFixture fixture("/startup");
    for (int i = 0; i < 40; ++i)
        fixture.file("home/ann/Movies/clip-" + std::to_string(i) + ".mov", (500 - i) * MB);
    *startupTree = fixture.build();
    auto model = makeModel(false);
    scanStartup(*model);
    auto loaded = loadScreen(*model);
    ASSERT_TRUE(loaded.object) << loaded.warningText().toStdString();
    ASSERT_EQ(model->rows().size(), 40u);
    auto* list =
        qobject_cast<QQuickItem*>(test::findNamed(loaded.object.get(), QStringLiteral("largeFilesListView")));
    ASSERT_TRUE(list);
    const qreal bottom = list->property("contentHeight").toReal() - list->height() +
                         list->property("bottomMargin").toReal() + list->property("originY").toReal();
    ASSERT_GT(bottom, 0);
    list->setProperty("contentY", bottom);
    loaded.settle();

    // The row of the 38th file, clicked where it shows.
    QQuickItem* clicked = nullptr;
    for (QQuickItem* row : test::itemsNamed(loaded.object.get(), QStringLiteral("largeFileRow")))
        if (row->isVisible() && row->property("index").toInt() == 37)
            clicked = row;
    ASSERT_TRUE(clicked);
    loaded.window->requestActivate();
    const QPointF centre = clicked->mapToScene(QPointF(clicked->width() / 2, clicked->height() / 2));
    QTest::mouseClick(loaded.window.get(), Qt::LeftButton, {}, centre.toPoint());
    loaded.settle();
    ASSERT_EQ(model->selectedRow(), 37);
    const qreal before = list->property("contentY").toReal();

    QTest::keyClick(loaded.window.get(), Qt::Key_Down);
    loaded.settle();
    EXPECT_EQ(list->property("contentY").toReal(), before);
    EXPECT_EQ(model->selectedRow(), 37);
    EXPECT_TRUE(loaded.warnings().isEmpty()) << loaded.warningText().toStdString();
}

} // namespace
} // namespace kelvarin
