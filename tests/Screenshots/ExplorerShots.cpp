/*
 * Registers the screenshot cases of the Explorer: its section, gates, cards, thumbnails and
 * preview content. The session's scan is replaced by a function that returns a hand-made tree, so
 * the pictures do not depend on the files of the machine. `fixture` builds sessions, scope and
 * model once for each `Stage`, drives them to that stage and returns the same objects on later
 * calls, so cases of one stage share a model and whatever was changed on it. A case hands the
 * model to the QML property `explorerModel`, whose Loader then builds the view. Cases with their
 * data written into the QML need no model.
 */
#include "Features/Explorer/ExplorerModel.h"
#include "Features/Explorer/ExplorerSection.h"
#include "Features/ScanSessions/ScanSessions.h"
#include "Rules/MatchContext.h"
#include "StorageEngine/NodeAtPath.h"
#include "tests/QtSupport/ManualInterfaceClock.h"
#include "tests/QtSupport/QtTestApp.h"
#include "tests/QtSupport/SessionTestSupport.h"
#include "tests/Rules/RulesTreeFixture.h"
#include "tests/Screenshots/ScreenshotCase.h"

#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <map>
#include <thread>

namespace {

using namespace kelvarin;

// A startup disk "/" of hand-made files with the home /home/ann, scanned once or never; the
// Explorer's model over it, running, with no Review store.
struct ExplorerFixture;
// A scoped enum has a fixed underlying type, so it can be named here and be given its values
// further down.
enum class Stage;
// Declared early because the overload taking a bool calls it before its definition.
ExplorerFixture& fixture(Stage stage);

// The scope model is built over the sessions, and the Explorer's model over both, hence the order.
// `fixture` allocates these objects and does not delete them.
struct ExplorerFixture {
    std::unique_ptr<ScanSessions> sessions;
    std::unique_ptr<ExplorerScopeModel> scope;
    std::unique_ptr<ExplorerModel> model;
};

// The paths here are looked up by name in `outlineModel`, in the "card-folder" case and for the
// empty folder, so a renamed entry has to be renamed there too. The top level has home, usr and
// var; "opt" appears only in the preview and in the folder listing.
ScanTree fixtureTree() {
    constexpr std::int64_t MB = 1'000'000;
    return test::RulesTreeFixture("/")
        .file("home/ann/Movies/Holiday 2023.mov", 4'200 * MB, 1'690'000'000)
        .file("home/ann/Movies/Interview.mp4", 1'300 * MB, 1'640'000'000)
        .file("home/ann/Downloads/ubuntu-24.04.iso", 5'800 * MB, 1'700'000'000)
        .file("home/ann/Downloads/setup.deb", 96 * MB, 1'700'000'000)
        .file("home/ann/Projects/site/build/bundle.js", 310 * MB, 1'710'000'000)
        .file("home/ann/Projects/notes.md", 2 * MB, 1'710'000'000)
        .file("home/ann/Documents/Thesis.pdf", 120 * MB, 1'300'000'000)
        .file("home/ann/.cache/thumbnails/big.png", 800 * MB, 1'700'000'000)
        .file("home/ann/.local/share/app/data.db", 450 * MB, 1'700'000'000)
        .file("home/ann/archive/2019/photos.tar", 2'400 * MB, 1'500'000'000)
        .file("usr/lib/libbig.so", 900 * MB, 1'600'000'000)
        .file("var/log/syslog", 150 * MB, 1'700'000'000)
        .folder("home/ann/Empty", 1'700'000'000)
        .build();
}

// `finished`: scanned, its preview counted on the way; `rescanning`: scanned once, then scanning
// again with nothing counted yet; `noMatch`: scanned, with a search that finds nothing.
enum class Stage { never, scanned, scanning, emptyFolder, finished, rescanning, noMatch };

// The preview of a scan under way: "/" with home counted and usr and var still being counted.
ScanPreview scanningPreview() {
    // These figures stand on their own and are not sums of `fixtureTree`, whose home adds up to
    // 15'478 MB against the 21 GB given here. The four folders make 43 GB, the amount the scan
    // reports as progress, while the root says 48 GB.
    constexpr std::int64_t GB = 1'000'000'000;
    const auto folder = [](std::string name, std::optional<std::int64_t> parent, std::int64_t depth,
                           std::int64_t bytes, bool complete) {
        // The node id is taken from the depth, so the root has 0 and the four folders all have 1.
        return ScanPreview::Node{.name = std::move(name),
                                 .node = NodeID{std::uint32_t(depth)},
                                 .parent = parent,
                                 .depth = depth,
                                 .allocatedBytes = bytes,
                                 .isComplete = complete};
    };
    // The root has to stay first: the folders name it as parent 0, and a rescan takes just
    // `nodes.front()` as its whole preview.
    return ScanPreview({folder("/", std::nullopt, 0, 48 * GB, false), folder("home", 0, 1, 21 * GB, true),
                        folder("usr", 0, 1, 14 * GB, false), folder("var", 0, 1, 6 * GB, false),
                        folder("opt", 0, 1, 2 * GB, true)});
}

// The search waits for the clock, which moves only when told; a screen that starts the model
// running again starts its search again.
void finishSearch(ExplorerModel& model) {
    // The cast gives null when the current clock is of another type; the loop below then simply
    // waits without moving it.
    auto* manual = dynamic_cast<test::ManualInterfaceClock*>(&InterfaceClock::current());
    QCoreApplication::processEvents(); // the model's follow, posted when it starts running
    // Comes after the posted event has run. Asked earlier, the model could still look idle and the
    // wait would end too soon.
    test::runUntil([&] { return !model.isBusy(); });
    test::runUntil([&] {
        // Advancing by 0 is enough because the fixture sets the search delay to 0. It is repeated
        // on each turn, since the search may be put on the clock only after the loop has begun.
        if (manual)
            manual->advance(0);
        // Both halves are needed: before the search starts there is none to ask, and once it
        // exists it may still be running.
        return model.search() && !model.search()->isRunning;
    });
}

// Short form for the two common stages: true is a scanned disk, false one that has not been
// scanned.
ExplorerFixture& fixture(bool scanned) {
    return fixture(scanned ? Stage::scanned : Stage::never);
}

ExplorerFixture& fixture(Stage stage) {
    // Kept to the end of the process: the models hold timers of the harness's clock, which goes
    // when its main returns, before any static is destroyed.
    static std::map<Stage, ExplorerFixture*> made;
    // A stage seen for the first time gets a null entry here. The reference stays valid when other
    // stages are added, because a map does not move its elements.
    ExplorerFixture*& shown = made[stage];
    if (shown)
        return *shown;
    // Entered in the map before the set-up below is done; the steps that follow fill this same
    // object.
    shown = new ExplorerFixture();
    // Takes only the selection rules of the built-in set, together with the home; the other rules
    // keep their defaults.
    RuleSet rules;
    rules.selectionRules = RuleSet::builtIn("/home/ann", std::nullopt).selectionRules;
    rules.home = "/home/ann";
    auto deps = ScanSession::Dependencies::production("/", rules);
    deps.quick.reset();
    // Gives no capacity, so the size of the machine's own disk does not get into a picture.
    deps.readCapacity = [](const std::string&) { return std::optional<VolumeCapacity>(); };
    // The tree is copied into the function, so each run can return it again. The counter sits
    // behind a shared pointer, so copies of the function count together. It is read and raised
    // only for `rescanning`: the first run sees 0 and is an ordinary scan, the second sees 1 and
    // counts as the rescan.
    deps.scan = [tree = fixtureTree(), stage, runs = std::make_shared<std::atomic<int>>(0)](
                    const ScanConfiguration&, const auto& progress, std::stop_token stop) {
        // A scan under way reports its preview and runs until it is stopped; a rescan's preview
        // holds only the root.
        const bool rescan = stage == Stage::rescanning && (*runs)++ > 0;
        // `finished` reports the preview and then completes, `scanning` reports it and stays. The
        // stages left out, such as `scanned` and `noMatch`, go straight to the result.
        if (stage == Stage::scanning || stage == Stage::finished || rescan)
            progress(ScanProgress{.files = rescan ? 1'200 : 182'000,
                                  .allocatedBytes = 43'000'000'000,
                                  .preview = rescan ? ScanPreview({scanningPreview().nodes.front()})
                                                    : scanningPreview()});
        // Looks for the stop request every 20 ms and has no other way out, so a session at these
        // stages keeps scanning until it is told to stop. Waits on them must therefore ask for the
        // preview and not for a finished tree.
        if (stage == Stage::scanning || rescan)
            while (!stop.stop_requested())
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ScanResult result;
        result.tree = tree;
        return result;
    };
    // Shared, because the sessions object takes it as its startup session while the steps below
    // still start scans on it and read its preview.
    auto startup =
        std::make_shared<ScanSession>("/", rules, InactivityPolicy{}, IgnoredFolders{}, std::move(deps));
    // Names "/" as the only mount point and returns paths as they are, so links and mounts of the
    // machine have no say in which session covers a path.
    ScopeCoverage coverage;
    coverage.mountPoints = [] { return std::vector<std::string>{"/"}; };
    coverage.resolve = [](std::string_view path) { return std::optional<std::string>(path); };
    // One volume, "/", matches the mount point above. The last function makes the sessions for
    // other roots.
    shown->sessions = std::make_unique<ScanSessions>(
        startup,
        std::make_unique<VolumeMonitor>(
            [] { return std::vector<MountedVolume>{{.id = "R", .name = "System", .path = "/"}}; }, false),
        coverage,
        [](const std::string& root) { return std::shared_ptr<ScanSession>(test::makeSession(root)); });
    shown->scope = std::make_unique<ExplorerScopeModel>(*shown->sessions, "/home/ann");
    ExplorerModel::Dependencies modelDeps;
    // Builds the policy with an empty `HomePlaces`, so it is given no special folders of a home.
    modelDeps.buildPolicy = [](const ScanTree& tree, const RuleSet& rules, const MatchContext& context,
                               const ReviewState& state) {
        return ExplorerPickPolicy::build(tree, rules, context, HomePlaces{}, state);
    };
    // The disk's top folders, as the gates list them.
    modelDeps.listFolder = [](const std::string& path) {
        // Other folders get a default listing, so no real directory is read.
        if (path != "/")
            return ExplorerModel::Listing();
        std::vector<FolderListing::Entry> entries;
        for (const char* name : {"home", "usr", "var", "opt"})
            entries.push_back({.name = name, .rawName = name, .kind = NodeKind::directory});
        return ExplorerModel::Listing(std::move(entries));
    };
    // The files exist only in the hand-made tree, so their facts are left empty and not looked up
    // on disk.
    modelDeps.factsReader = [](const std::string&) { return ExplorerFacts{}; };
    // Makes a search due at once, which `finishSearch` relies on when it advances the clock by 0.
    modelDeps.searchDelay = 0;
    shown->model =
        std::make_unique<ExplorerModel>(*shown->scope, *shown->sessions, nullptr, std::move(modelDeps));
    shown->model->setRunning(true);
    // The scope is set to the whole disk before the scan starts. The wait ends with the first
    // preview, since this scan does not complete by itself.
    if (stage == Stage::scanning) {
        shown->scope->choose(shown->scope->resolve(ExplorerScope::shared("/")), false);
        startup->startFullScan();
        test::runUntil([&] { return !startup->preview().nodes.empty(); });
    }
    // Chosen before the scan below, so the wait for a ready tree already applies to this folder.
    if (stage == Stage::emptyFolder)
        shown->scope->choose(shown->scope->resolve(ExplorerScope::shared("/home/ann/Empty")), false);
    // Covers the five stages with a completed scan. Both conditions are needed: the tree may be
    // ready while the model is still working on it.
    if (stage != Stage::never && stage != Stage::scanning) {
        startup->startFullScan();
        test::runUntil(
            [&] { return shown->model->treeState() == ExplorerTreeState::ready && !shown->model->isBusy(); });
    }
    // The first scan at this stage reported no preview, so one that is not empty can only come
    // from the second run. It holds the root alone.
    if (stage == Stage::rescanning) {
        shown->scope->choose(shown->scope->resolve(ExplorerScope::shared("/")), false);
        startup->startFullScan();
        test::runUntil([&] { return !startup->preview().nodes.empty(); });
    }
    // The tree has to be ready again after the change of scope before the text is set, so that the
    // search runs over the home and not over the scope before it.
    if (stage == Stage::noMatch) {
        shown->scope->choose(shown->scope->resolve(ExplorerScope::shared("/home/ann")), false);
        test::runUntil(
            [&] { return shown->model->treeState() == ExplorerTreeState::ready && !shown->model->isBusy(); });
        shown->model->setSearchText("no such name");
        finishSearch(*shown->model);
    }
    return *shown;
}

// Home, with one folder open, one checked and the focus on a file.
ExplorerModel& outlineModel() {
    // Works on the shared model of `Stage::scanned`, which several cases use one after another. It
    // sets the scope, search text, open folders, checks and focus anew on each call, so a focus
    // moved by "card-folder" does not carry over to the next case.
    ExplorerFixture& made = fixture(true);
    ExplorerModel& model = *made.model;
    made.scope->choose(made.scope->resolve(ExplorerScope::shared("/home/ann")), false);
    // Nodes can be looked up only once the chosen scope has its tree, because `tree()` is
    // dereferenced on the next line.
    test::runUntil([&] { return model.treeState() == ExplorerTreeState::ready && !model.isBusy(); });
    const ScanTree& tree = model.tree()->tree;
    // Dereferences the result without a test, so each path used below must exist in `fixtureTree`.
    const auto at = [&](const char* path) { return *nodeAtPath(tree, path); };
    model.setSearchText("");
    // Both levels are opened, Projects and then site, so that the checked site folder is shown
    // with its own content below it.
    model.setExpanded(true, at("/home/ann/Projects"));
    model.setExpanded(true, at("/home/ann/Projects/site"));
    model.setChecked(true, ExplorerRow::ID::ofNode(at("/home/ann/Projects/site")));
    // A second check, on a folder that stays closed, beside the one inside the open Projects
    // folder.
    model.setChecked(true, ExplorerRow::ID::ofNode(at("/home/ann/archive")));
    model.setFocus(ExplorerRow::ID::ofNode(at("/home/ann/Downloads/ubuntu-24.04.iso")));
    // Opens the folder that holds the focused file; while it is closed, that file has no row in
    // the outline.
    model.setExpanded(true, at("/home/ann/Downloads"));
    return model;
}

// The Loader stays inactive while the model is null, so the screen is built only after `withModel`
// has set it and its bindings do not meet a null model.
#define SCREEN_HOST                                                                                          \
    "import QtQuick\nimport Kelvarin.Explorer\n"                                                             \
    "Item { id: host\n property ExplorerModel explorerModel: null\n"                                         \
    "Loader { anchors.fill: parent; active: host.explorerModel !== null; "                                   \
    "sourceComponent: ExplorerScreen { model: host.explorerModel } } }"

// The property name must match the one declared in the host macros. Only a pointer is passed; the
// fixture keeps the model.
void withModel(QObject* root, ExplorerModel& model) {
    root->setProperty("explorerModel", QVariant::fromValue(&model));
}

KELVARIN_SCREENSHOT({.view = "Explorer",
                     .name = "section-outline",
                     .size = {1280, 800},
                     .qml = SCREEN_HOST,
                     .prepare = [](QObject* root) { withModel(root, outlineModel()); }});
// Shows the whole screen over the unscanned fixture, the same model that "gate-idle" and
// "gate-locked" put behind their gates.
KELVARIN_SCREENSHOT({.view = "Explorer",
                     .name = "section-not-scanned",
                     .size = {1280, 800},
                     .qml = SCREEN_HOST,
                     .prepare = [](QObject* root) { withModel(root, *fixture(false).model); }});

// The Explorer's pieces on its dark ground.
#define EXPLORER_HOST(content)                                                                               \
    "import QtQuick\nimport Kelvarin.HUD\nimport Kelvarin.Explorer\n"                                        \
    "Rectangle { Scheme.forced: Scheme.Dark; color: Scheme.palette.neutral.step1\n" content "\n}\n"

// Thumbnails of each kind: symbol only without a picture to read.
KELVARIN_SCREENSHOT(
    {.view = "Explorer",
     .name = "thumbnails",
     .size = {1000, 380},
     .qml = EXPLORER_HOST(
         "Grid { x: 20; y: 20; columns: 3; spacing: 20\n"
         " ExplorerThumbnail { width: 300; height: 150; card: ({symbol: 'folder.fill', tint: 'documents', "
         "iconSource: 'image://fileicon/file/2f746d70'}) }\n"
         " ExplorerThumbnail { width: 300; height: 150; card: ({symbol: 'doc', tint: 'media'}) }\n"
         " ExplorerThumbnail { width: 300; height: 150; card: ({symbol: 'shippingbox.fill', tint: "
         "'applications'}) }\n"
         " ExplorerThumbnail { width: 300; height: 150; card: ({symbol: 'doc.on.doc', tint: ''}) }\n"
         " ExplorerThumbnail { width: 300; height: 150; card: ({symbol: 'lock.fill', tint: 'system'}) }\n"
         " ExplorerThumbnail { width: 300; height: 150; readsDisk: false; card: ({symbol: 'doc', tint: "
         "'developer', pictureSource: 'image://fileicon/thumb/2f/480'}) } }")});

// The sleeping tree with one to five branches, lit part way, and locked.
KELVARIN_SCREENSHOT(
    {.view = "Explorer",
     .name = "sleeping-tree",
     .size = {1200, 620},
     .qml = EXPLORER_HOST(
         "Grid { x: 10; y: 10; columns: 3; spacing: 10\n"
         " SleepingTreeView { width: 380; height: 290; isLive: false; rootName: 'Home'; names: [] }\n"
         " SleepingTreeView { width: 380; height: 290; isLive: false; rootName: 'Home'; names: ['Music', "
         "'Documents']; lit: [1, 0.35] }\n"
         " SleepingTreeView { width: 380; height: 290; isLive: false; rootName: 'System'; names: ['home', "
         "'usr', 'var']; lit: [1, 0.5, 0] }\n"
         " SleepingTreeView { width: 380; height: 290; isLive: false; rootName: 'Home'; names: ['Desktop', "
         "'Documents', 'Downloads', 'Music']; lit: [1, 1, 0.35, 0] }\n"
         " SleepingTreeView { width: 380; height: 290; isLive: false; rootName: 'Home'; names: "
         "['Applications', "
         "'Library', 'System', 'Users', 'a-very-long-folder-name']; lit: [1, 1, 1, 0.35, 0] }\n"
         " SleepingTreeView { width: 380; height: 290; isLive: false; isLocked: true; rootName: 'Home'; "
         "names: ['', '', ''] } }")});

// The section over the host's model, `settings` set on it, and `content` over the section.
#define SECTION_HOST_WITH(settings, content)                                                                 \
    EXPLORER_HOST("id: host\n property ExplorerModel explorerModel: null\n"                                  \
                  "ExplorerSection { id: explorerSection; model: host.explorerModel" settings " }\n"         \
                  "Loader { anchors.fill: parent; active: host.explorerModel !== null; "                     \
                  "sourceComponent: " content " }")
// `settings` is pasted directly behind the model binding, so it is either empty, as here, or
// begins with a semicolon, as in `FINISHING_HOST`.
#define SECTION_HOST(content) SECTION_HOST_WITH("", content)

// The gate of a disk never scanned, with the home's folders listed.
KELVARIN_SCREENSHOT({.view = "Explorer",
                     .name = "gate-idle",
                     .size = {1280, 800},
                     .qml = SECTION_HOST("ExplorerGate { section: explorerSection }"),
                     .prepare = [](QObject* root) { withModel(root, *fixture(false).model); }});
// The fixture is the unscanned one of "gate-idle"; the locked look comes from the gate chosen in
// the QML.
KELVARIN_SCREENSHOT({.view = "Explorer",
                     .name = "gate-locked",
                     .size = {1280, 800},
                     .qml = SECTION_HOST("ExplorerLockedGate { section: explorerSection }"),
                     .prepare = [](QObject* root) { withModel(root, *fixture(false).model); }});

// The card of the focused file, and of a folder with its largest items.
KELVARIN_SCREENSHOT(
    {.view = "Explorer",
     .name = "card-file",
     .size = {340, 760},
     .qml = SECTION_HOST(
         "Item { ExplorerPlaceCard { x: 20; y: 20; width: 300; height: 720; section: explorerSection } }"),
     .prepare = [](QObject* root) { withModel(root, outlineModel()); }});
KELVARIN_SCREENSHOT(
    {.view = "Explorer",
     .name = "card-folder",
     .size = {340, 860},
     .qml = SECTION_HOST(
         "Item { ExplorerPlaceCard { x: 20; y: 20; width: 300; height: 820; section: explorerSection } }"),
     .prepare = [](QObject* root) {
         ExplorerModel& model = outlineModel();
         // Moves on from the iso file that `outlineModel` has just focused to the Projects folder,
         // before the view is built, so the card opens on the folder.
         model.reveal(*nodeAtPath(model.tree()->tree, "/home/ann/Projects"));
         withModel(root, model);
     }});
// Needs no `prepare`, because the card takes neither a section nor a model.
KELVARIN_SCREENSHOT({.view = "Explorer",
                     .name = "card-empty",
                     .size = {340, 500},
                     .qml = EXPLORER_HOST("ExplorerEmptyCard { x: 20; y: 20; width: 300; height: 460 }")});

// The preview window's content for an image and for another file.
KELVARIN_SCREENSHOT(
    {.view = "Explorer",
     .name = "preview-other",
     .size = {640, 480},
     .qml = EXPLORER_HOST("FilePreviewContent { anchors.fill: parent; name: 'ubuntu-24.04.iso'; "
                          "sizeText: '5.8 GB'; symbol: 'doc'; tint: 'media' }")});

// The gate while the disk's scan counts its top folders.
KELVARIN_SCREENSHOT({.view = "Explorer",
                     .name = "gate-scanning",
                     .size = {1280, 800},
                     .qml = SECTION_HOST("ExplorerGate { section: explorerSection }"),
                     .prepare = [](QObject* root) { withModel(root, *fixture(Stage::scanning).model); }});

// The gate in the pause after a scan completes, and while a rescan has counted nothing yet and
// shows the folders it remembers.
#define FINISHING_HOST(content) SECTION_HOST_WITH("; isFinishing: true", content)
// The scan has really completed at this stage and its preview was counted on the way; only the
// pause is set, through `isFinishing`.
KELVARIN_SCREENSHOT({.view = "Explorer",
                     .name = "gate-finishing",
                     .size = {1280, 800},
                     .qml = FINISHING_HOST("ExplorerGate { section: explorerSection }"),
                     .prepare = [](QObject* root) { withModel(root, *fixture(Stage::finished).model); }});
KELVARIN_SCREENSHOT({.view = "Explorer",
                     .name = "gate-remembered",
                     .size = {1280, 800},
                     .qml = SECTION_HOST("ExplorerGate { section: explorerSection }"),
                     .prepare = [](QObject* root) {
                         // Set first, so that the section already has its model when the
                         // remembered folders are given to it.
                         withModel(root, *fixture(Stage::rescanning).model);
                         constexpr std::int64_t GB = 1'000'000'000;
                         // The section is a direct part of the host and not of the Loader, so it
                         // exists by now and can be found by type. The shares are measured against
                         // the largest folder and not against the sum: usr has 14 / 21 = 0.67, var
                         // 6 / 21 = 0.29 and opt 2 / 21 = 0.1.
                         root->findChild<ExplorerSection*>()->setLastCounted(
                             {{.name = "home", .bytes = 21 * GB, .share = 1, .lit = 1},
                              {.name = "usr", .bytes = 14 * GB, .share = 0.67, .lit = 1},
                              {.name = "var", .bytes = 6 * GB, .share = 0.29, .lit = 1},
                              {.name = "opt", .bytes = 2 * GB, .share = 0.1, .lit = 1}});
                     }});

// A search that finds nothing: "Nothing matches" with "Reset Filters".
KELVARIN_SCREENSHOT({.view = "Explorer",
                     .name = "section-no-match",
                     .size = {1280, 800},
                     .qml = SCREEN_HOST,
                     .prepare = [](QObject* root) {
                         ExplorerModel& model = *fixture(Stage::noMatch).model;
                         withModel(root, model);
                         // The fixture has already finished this search once, but building the
                         // screen starts it again. Without a second wait the picture could show a
                         // search still running.
                         finishSearch(model);
                     }});

// The outline's empty panel of a folder with nothing in it.
KELVARIN_SCREENSHOT({.view = "Explorer",
                     .name = "section-empty-folder",
                     .size = {1280, 800},
                     .qml = SCREEN_HOST,
                     .prepare = [](QObject* root) { withModel(root, *fixture(Stage::emptyFolder).model); }});

// The preview window's content for an image: a picture drawn for the case, scaled to fit.
KELVARIN_SCREENSHOT({.view = "Explorer",
                     .name = "preview-image",
                     .size = {640, 480},
                     .qml = EXPLORER_HOST("FilePreviewContent { objectName: 'preview'; anchors.fill: parent; "
                                          "name: 'beach.png'; sizeText: '2 MB'; symbol: 'photo'; tint: "
                                          "'media'; triesPicture: true }"),
                     .prepare = [](QObject* root) {
                         // Static, so the folder and its picture are still there when the view
                         // loads the file after this function has returned.
                         static QTemporaryDir folder;
                         const QString path = folder.path() + QStringLiteral("/beach.png");
                         QImage picture(800, 500, QImage::Format_RGB32);
                         QPainter painter(&picture);
                         // Fills the whole image first, since its pixels start undefined; the
                         // strip painted next covers the rows from 330 to the bottom at 500.
                         painter.fillRect(picture.rect(), QColor(0x4a, 0x90, 0xd9));
                         painter.fillRect(QRect(0, 330, 800, 170), QColor(0xe8, 0xd2, 0x9a));
                         painter.setBrush(QColor(0xff, 0xd1, 0x4a));
                         painter.drawEllipse(QPoint(620, 110), 60, 60);
                         // Ends the painting before the image is saved.
                         painter.end();
                         picture.save(path);
                         // Finds the view by the `objectName` given in the QML above. The path is
                         // passed as the hexadecimal form of its UTF-8 bytes, and only after the
                         // file has been written, so the view does not ask for a picture that is
                         // not there yet.
                         root->findChild<QObject*>(QStringLiteral("preview"))
                             ->setProperty("pathHex", QString::fromLatin1(path.toUtf8().toHex()));
                     }});

} // namespace

#undef SECTION_HOST
#undef SECTION_HOST_WITH
#undef SCREEN_HOST
