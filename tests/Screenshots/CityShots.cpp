/*
 * Builds disk cities from made-up file trees and registers three screenshot cases that draw them:
 * a finished scan with its pins, a scan still counting, and live pings on a finished city. Each
 * case's `prepare` first builds a fixture with a fixed scan, clock and capacity and waits until
 * its model has a city, then hands that model to the QML root. Setting the root's `value` is what
 * makes the Loader create the screen, so anything that looks for objects inside the screen has to
 * run after it. The fixtures stay alive in a static list because QML goes on reading the models.
 */
#include "Features/HUD/Theme.h"
#include "Features/Overview/LivePings.h"
#include "Features/Overview/OverviewModel.h"
#include "Features/ScanSessions/ScanSessions.h"
#include "Visualization/CityOverlays.h"
#include "tests/Features/Overview/BreakdownFixtures.h"
#include "tests/QtSupport/SessionTestSupport.h"
#include "tests/Screenshots/ScreenshotCase.h"

#include <QVariant>

#include <cstdio>

namespace {

using namespace kelvarin;

// Decimal units in 64 bits: a product such as 50 * cityGB would not fit in 32 bits.
constexpr std::int64_t cityGB = 1'000'000'000;
constexpr std::int64_t cityMB = 1'000'000;

// A home disk: two applications (".app" folders), photos, films, a project whose build output an
// update shrinks, and two small neighbouring folders whose pins would cover each other: the
// smaller one gets none.
ScanTree homeDisk(std::int64_t buildBytes) {
    // Sizes decide what the picture shows. Notes and Letters differ by just 10 cityMB, 700 against
    // 690, so they stand as near equals, while the thumbs folder has 40 cityMB beside a 48 cityGB
    // database. With the 14 cityGB build output used below, the tree adds up to 210.33 cityGB.
    return test::RulesTreeFixture("/")
        .file("opt/Editor.app/Contents/editor", 30 * cityGB)
        .file("opt/Studio.app/Contents/studio", 10 * cityGB)
        .file("opt/games/library", 50 * cityGB)
        .file("home/me/Pictures/Holiday/database", 48 * cityGB)
        .file("home/me/Pictures/Holiday/thumbs/small.db", 40 * cityMB)
        .file("home/me/Movies/film.mkv", 21 * cityGB)
        .file("home/me/Projects/shop/target/debug/shop", buildBytes)
        .file("home/me/Projects/shop/src/main.rs", 2 * cityGB)
        .file("home/me/Notes/a.txt", 700 * cityMB)
        .file("home/me/Letters/b.txt", 690 * cityMB)
        .file("usr/lib/firmware/blob", 18 * cityGB)
        .file("var/lib/flatpak/runtime", 11 * cityGB)
        .file("srv/www/site.tar", 2'500 * cityMB)
        .file("boot/initrd.img", 2'400 * cityMB)
        .build();
}

Classification classifyCity(const ScanTree& tree) {
    // Paths are written without a leading slash, as in `homeDisk`, and have to be kept in step
    // with it. One row for opt stands for both applications and the games folder; var, srv and
    // boot have no row.
    return test::classifyByHand(tree,
                                {
                                    {"opt", DataCategory::applications, "applications.folders"},
                                    {"home/me/Pictures", DataCategory::media, "media.user-folders"},
                                    {"home/me/Movies", DataCategory::media, "media.user-folders"},
                                    {"home/me/Projects", DataCategory::developer, "developer.projects"},
                                    {"home/me/Notes", DataCategory::documents, "documents.user-folders"},
                                    {"home/me/Letters", DataCategory::documents, "documents.user-folders"},
                                    {"usr", DataCategory::system, "system.usr"},
                                });
}

// The preview a scan has read so far: the root and its folders down to two levels.
ScanPreview homePreview() {
    // The second argument is the parent's index in this vector and the third is the node's own id,
    // which is one higher than its index. So the first "lib" has parent 3, meaning usr, although
    // id 3 belongs to opt. Sizes add up at each level: 80 + 35 + 18 + 7 = 140 under the root, and
    // 26 + 9 = 35 under opt.
    std::vector<ScanPreview::Node> nodes{test::previewNode("/", std::nullopt, 1, 140 * cityGB),
                                         test::previewNode("home", 0, 2, 80 * cityGB),
                                         test::previewNode("opt", 0, 3, 35 * cityGB),
                                         test::previewNode("usr", 0, 4, 18 * cityGB),
                                         test::previewNode("var", 0, 5, 7 * cityGB),
                                         test::previewNode("me", 1, 6, 80 * cityGB),
                                         test::previewNode("Editor.app", 2, 7, 26 * cityGB),
                                         test::previewNode("Studio.app", 2, 8, 9 * cityGB),
                                         test::previewNode("lib", 3, 9, 18 * cityGB),
                                         test::previewNode("lib", 4, 10, 7 * cityGB)};
    // Starts at 1 to leave the root's depth alone. Children of index 0 get depth 1 and the rest 2,
    // which holds for two levels only: a node added beneath "me" would also get 2.
    for (std::size_t i = 1; i < nodes.size(); ++i)
        nodes[i].depth = nodes[i].parent == 0 ? 1 : 2;
    return ScanPreview(std::move(nodes));
}

// Member order matters, since members are destroyed in reverse: the model refers to `sessions` and
// so has to go first. The destructor body runs before either, letting a held scan leave its
// waiting loop before its session is torn down.
struct CityFixture {
    // Shared with the scan callback, which keeps its own reference, so the flag can still be read
    // if the callback outlives the fixture.
    std::shared_ptr<std::atomic<bool>> release = std::make_shared<std::atomic<bool>>(false);
    std::chrono::system_clock::time_point now{std::chrono::seconds(1'800'000'000)};
    std::unique_ptr<ScanSessions> sessions;
    std::unique_ptr<OverviewModel> model;
    ~CityFixture() { *release = true; }
};

// Kept for the life of the program: the window draws from them after `prepare` returns. A held
// disk stays in its scan, showing the preview's city.
OverviewModel& cityOverviewOf(bool held) {
    // Each call adds a fixture. Growing the vector moves just the pointers, so references to
    // earlier fixtures and models stay valid.
    static std::vector<std::unique_ptr<CityFixture>> kept;
    auto fixture = std::make_unique<CityFixture>();
    CityFixture& f = *fixture;
    // Starts from the production set and replaces the parts that would read the real disk or
    // clock. The replacements have to be in place before `deps` is moved into the session.
    ScanSession::Dependencies deps = ScanSession::Dependencies::production("/", RuleSet::empty());
    deps.quick.reset();
    // Captures the fixture by reference, which works because it lives on the heap and keeps its
    // address when `fixture` is moved into `kept`.
    deps.now = [&f] { return f.now; };
    deps.scan = [held, release = f.release](const ScanConfiguration&, const auto& progress,
                                            std::stop_token stop) {
        // A held scan reports one preview, then polls every 5 ms until it is released or asked to
        // stop. After that it falls through and returns the full tree like an ordinary scan. The
        // reported total of 140 cityGB equals the preview's root.
        if (held) {
            progress(ScanProgress{.files = 84'000,
                                  .directories = 9'000,
                                  .allocatedBytes = 140 * cityGB,
                                  .preview = homePreview()});
            while (!*release && !stop.stop_requested())
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ScanResult result;
        result.tree = homeDisk(14 * cityGB);
        // An hour before the model's clock.
        result.startedAt = std::chrono::system_clock::time_point(std::chrono::seconds(1'800'000'000));
        return result;
    };
    // What the preview has sorted so far, by its node ids.
    deps.classifyPreview = [](const ScanPreview&) {
        Classification classified;
        // Ids, not indexes, from `homePreview`: 3 is opt, 6 is "me" and 4 is usr. The var folder,
        // id 5, is left unsorted.
        classified.categories = {{NodeID{3}, DataCategory::applications},
                                 {NodeID{6}, DataCategory::documents},
                                 {NodeID{4}, DataCategory::system}};
        return classified;
    };
    deps.analyse = [](const ScanTree& tree) { return ScanSession::Analysis{classifyCity(tree), {}}; };
    deps.readCapacity = [](const std::string&) {
        return std::optional(VolumeCapacity("Main Disk", 500 * cityGB, 260 * cityGB, 260 * cityGB));
    };
    auto session = std::make_shared<ScanSession>("/", test::rulesFor("/home/me"), InactivityPolicy{},
                                                 IgnoredFolders{}, std::move(deps));
    // The root is the one mount point and the monitor lists no volumes, so the machine's own
    // drives do not get into the picture.
    ScopeCoverage coverage;
    coverage.mountPoints = [] { return std::vector<std::string>{"/"}; };
    f.sessions = std::make_unique<ScanSessions>(
        session, std::make_unique<VolumeMonitor>([] { return std::vector<MountedVolume>{}; }, false),
        coverage,
        [](const std::string& path) { return std::shared_ptr<ScanSession>(test::makeSession(path)); });
    f.model = std::make_unique<OverviewModel>(
        *f.sessions,
        OverviewModel::Dependencies{
            .now = [] { return std::chrono::system_clock::time_point(std::chrono::seconds(1'800'003'600)); },
            .reveal = [](const std::vector<std::string>&) {}});
    OverviewModel& model = *f.model;
    model.setRunning(true);
    session->startFullScan();
    // The two waits differ because a held scan does not finish: its city counts as ready once the
    // preview has given more than one district and no build is under way. Waiting for it to settle
    // would wait on a scan that is released only when the fixture is destroyed.
    if (held)
        test::runUntil([&] { return model.scene()->districtCount() > 1 && !model.isBuilding(); });
    else
        test::runUntil(
            [&] { return test::settled(*session) && !model.isRefreshing() && !model.isBuilding(); });
    // The harness never advances its clock: the city stands at full height instead of growing in.
    model.scene()->waveStart.reset();
    kept.push_back(std::move(fixture));
    return model;
}

// Pings as an update would give them, with the same clock: the build output shrank by 850 cityMB,
// and a folder too small for a district of its own (it stands on the photos) kept its size.
void ping(QObject* root, OverviewModel& model) {
    // The layer exists only once the Loader has created the screen, so `cityHandModel` has to come
    // first. Without a layer this prints a line and leaves the picture without pings.
    auto* pings = root->findChild<LivePings*>();
    if (!pings) {
        std::fprintf(stderr, "pings: no layer\n");
        return;
    }
    const auto at = std::chrono::system_clock::time_point(std::chrono::seconds(1'800'000'000));
    // Ping paths are absolute, while the lookup in the tree below takes them without the leading
    // slash.
    pings->showPings(
        {{"/home/me/Projects/shop/target", -850 * cityMB, at}, {"/home/me/Pictures/Holiday/thumbs", 0, at}});
    // Needs a finished scan, since the result is dereferenced straight away; a held city would not
    // do here.
    const ScanTree& tree = model.sessions().selected()->result()->tree;
    const auto thumbs = test::RulesTreeFixture::find(tree, "home/me/Pictures/Holiday/thumbs");
    std::fprintf(stderr, "pings: %d shown; thumbs has %s district\n", pings->pings()->count(),
                 model.scene()->city().districtIndex(thumbs) ? "a" : "no");
}

// The cast to QObject* lets QML receive the model as an object. The property name has to match
// `value` in the QML sources below, whose Loader stays inactive while it is null.
void cityHandModel(QObject* root, OverviewModel& model) {
    root->setProperty("value", QVariant::fromValue(static_cast<QObject*>(&model)));
}

// Says in the harness's output how many labels the spacing dropped, so a look at the picture can
// be checked against it.
void reportSpacing(OverviewModel& model, double width, double height) {
    const auto& labels = model.scene()->labels();
    std::fprintf(stderr, "pins: %zu labels, %zu pins\n", labels.size(),
                 CityOverlays::spacedLabels(labels, width, height).size());
}

// Adjacent literals join into one QML source. The host starts with a null `value`, so the screen
// is not created before there is a model to bind to.
#define SCREEN                                                                                               \
    "import QtQuick\nimport Kelvarin.HUD\nimport Kelvarin.Overview\n"                                        \
    "Item { id: host; property var value: null\n"                                                            \
    "  Loader { anchors.fill: parent; active: host.value !== null\n"                                         \
    "    sourceComponent: OverviewScreen { model: host.value } } }\n"

// The city and its pins alone: while a scan runs the HUD covers the screen's pins.
#define CITY_PINS                                                                                            \
    "import QtQuick\nimport Kelvarin.HUD\nimport Kelvarin.Overview\nimport Kelvarin.Visualization\n"         \
    "Rectangle { id: host; property var value: null; color: Scheme.palette.neutral.step1\n"                  \
    "  Scheme.forced: Scheme.Dark\n"                                                                         \
    "  Loader { anchors.fill: parent; active: host.value !== null\n"                                         \
    "    sourceComponent: Item {\n"                                                                          \
    "      CityView { anchors.fill: parent; scene: host.value.scene; accessibilityLabel: \"Disk city\" }\n"  \
    "      CityPinsLayer { anchors.fill: parent; model: host.value } } } }\n"

// The size passed to `reportSpacing` has to equal `.size`, or the printed pin count would be
// worked out for a different picture.
KELVARIN_SCREENSHOT(
    {.view = "Overview", .name = "pins", .size = {1280, 800}, .qml = SCREEN, .prepare = [](QObject* root) {
         OverviewModel& model = cityOverviewOf(false);
         reportSpacing(model, 1280, 800);
         cityHandModel(root, model);
     }});

// The held scan goes on waiting in the background after this case, until its fixture is destroyed
// at program exit.
KELVARIN_SCREENSHOT({.view = "Overview",
                     .name = "pins-counting",
                     .size = {1280, 800},
                     .qml = CITY_PINS,
                     .prepare = [](QObject* root) { cityHandModel(root, cityOverviewOf(true)); }});

KELVARIN_SCREENSHOT(
    {.view = "Overview", .name = "pings", .size = {1280, 800}, .qml = SCREEN, .prepare = [](QObject* root) {
         // Reduce motion shows the tags at their end state; the next case moves again.
         Theme::instance().setReduceMotion(true);
         // The theme is one shared instance, so the setting is undone when this case's root is
         // destroyed, not when `prepare` returns, which would be before the picture is drawn.
         QObject::connect(root, &QObject::destroyed, [] { Theme::instance().setReduceMotion(false); });
         OverviewModel& model = cityOverviewOf(false);
         cityHandModel(root, model);
         ping(root, model);
     }});

} // namespace
#undef SCREEN
