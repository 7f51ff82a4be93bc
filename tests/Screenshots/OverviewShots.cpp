/*
 * Defines the screenshot cases of the Overview view over one made-up disk. `overviewOf` joins a
 * session and a model to a fixed tree, classification, capacity and clock, runs a full scan and
 * waits until both are at rest. A case then sets the state it wants and hands the model, a card or
 * the city scene to the QML root as `value`. That order counts: the QML loads its view once
 * `value` is no longer null, so state set earlier is there from the start. Calls to `overviewOf`
 * build separate fixtures, so no case sees another's changes.
 */
#include "Features/Overview/OverviewModel.h"
#include "Features/Overview/OverviewPresentation.h"
#include "Features/ScanSessions/ScanSessions.h"
#include "tests/Features/Overview/BreakdownFixtures.h"
#include "tests/QtSupport/SessionTestSupport.h"
#include "tests/Screenshots/ScreenshotCase.h"

#include <QVariant>

namespace {

using namespace kelvarin;

// Decimal, not 2^30, so the sizes below read as round figures.
constexpr std::int64_t GB = 1'000'000'000;

// A scanned startup disk: applications, a photo library, films, a project's build output, caches,
// the system and some unsorted space, with the volume's figures beside it.
ScanResult diskScan(const std::string& root) {
    // `root` becomes the root of the tree, and the paths below are relative to it. The same layout
    // therefore serves both `/` and `/media/Backup`.
    test::RulesTreeFixture tree(root);
    // The sizes add up to 149.6 GB: 12.2 of applications, 7.4 of documents, 81 of media, 14 of
    // build output, 6 of caches, 22 under `usr` and 7 under `var`. Change one and the sizes
    // written by hand in the System Data parts and the city marks have to follow.
    tree.file("Applications/Editor.app/Contents/editor", 3 * GB + 200'000'000)
        .file("Applications/Studio.app/Contents/studio", 9 * GB)
        .file("home/me/Documents/thesis.pdf", 2 * GB)
        .file("home/me/Documents/scans/2023.tar", 5 * GB + 400'000'000)
        .file("home/me/Pictures/Holiday.photoslibrary/database", 48 * GB)
        .file("home/me/Movies/Lecture recordings/week1.mkv", 22 * GB)
        .file("home/me/Movies/film.mkv", 11 * GB)
        .file("home/me/Projects/shop/target/debug/shop", 14 * GB)
        .file("home/me/.cache/thumbnails/large.db", 6 * GB)
        .file("usr/lib/firmware/blob", 18 * GB)
        .file("usr/share/fonts/all", 4 * GB)
        .file("var/lib/flatpak/runtime", 7 * GB)
        .folder("var/empty");
    ScanResult result;
    result.tree = tree.build();
    // An hour before the model's clock, which reads 1,800,003,600 s.
    result.startedAt = std::chrono::system_clock::time_point(std::chrono::seconds(1'800'000'000));
    // Two folders, the same number as the literal "2 folders" in the summary case. The unreadable
    // disk adds the root itself as a third.
    result.inaccessible = {
        {.path = "/root", .reason = InaccessibleItem::Reason::permissionDenied()},
        {.path = "/var/lib/private", .reason = InaccessibleItem::Reason::permissionDenied()}};
    return result;
}

// Sorts the tree by a fixed table instead of by the rules, so the colours and groups in the
// pictures don't shift when a rule changes. Paths are relative to the root, without a leading
// slash. `var` has no entry on purpose: its 7 GB are the unsorted space.
Classification classify(const ScanTree& tree) {
    return test::classifyByHand(tree,
                                {
                                    {"Applications", DataCategory::applications, "applications.folders"},
                                    {"home/me/Documents", DataCategory::documents, "documents.user-folders"},
                                    {"home/me/Pictures", DataCategory::media, "media.user-folders"},
                                    {"home/me/Movies", DataCategory::media, "media.user-folders"},
                                    {"home/me/Projects", DataCategory::developer, "developer.projects"},
                                    {"home/me/.cache", DataCategory::appData, "appdata.user-library"},
                                    {"usr", DataCategory::system, "system.usr"},
                                });
}

// `id` has to name a built-in rule, because the result of the search is dereferenced without a
// test. The reference points into the built-in table, so nothing is copied here.
const CleanupRule& builtInRule(std::string_view id) {
    return *std::ranges::find(CleanupRule::builtIn(), id, &CleanupRule::id);
}

// What the reclaim rules find on the fixture disk: a project's build output to check first and a
// cache that is safe to clean.
ReclaimReport fixtureReclaim(const ScanTree& tree) {
    ReclaimReport report;
    // Makes a group with a single match. The size, path and parent are read from the tree, so they
    // follow the fixture when its files change; only the rule and the folder are chosen by hand.
    const auto group = [&tree](std::string_view rule, std::string_view relative) {
        const NodeID node = test::RulesTreeFixture::find(tree, relative);
        const CleanupRule& r = builtInRule(rule);
        return ReclaimReport::Group{
            r,
            {{RuleMatch{.rule = r, .node = node, .allocatedSize = tree.allocatedSize(node)},
              tree.rawPath(node), tree.parent(node)}}};
    };
    // The build output's own folder stands on the same block: its pin is lifted on a stem.
    report.groups = {group("rust.project-target", "home/me/Projects/shop/target"),
                     group("caches.chrome", "home/me/.cache"),
                     group("rust.cargo-cache", "home/me/Projects/shop/target/debug")};
    // The report owns a copy of the tree and so doesn't depend on how long the argument lives. The
    // node ids found above hold for the copy too.
    report.tree = std::make_shared<const ScanTree>(tree);
    return report;
}

// The fixture disk's System Data: app data and caches in the city (caches in nine places, shown
// in the file manager), logs that could not be read, swap, three snapshots and the rest.
SystemDataReport fixtureSystemData(const ScanTree& tree, const SystemDataReport::Outside& outside) {
    using Kind = SystemDataReport::Kind;
    using Action = SystemDataRule::Action;
    // Works on a copy of the table's entry, so setting the action leaves the built-in rules as
    // they are for the other cases. `part` has to be in the table, since the result is
    // dereferenced.
    const auto rule = [](SystemDataRule::Part part, Action action) {
        const auto& table = SystemDataRule::builtIn();
        SystemDataRule r = *std::ranges::find(table, part, &SystemDataRule::part);
        r.action = action;
        return r;
    };
    // These two nodes are used three times: as the parts' places, for the marks in the city and
    // for the labels. They have to come from the tree that the city is built from.
    const NodeID flatpak = test::RulesTreeFixture::find(tree, "var/lib/flatpak");
    const NodeID cache = test::RulesTreeFixture::find(tree, "home/me/.cache");
    SystemDataReport report;
    SystemDataReport::Part appData{.kind = Kind::appData,
                                   .bytes = 7 * GB,
                                   .places = {{flatpak, "/var/lib/flatpak", 7 * GB}},
                                   .rule = rule(SystemDataRule::Part::appData, Action::applications)};
    // Has no bytes yet; they are summed while the places are added, and the part is copied into
    // the report only after that.
    SystemDataReport::Part caches{.kind = Kind::caches,
                                  .rule = rule(SystemDataRule::Part::caches, Action::finder)};
    std::int64_t bytes = 0;
    const char* names[] = {"thumbnails", "fontconfig", "mesa_shader_cache", "pip",     "yarn",
                           "go-build",   "spotify",    "mozilla",           "tracker3"};
    // Each place is two thirds of the one before: 2.1 GB, 1.4 GB, 933,333,333 bytes and so on. The
    // nine come to about 6.14 GB and are already sorted from large to small.
    std::int64_t size = 2 * GB + 100'000'000;
    for (const char* name : names) {
        // All nine places share the `.cache` node and differ only in path. The tree holds just
        // `thumbnails` below it, so the others have no node of their own.
        caches.places.push_back({cache, std::string("/home/me/.cache/") + name, size});
        bytes += size;
        // Multiplies before it divides. In whole numbers 2 / 3 alone is 0, which would make every
        // place after the first empty.
        size = size * 2 / 3;
    }
    caches.bytes = bytes;
    // Copies the first two parts, so both must be complete by now. The logs part sets no bytes and
    // asks for permission, which is the state the `card-no-bytes` case opens.
    report.parts = {appData,
                    caches,
                    {.kind = Kind::logs,
                     .needsPermission = true,
                     .rule = rule(SystemDataRule::Part::logs, Action::finder)}};
    // Adds the parts that lie outside the tree, worked out from the measured figures and the size
    // of the whole scanned tree. They are moved one by one out of the returned list, which lives
    // until the loop ends.
    for (auto& part : SystemDataReport::outsideParts(outside, tree.allocatedSize(tree.root)))
        report.parts.push_back(std::move(part));
    report.marks = {{flatpak, CityMark::solid}, {cache, CityMark::solid}};
    report.labelNodes = {{flatpak, Kind::appData}, {cache, Kind::caches}};
    return report;
}

// The model is built on a reference to the sessions, so it's declared after them and destroyed
// before them.
struct OverviewShotFixture {
    std::unique_ptr<ScanSessions> sessions;
    std::unique_ptr<OverviewModel> model;
};

// Picks the disk that `overviewOf` sets up. `unreadable` keeps the whole tree but lists its root
// among the inaccessible items; `disconnected` is a second volume that goes away after its scan.
enum class Disk { scanned, unreadable, disconnected };

// Kept for the life of the program: the window draws from them after `prepare` returns.
OverviewModel& overviewOf(Disk disk, bool withReports = false) {
    static std::vector<std::unique_ptr<OverviewShotFixture>> kept;
    auto fixture = std::make_unique<OverviewShotFixture>();
    const std::string root = disk == Disk::disconnected ? "/media/Backup" : "/";
    // Starts from the production set and then replaces the scan, the analysis, the capacity and
    // the clock. The replacements must be in place before `deps` is moved into the session.
    ScanSession::Dependencies deps = ScanSession::Dependencies::production(root, RuleSet::empty());
    deps.quick.reset();
    deps.now = [] { return std::chrono::system_clock::time_point(std::chrono::seconds(1'800'000'000)); };
    // Ignores the progress and stop arguments and returns a finished result at once, so `/` is
    // never walked. `disk` is captured by value, because the session keeps this function after
    // `overviewOf` has returned.
    deps.scan = [disk](const ScanConfiguration& c, const auto&, std::stop_token) {
        ScanResult result = diskScan(c.rootPath);
        if (disk == Disk::unreadable)
            result.inaccessible.push_back(
                {.path = c.rootPath, .reason = InaccessibleItem::Reason::permissionDenied()});
        return result;
    };
    // Only the classification is filled in; the second part of the analysis stays empty. What the
    // reclaim and System Data views show comes from the model's own builders below.
    deps.analyse = [](const ScanTree& tree) { return ScanSession::Analysis{classify(tree), {}}; };
    // 500 GB in total with 262.4 GB free leaves 237.6 GB in use. The files make up 149.6 GB of
    // that, so 88 GB remain for which the tree has no file.
    deps.readCapacity = [disk](const std::string&) {
        // Linux reports no purgeable space: no room beyond free.
        return std::optional(VolumeCapacity(disk == Disk::disconnected ? "Backup" : "Main Disk", 500 * GB,
                                            262 * GB + 400'000'000, 262 * GB + 400'000'000));
    };
    // Shared, because the sessions object takes it while this function still needs it to start the
    // scan and to mark the disk as gone.
    auto session = std::make_shared<ScanSession>(root, test::rulesFor("/home/me"), InactivityPolicy{},
                                                 IgnoredFolders{}, std::move(deps));
    ScopeCoverage coverage;
    coverage.mountPoints = [] { return std::vector<std::string>{"/"}; };
    // The monitor is given an empty list of volumes, so the drives of the machine that takes the
    // pictures don't get in through it.
    fixture->sessions = std::make_unique<ScanSessions>(
        session, std::make_unique<VolumeMonitor>([] { return std::vector<MountedVolume>{}; }, false),
        coverage,
        [](const std::string& path) { return std::shared_ptr<ScanSession>(test::makeSession(path)); });
    fixture->model = std::make_unique<OverviewModel>(
        *fixture->sessions,
        OverviewModel::Dependencies{
            .cityBuilder = std::make_shared<CityBuilder>(),
            .buildReclaim =
                [withReports](const ScanTree& tree, const RuleSet&, const MatchContext&, bool) {
                    // `withReports` is captured by value, since the model calls this after
                    // `overviewOf` has handed it over. When it's false the report is empty, and
                    // the case shows the screen without reclaim facts.
                    return withReports ? fixtureReclaim(tree) : ReclaimReport::empty();
                },
            .buildSystemData =
                [withReports](const ScanTree& tree, const RuleSet&, const std::vector<InaccessibleItem>&,
                              const SystemDataReport::Outside& outside, bool) {
                    return withReports ? fixtureSystemData(tree, outside) : SystemDataReport::empty();
                },
            .measureOutside =
                [](std::int64_t used, const std::string&) {
                    // Passes on the used figure it is given and fixes the rest, so the outside
                    // parts don't depend on the swap of the machine that runs this.
                    return SystemDataReport::Outside{.used = used,
                                                     .swapAndSleepImage = 2 * GB,
                                                     .swapCountedByScan = 2 * GB,
                                                     // Linux has no local snapshots to count.
                                                     .snapshotCount = std::nullopt};
                },
            .now = [] { return std::chrono::system_clock::time_point(std::chrono::seconds(1'800'003'600)); },
            .reveal = [](const std::vector<std::string>&) {}});
    // Taken before `fixture` is moved into `kept`; the model stays at the same address, so the
    // reference is still good on return.
    OverviewModel& model = *fixture->model;
    model.setRunning(true);
    model.setHomeFolder("/home/me");
    // Started only once the model is running and knows the home folder, so the results reach a
    // model that is fully set up.
    session->startFullScan();
    // A settled session isn't enough, as the model still refreshes and builds its city from the
    // result. Returning earlier could leave no scene, and the code below and several cases
    // dereference it.
    test::runUntil([&] { return test::settled(*session) && !model.isRefreshing() && !model.isBuilding(); });
    // Comes after the scan, so the screen has a result to show for a drive that is no longer
    // there.
    if (disk == Disk::disconnected)
        session->markDisconnected();
    // The harness never advances its clock: the city stands at full height instead of growing in.
    model.scene()->waveStart.reset();
    kept.push_back(std::move(fixture));
    return model;
}

// Turns a folder path into the district number that the model and the scene expect. Needs a
// selected session with a result and a built scene, both of which `overviewOf` has waited for. A
// folder that has no district gives 0, which is also the first district's number, so a wrong path
// can show up as the wrong district in the picture.
int districtOf(const OverviewModel& model, std::string_view relative) {
    const ScanTree& tree = model.sessions().selected()->result()->tree;
    return static_cast<int>(
        model.scene()->city().districtIndex(test::RulesTreeFixture::find(tree, relative)).value_or(0));
}

// A view that waits for its fixture: `value` is handed over by `prepare`.
#define HOSTED(view)                                                                                         \
    "import QtQuick\nimport Kelvarin.HUD\nimport Kelvarin.Overview\n"                                        \
    "Rectangle { id: host; color: Scheme.palette.neutral.step1; Scheme.forced: Scheme.Dark\n"                \
    "  property var value: null\n"                                                                           \
    "  Loader { anchors.fill: parent; anchors.margins: 24; active: host.value !== null\n"                    \
    "    sourceComponent: " view " } }\n"

// Writes the `value` property that the QML strings declare on their root. Their Loader is inactive
// while it is null, so this call is what brings the view into being.
void overviewHand(QObject* root, const QVariant& value) {
    root->setProperty("value", value);
}

// The summary and the largest fact follow the model's presenter. The other two facts are literal
// text and stay the same when the fixture's sizes change.
KELVARIN_SCREENSHOT(
    {.view = "Overview",
     .name = "summary",
     .size = {620, 200},
     .qml = HOSTED("Column { spacing: 24; BreakdownSummary { presenter: host.value.presenter }\n"
                   "  Row { spacing: 28; LargestFact { presenter: host.value.presenter }\n"
                   "    Fact { title: \"Used\"; value: \"225.6 GB\" }\n"
                   "    Fact { title: \"Not scanned\"; value: \"2 folders\"; symbol: \"lock.fill\" } } }"),
     .prepare = [](QObject* root) {
         overviewHand(root, QVariant::fromValue(static_cast<QObject*>(&overviewOf(Disk::scanned))));
     }});

KELVARIN_SCREENSHOT({.view = "Overview",
                     .name = "card-group",
                     .size = {380, 680},
                     .qml = HOSTED("BreakdownCardView { card: host.value }"),
                     .prepare = [](QObject* root) {
                         OverviewModel& model = overviewOf(Disk::scanned);
                         // The card is chosen before `cardView()` is read, because this view
                         // receives the card and not the model.
                         model.selectCard(static_cast<int>(BreakdownGroup::media));
                         overviewHand(root, model.cardView());
                     }});

KELVARIN_SCREENSHOT({.view = "Overview",
                     .name = "card-largest",
                     .size = {380, 680},
                     .qml = HOSTED("BreakdownCardView { card: host.value }"),
                     .prepare = [](QObject* root) {
                         OverviewModel& model = overviewOf(Disk::scanned);
                         // Passes -1 in place of a group's number, which is how this case asks for
                         // the card of the largest item.
                         model.selectCard(-1);
                         overviewHand(root, model.cardView());
                     }});

KELVARIN_SCREENSHOT({.view = "Overview",
                     .name = "place-card",
                     .size = {380, 680},
                     .qml = HOSTED("PlaceCardView { place: host.value }"),
                     .prepare = [](QObject* root) {
                         OverviewModel& model = overviewOf(Disk::scanned);
                         // Movies holds two films' worth of data, 22 + 11 = 33 GB, so it's large
                         // enough to look for as a district of its own.
                         model.goToDistrict(districtOf(model, "home/me/Movies"));
                         overviewHand(root, model.placeView());
                     }});

// Unlike the hosted views this one has no margin and no background of its own: the screen fills
// the whole picture and gets the model itself.
#define SCREEN                                                                                               \
    "import QtQuick\nimport Kelvarin.HUD\nimport Kelvarin.Overview\n"                                        \
    "Item { id: host; property var value: null\n"                                                            \
    "  Loader { anchors.fill: parent; active: host.value !== null\n"                                         \
    "    sourceComponent: OverviewScreen { model: host.value } } }\n"

// The cast matters: the variant then holds a plain `QObject*`, the type that QML can take as an
// object.
void handModel(QObject* root, OverviewModel& model) {
    overviewHand(root, QVariant::fromValue(static_cast<QObject*>(&model)));
}

KELVARIN_SCREENSHOT({.view = "Overview",
                     .name = "screen-caption",
                     .size = {1280, 800},
                     .qml = SCREEN,
                     .prepare = [](QObject* root) { handModel(root, overviewOf(Disk::scanned)); }});

KELVARIN_SCREENSHOT({.view = "Overview",
                     .name = "screen-card",
                     .size = {1280, 800},
                     .qml = SCREEN,
                     .prepare = [](QObject* root) {
                         OverviewModel& model = overviewOf(Disk::scanned);
                         model.selectCard(static_cast<int>(BreakdownGroup::applications));
                         handModel(root, model);
                     }});

KELVARIN_SCREENSHOT({.view = "Overview",
                     .name = "screen-place",
                     .size = {1280, 800},
                     .qml = SCREEN,
                     .prepare = [](QObject* root) {
                         OverviewModel& model = overviewOf(Disk::scanned);
                         // The home folder takes in documents, pictures, films, projects and
                         // caches, 108.4 GB of the 149.6, so this is a wide district compared with
                         // Movies in `place-card`.
                         model.goToDistrict(districtOf(model, "home/me"));
                         handModel(root, model);
                     }});

KELVARIN_SCREENSHOT({.view = "Overview",
                     .name = "screen-list",
                     .size = {1280, 800},
                     .qml = SCREEN,
                     .prepare = [](QObject* root) {
                         OverviewModel& model = overviewOf(Disk::scanned);
                         // This model was built without reports; `list-sections` shows the same
                         // mode with them.
                         model.setMode(OverviewModel::Mode::list);
                         handModel(root, model);
                     }});

KELVARIN_SCREENSHOT({.view = "Overview",
                     .name = "screen-unreadable",
                     .size = {1280, 800},
                     .qml = SCREEN,
                     .prepare = [](QObject* root) { handModel(root, overviewOf(Disk::unreadable)); }});

KELVARIN_SCREENSHOT({.view = "Overview",
                     .name = "screen-disconnected",
                     .size = {1280, 800},
                     .qml = SCREEN,
                     .prepare = [](QObject* root) { handModel(root, overviewOf(Disk::disconnected)); }});

// Binds to the city scene alone, so these cases show the city without the screen's facts, cards or
// controls.
#define CITY                                                                                                 \
    "import QtQuick\nimport Kelvarin.Visualization\n"                                                        \
    "Item { id: host; property var value: null\n"                                                            \
    "  Loader { anchors.fill: parent; active: host.value !== null\n"                                         \
    "    sourceComponent: CityView { scene: host.value; accessibilityLabel: \"Disk city\" } } }\n"

// The scanned disk's scene, its motion reduced so every change shows at once.
CityScene& cityOf(OverviewModel& model) {
    CityScene& scene = *model.scene();
    // Set before the caller changes anything, so that the changes which follow are the ones it
    // covers. `overviewOf` doesn't do this itself, as the sweep case needs motion left on.
    scene.setReduceMotion(true);
    return scene;
}

void handScene(QObject* root, CityScene& scene) {
    overviewHand(root, QVariant::fromValue(static_cast<QObject*>(&scene)));
}

KELVARIN_SCREENSHOT(
    {.view = "Overview", .name = "city", .size = {1280, 800}, .qml = CITY, .prepare = [](QObject* root) {
         handScene(root, cityOf(overviewOf(Disk::scanned)));
     }});

KELVARIN_SCREENSHOT(
    {.view = "Overview", .name = "city-map", .size = {1280, 800}, .qml = CITY, .prepare = [](QObject* root) {
         CityScene& scene = cityOf(overviewOf(Disk::scanned));
         // The flat map is switched on first and the height is then written directly, so the
         // picture shows the end state.
         scene.setMap(true);
         scene.heightScale = 0.03f; // where the easing ends
         handScene(root, scene);
     }});

KELVARIN_SCREENSHOT({.view = "Overview",
                     .name = "city-focused",
                     .size = {1280, 800},
                     .qml = CITY,
                     .prepare = [](QObject* root) {
                         OverviewModel& model = overviewOf(Disk::scanned);
                         CityScene& scene = cityOf(model);
                         scene.focusDistrict(districtOf(model, "home/me"));
                         scene.highlight = 1;
                         handScene(root, scene);
                     }});

KELVARIN_SCREENSHOT({.view = "Overview",
                     .name = "city-marks",
                     .size = {1280, 800},
                     .qml = CITY,
                     .prepare = [](QObject* root) {
                         OverviewModel& model = overviewOf(Disk::scanned);
                         CityScene& scene = cityOf(model);
                         // Has to be the result the city was built from: the ids looked up here
                         // are only meaningful in that tree.
                         const ScanTree& tree = model.sessions().selected()->result()->tree;
                         const NodeID cache = test::RulesTreeFixture::find(tree, "home/me/.cache");
                         const NodeID target =
                             test::RulesTreeFixture::find(tree, "home/me/Projects/shop/target");
                         // The first map gives the mark for each node, the second its size and
                         // mark, so both need the same nodes and the same marks. The sizes are
                         // written by hand and match the tree: 6 GB of thumbnails and 14 GB of
                         // build output.
                         scene.setMarks({{cache, CityMark::solid}, {target, CityMark::dashed}},
                                        {{cache, {.size = 6 * GB, .mark = CityMark::solid}},
                                         {target, {.size = 14 * GB, .mark = CityMark::dashed}}});
                         scene.setMarking(true);
                         handScene(root, scene);
                     }});

KELVARIN_SCREENSHOT({.view = "Overview",
                     .name = "city-sweep",
                     .size = {1280, 800},
                     .qml = CITY,
                     .prepare = [](QObject* root) {
                         // Takes the scene directly and not through `cityOf`, so motion isn't
                         // reduced. That's why it has to be stepped by hand below: 200 steps of
                         // 0.1, 20 in all.
                         CityScene& scene = *overviewOf(Disk::scanned).scene();
                         scene.setSweep(0.4, false);
                         // Stepped to where the sheet has arrived: fully shown at 0.4.
                         for (int i = 0; i < 200; ++i)
                             scene.step(0.1f, scene.now());
                         handScene(root, scene);
                     }});

// The reclaim and System Data facts, lenses and cards over the fixture disk.
OverviewModel& reportsOverview() {
    // The flag turns on the fixture reports, without which the lenses and System Data cards below
    // would have nothing to show.
    OverviewModel& model = overviewOf(Disk::scanned, true);
    model.scene()->setReduceMotion(true);
    return model;
}

KELVARIN_SCREENSHOT(
    {.view = "Overview", .name = "facts", .size = {1280, 800}, .qml = SCREEN, .prepare = [](QObject* root) {
         handModel(root, reportsOverview());
     }});

KELVARIN_SCREENSHOT({.view = "Overview",
                     .name = "reclaim-lens",
                     .size = {1280, 800},
                     .qml = SCREEN,
                     .prepare = [](QObject* root) {
                         OverviewModel& model = reportsOverview();
                         // A toggle is enough to switch the lens on, because the model is fresh
                         // and no other case has touched it. A second call here would switch it
                         // off again.
                         model.toggleReclaimLens();
                         handModel(root, model);
                     }});

KELVARIN_SCREENSHOT({.view = "Overview",
                     .name = "system-data-lens",
                     .size = {1280, 800},
                     .qml = SCREEN,
                     .prepare = [](QObject* root) {
                         OverviewModel& model = reportsOverview();
                         model.toggleSystemDataLens();
                         handModel(root, model);
                     }});

// Opens the lens first and then one of its cards, and hands over the model last so the screen
// appears with the card in place. `kind` should be a part that `fixtureSystemData` puts in the
// report.
void openCard(QObject* root, SystemDataReport::Kind kind) {
    OverviewModel& model = reportsOverview();
    model.toggleSystemDataLens();
    model.setSystemDataCard(kind);
    handModel(root, model);
}

// Caches is the part with nine places, which makes it the case for a long list in a card.
KELVARIN_SCREENSHOT({.view = "Overview",
                     .name = "card-places",
                     .size = {1280, 800},
                     .qml = SCREEN,
                     .prepare = [](QObject* root) { openCard(root, SystemDataReport::Kind::caches); }});

// Logs is the part without bytes or places, so this card has only the need for permission to show.
KELVARIN_SCREENSHOT({.view = "Overview",
                     .name = "card-no-bytes",
                     .size = {1280, 800},
                     .qml = SCREEN,
                     .prepare = [](QObject* root) { openCard(root, SystemDataReport::Kind::logs); }});

KELVARIN_SCREENSHOT({.view = "Overview",
                     .name = "list-sections",
                     .size = {1280, 800},
                     .qml = SCREEN,
                     .prepare = [](QObject* root) {
                         OverviewModel& model = reportsOverview();
                         model.setMode(OverviewModel::Mode::list);
                         handModel(root, model);
                     }});

} // namespace

// The next file of a batch may host its views differently.
#undef HOSTED
#undef SCREEN
