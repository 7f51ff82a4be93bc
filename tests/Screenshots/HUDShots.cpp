/*
 * Draws pictures of the HUD parts; a case gives a view, a picture name and a QML text, and some
 * add a size or a prepare step. Many cases are QML with fixed values, put together from string
 * macros that share one idle art and one set of facts. The Overview cases need a live model:
 * overviewHUDFixture builds sessions over fakes, may start a scan and returns the model, which
 * handOverview sets on the root so that the QML's Loader builds the HUD. The fixtures stay in a
 * static list, so a model outlives the call that made it.
 */
#include "Features/HUD/HUDLockModel.h"
#include "Features/Overview/OverviewModel.h"
#include "Features/ScanSessions/ScanSessions.h"
#include "Features/Settings/AccessProbe.h"
#include "tests/QtSupport/SessionTestSupport.h"
#include "tests/Screenshots/ScreenshotCase.h"

#include <QDateTime>
#include <QDir>
#include <QTemporaryDir>
#include <QVariant>

#include <atomic>

namespace {

// A small stack of blocks, as the sections' idle art draws them.
#define BLOCKS_ART                                                                                           \
    "art: Item { id: artRoot; anchors.fill: parent\n"                                                        \
    "  IsoProjector { id: iso; cell: 34; anchor: Qt.point(artRoot.width / 2, artRoot.height / 2 + 40); "     \
    "angle: 0.12 }\n"                                                                                        \
    "  Repeater { model: [[-2,-1,0,1,0,60],[0,-1,2,1,0,100],[-1,1,1,3,0,40],[-0.5,-0.5,0.5,0.5,100,50]]\n"   \
    "    Item { id: block; required property var modelData; required property int index; anchors.fill: "     \
    "parent\n"                                                                                               \
    "      Repeater { model: (iso.revision, iso.box(modelData[0], modelData[1], modelData[2], "              \
    "modelData[3], modelData[4], modelData[5]))\n"                                                           \
    "        IsoFace { required property var modelData; anchors.fill: parent; points: modelData.points\n"    \
    "                  highlighted: block.index === 1 && modelData.isTop } } } } }\n"

// Holds edge values beside plain ones: the "Last scan" fact and the ".cache" row have no value,
// and the locked "lost+found" row has a share of 1.7, past a whole. It fills both leading and
// trailing, so a type that takes this text must have the two properties.
#define FACTS                                                                                                \
    "leading: Column { spacing: 10\n"                                                                        \
    "  HUDFact { title: \"Disk\"; value: \"Main Disk\" }\n"                                                  \
    "  HUDFact { title: \"Free\"; value: \"41.2 GB\"; isWarning: true }\n"                                   \
    "  HUDFact { title: \"Last scan\" } }\n"                                                                 \
    "trailing: HUDReadoutList { title: \"Largest folders\"; listWidth: 280; rows: [\n"                       \
    "  { id: \"m\", title: \"Videos\", value: \"118.4 GB\", share: 0.62, swatch: Scheme.palette.media, "     \
    "isLocked: false },\n"                                                                                   \
    "  { id: \"d\", title: \"Projects\", value: \"41.0 GB\", share: 0.21, swatch: "                          \
    "Scheme.palette.developer, isLocked: false },\n"                                                         \
    "  { id: \"l\", title: \".cache\", share: 0.1, isLocked: false },\n"                                     \
    "  { id: \"p\", title: \"lost+found\", value: \"2 GB\", share: 1.7, isLocked: true } ] }\n"

// The argument must be a string literal, because neighbouring literals are joined into one QML
// text. It lands inside HUDGate's braces after the shared properties, so it must not set title,
// detail or an art margin again: QML refuses a property that is given two values in one object.
#define GATE(props)                                                                                          \
    "import QtQuick\nimport Kelvarin.HUD\nHUDGate {\n" BLOCKS_ART FACTS                                      \
    " title: \"Large Files\"; detail: \"Main Disk\"\n"                                                       \
    " artTop: 170; artBottom: 170; artLeading: 300; artTrailing: 300\n" props "\n}\n"

KELVARIN_SCREENSHOT(
    {.view = "HUD",
     .name = "gate-ready",
     .qml = GATE("phase: \"idle\"; footnote: \"Scans your home folder and the system volume.\"")});
KELVARIN_SCREENSHOT({.view = "HUD",
                     .name = "gate-disconnected",
                     .qml = GATE("phase: \"idle\"; canScan: false; alert: \"Disk not connected\"")});
// Total less free leaves 600e9 bytes in use, and the 254.2e9 counted are about 42 percent of that.
// JavaScript counts months from 0, so this start is 2 January 2026, 09:57:55 UTC, the instant
// overviewHUDFixture writes as QDate(2026, 1, 2). Change both together, or the two scanning
// pictures start from different times.
KELVARIN_SCREENSHOT(
    {.view = "HUD",
     .name = "gate-scanning",
     .qml = GATE("phase: \"scanning\"; hasVolume: true; volumeTotal: 1000e9; volumeFree: 400e9\n"
                 " countedBytes: 254.2e9; countedFiles: 1284733\n"
                 " startedAt: new Date(Date.UTC(2026, 0, 2, 9, 57, 55))")});
KELVARIN_SCREENSHOT({.view = "HUD", .name = "gate-complete", .qml = GATE("phase: \"done\"")});

// HUDFailure takes the same art and facts as HUDGate, so an edit to BLOCKS_ART or FACTS must fit
// both types and changes the pictures of both.
#define CARD                                                                                                 \
    "import QtQuick\nimport Kelvarin.HUD\nHUDFailure {\n" BLOCKS_ART FACTS                                   \
    " title: \"Large Files\"; detail: \"This disk could not be read\"; retryTitle: \"Scan again\"\n}\n"

KELVARIN_SCREENSHOT({.view = "HUD", .name = "card-granted", .qml = CARD});

// The three bars cover a sliver, a part and too much: of 40 segments, 0.04 is 1.6, 0.35 is 14 and
// 1.7 would be 68. The inner Repeater counts from 0 while the ramp's steps run from 1 to 12, hence
// index + 1.
KELVARIN_SCREENSHOT({.view = "HUD", .name = "kit", .size = {900, 620}, .qml = R"(
import QtQuick
import Kelvarin.HUD
Item {
    Scanlines { anchors.fill: parent }
    HUDCorners { anchors.fill: parent; length: 40 }
    Column {
        x: 40; y: 40; spacing: 22
        Text { text: "Display 28"; font: HUDType.display(28); color: Scheme.palette.signal.step12 }
        Text { text: "Label style"; font: HUDType.label; color: Scheme.palette.signal.step9 }
        Row {
            spacing: 18
            HUDButton { text: "Scan"; size: 24 }
            HUDButton { text: "Unlock"; tone: "warning"; size: 24 }
            HUDButton { text: "Off"; size: 12; enabled: false }
            HUDButton { text: "Small"; size: 12 }
        }
        Row {
            spacing: 12
            KeyCap { text: "Return" }
            KeyCap { text: "Space" }
            KeyCap { text: "esc"; tone: "warning" }
        }
        Row {
            spacing: 10
            StatusBadge { tone: "success"; title: "Put back" }
            StatusBadge { tone: "warning"; title: "Check first" }
            StatusBadge { tone: "protected"; title: "Protected" }
            StatusBadge { tone: "danger"; title: "Gone for good" }
        }
        SegmentBar { width: 520; fraction: 0.04; count: 40 }
        SegmentBar { width: 520; fraction: 0.35; count: 40; color: Scheme.palette.warning.step9 }
        SegmentBar { width: 520; fraction: 1.7; count: 40 }
        Row {
            spacing: 8
            Repeater {
                model: ["accent", "signal", "neutral", "success", "warning", "danger"]
                Column {
                    required property string modelData
                    spacing: 2
                    Repeater {
                        model: 12
                        Rectangle { required property int index; width: 40; height: 10
                                    color: Scheme.palette.ramp(parent.modelData).step(index + 1) }
                    }
                }
            }
            Column {
                spacing: 2
                Repeater {
                    model: ["applications", "documents", "developer", "media", "appData", "system"]
                    Rectangle { required property string modelData; width: 40; height: 20
                                color: Scheme.palette.category(modelData) }
                }
            }
            Grid {
                columns: 3; spacing: 8
                Symbol { name: "lock.fill"; size: 24; color: Scheme.palette.neutral.step11 }
                Symbol { name: "checkmark.circle.fill"; size: 24; color: Scheme.palette.success.step11 }
                Symbol { name: "exclamationmark.triangle.fill"; size: 24; color: Scheme.palette.warning.step11 }
                Symbol { name: "trash.fill"; size: 24; color: Scheme.palette.danger.step11 }
                ChamferShape { width: 60; height: 24; cut: 10; strokeColor: Scheme.palette.signal.step9 }
            }
        }
    }
}
)"});

// A share is the size against the largest sector, not against the disk: 61.2 of 118.4 GB gives
// 0.52, and developer data itself gives 1. Keep that when a size changes. The sectors are read
// through parent.parent, which is the root only while HUDSectors sits directly in the Row. One
// HUDResources has a null capacity, the case of a disk whose figures are not known.
KELVARIN_SCREENSHOT({.view = "HUD", .name = "panels", .size = {980, 420}, .qml = R"(
import QtQuick
import Kelvarin.HUD
import Kelvarin.Overview
Rectangle {
    color: Scheme.palette.neutral.step1
    Scheme.forced: Scheme.Dark
    readonly property var sectors: [
        { category: "applications", title: "Applications", size: "61.2 GB", share: 0.52 },
        { category: "documents", title: "Documents", size: "24.9 GB", share: 0.21 },
        { category: "developer", title: "Developer data", size: "118.4 GB", share: 1 },
        { category: "media", title: "Media", size: "40.1 GB", share: 0.34 },
        { category: "appData", title: "App data", size: "33 GB", share: 0.28 },
        { category: "system", title: "System", size: "12.6 GB", share: 0.11 }
    ]
    Row {
        x: 40; y: 40; spacing: 40
        Column {
            spacing: 40
            HUDResources { capacity: ({ name: "Main", total: 1000e9, free: 412.5e9 }) }
            HUDResources { capacity: null }
        }
        HUDSectors { sectors: parent.parent.sectors; isWaiting: true }
        HUDSectors { sectors: parent.parent.sectors; isWaiting: false }
    }
}
)"});

// Every symbol tinted over a coloured ground: a mark drawn in white instead of cut out is lost in
// the tint, and shows here as a plain shape.
KELVARIN_SCREENSHOT({.view = "HUD",
                     .name = "symbols",
                     .size = {900, 560},
                     .qml = R"(
import QtQuick
import Kelvarin.HUD
Rectangle {
    property var names: []
    color: Scheme.palette.accent.step4
    Grid {
        x: 20; y: 20; columns: 17; spacing: 12
        Repeater {
            model: parent.parent.names
            Symbol { required property string modelData; required property int index; name: modelData
                     size: 36; color: index % 2 ? Scheme.palette.neutral.step12 : Scheme.palette.warning.step9 }
        }
    }
}
)",
                     .prepare = [](QObject* root) {
                         // The names come from the resource folder, so a new SVG joins the picture
                         // without an edit here. The grid has room for 187: 17 columns of 36 with
                         // gaps of 12 end at x 824 of 900, and 11 rows end at y 536 of 560. A
                         // twelfth row would be cut off.
                         QStringList names;
                         // QDir sorts by name unless told otherwise, so a symbol keeps its place
                         // and colour from run to run. Dropping four characters removes ".svg",
                         // which the filter ensures is there.
                         for (const QString& file : QDir(QStringLiteral(":/Kelvarin/HUD/assets/symbols"))
                                                        .entryList({QStringLiteral("*.svg")}, QDir::Files))
                             names.append(file.chopped(4));
                         // The name must match the property declared in the QML. For an unknown
                         // name setProperty makes a new dynamic property instead, the Repeater's
                         // model stays empty, and the picture is bare ground.
                         root->setProperty("names", names);
                     }});

// The argument is a string literal placed inside SleepingCityView, after isLive is turned off. The
// reticle is a centred square of 0.7 of the height, so 420 in a picture 600 high.
#define SLEEPING_CITY(props)                                                                                 \
    "import QtQuick\nimport Kelvarin.HUD\n"                                                                  \
    "Rectangle { color: Scheme.palette.neutral.step1; Scheme.forced: Scheme.Dark\n"                          \
    "  SleepingCityView { anchors.fill: parent; isLive: false; " props " }\n"                                \
    "  HUDReticle { width: 0.7 * parent.height; height: width; anchors.centerIn: parent } }\n"

KELVARIN_SCREENSHOT({.view = "HUD", .name = "sleeping-city", .size = {900, 600}, .qml = SLEEPING_CITY("")});
// Differs from the picture before it in progress alone, so a difference between the two comes from
// that property.
KELVARIN_SCREENSHOT({.view = "HUD",
                     .name = "sleeping-city-waking",
                     .size = {900, 600},
                     .qml = SLEEPING_CITY("progress: 0.5")});

// The Overview's HUD over a startup disk "/" and another disk scanned by fakes that never end, so
// a started scan stays under way. Kept for the life of the program: the window draws from them.
struct OverviewFixture {
    // The other disk: a folder that exists, mounted in the fixture's coverage, so its session is
    // connected and idle (a path that does not exist would be a disconnected disk with no HUD).
    QTemporaryDir archive;
    // Shared between the fixture and the scan function, which holds its own copy of the pointer.
    // The flag therefore stays valid for a scan thread that is still reading it. It is atomic
    // because that read may come from another thread.
    std::shared_ptr<std::atomic<bool>> release = std::make_shared<std::atomic<bool>>(false);
    std::unique_ptr<kelvarin::ScanSessions> sessions;
    // Declared after the sessions it is built from, so it is destroyed before them; the temporary
    // folder, declared first, is removed last. Keep this order when adding members.
    std::unique_ptr<kelvarin::OverviewModel> model;
};

// `selected` is "/" or "other", the fixture's other disk.
kelvarin::OverviewModel& overviewHUDFixture(const std::string& selected, bool scanning) {
    using namespace kelvarin;
    // Holds pointers, so when the vector grows the fixtures themselves stay where they are and
    // references returned earlier remain valid. Nothing is looked up here: each call builds a new
    // fixture, and a scan started for one picture cannot show in another.
    static std::vector<std::unique_ptr<OverviewFixture>> kept;
    auto fixture = std::make_unique<OverviewFixture>();
    // One set of fakes serves the startup session and those the factory makes later. What it needs
    // is captured by value, because the sessions go on calling these functions after this one has
    // returned.
    const auto adjust = [release = fixture->release](ScanSession::Dependencies& deps) {
        deps.scan = [release](const ScanConfiguration& c, const auto& progress, std::stop_token stop) {
            // Reported before the wait, since the wait for countedBytes() below can end only when
            // some bytes have been counted.
            progress(
                ScanProgress{.files = 1'284'733, .directories = 120'000, .allocatedBytes = 254'200'000'000});
            // Holds the scan under way until the flag is set or a stop is requested. The stop
            // token must stay in the condition, or a session that asks its scan to end would wait
            // on this loop. The pause of 5 ms keeps the loop from using a whole core.
            while (!*release && !stop.stop_requested())
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            return test::emptyFolderScan(c.rootPath);
        };
        // What the preview has sorted so far.
        deps.classifyPreview = [](const ScanPreview&) {
            // Four categories get a total and the others get none, so the picture has sorted and
            // unsorted sectors side by side. The four add up to 232.3 GB, which stays below the
            // 254.2 GB the scan reports as counted.
            Classification classified;
            classified.totals.setTotal(DataCategory::applications, 61'200'000'000);
            classified.totals.setTotal(DataCategory::developer, 118'400'000'000);
            classified.totals.setTotal(DataCategory::media, 40'100'000'000);
            classified.totals.setTotal(DataCategory::system, 12'600'000'000);
            return classified;
        };
        // Two minutes and five seconds before the harness's clock.
        const auto started = QDateTime(QDate(2026, 1, 2), QTime(9, 57, 55), Qt::UTC).toSecsSinceEpoch();
        // The session's clock stands still: each reading gives the same instant, whenever the
        // pictures are made.
        deps.now = [started] { return std::chrono::system_clock::time_point(std::chrono::seconds(started)); };
        // The two disks differ in name but not in figures: 1000 GB with 412.5 GB free, so 587.5 GB
        // in use, as in the "panels" picture.
        deps.readCapacity = [](const std::string& root) {
            VolumeCapacity v;
            v.name = root == "/" ? "Main Disk" : "Archive";
            v.total = 1'000'000'000'000;
            v.free = 412'500'000'000;
            return std::optional(v);
        };
    };
    ScopeCoverage coverage;
    const std::string archive = fixture->archive.path().toStdString();
    // Lists the temporary folder as a mount point, although it is a plain folder, so that the
    // sessions can treat it as a disk of its own. The path is copied into the lambda because the
    // local string ends with this call.
    coverage.mountPoints = [archive] { return std::vector<std::string>{"/", archive}; };
    fixture->sessions = std::make_unique<ScanSessions>(
        std::shared_ptr<ScanSession>(test::makeSession("/", adjust)),
        std::make_unique<VolumeMonitor>([] { return std::vector<MountedVolume>{}; }, false), coverage,
        [adjust](const std::string& root) {
            // Called with a disk's root to make its session. Without the same fakes, a scan of the
            // second disk would run whatever makeSession sets up by itself.
            return std::shared_ptr<ScanSession>(test::makeSession(root, adjust));
        });
    // Just "/" is tested: a different text, "other" included, selects the temporary folder, whose
    // real path the caller cannot know beforehand.
    if (selected != "/")
        fixture->sessions->select(archive, false);
    fixture->model = std::make_unique<OverviewModel>(*fixture->sessions);
    // Runs after the model is built, so the model is there when the scan begins. The wait returns
    // as soon as the first figures have arrived, and the fake scan then holds that state for the
    // picture.
    if (scanning) {
        ScanSession& session = *fixture->sessions->selected();
        session.scan();
        test::runUntil([&] { return session.countedBytes() > 0; });
    }
    // The local pointer is empty after the move, so the model has to be reached through the list.
    kept.push_back(std::move(fixture));
    return *kept.back()->model;
}

// The Loader stays inactive while value is null, so OverviewHUD is never built without a model.
// Setting value on the root is what brings the HUD into being.
#define OVERVIEW_HUD                                                                                         \
    "import QtQuick\nimport Kelvarin.Overview\n"                                                             \
    "Item { id: host; property var value: null\n"                                                            \
    "  Loader { anchors.fill: parent; active: host.value !== null\n"                                         \
    "    sourceComponent: OverviewHUD { model: host.value } } }\n"

// The cast makes the variant hold a plain QObject pointer, which QML can keep in a var property as
// an object. The caller keeps ownership, so the model must live longer than the view.
void handOverview(QObject* root, kelvarin::OverviewModel& model) {
    root->setProperty("value", QVariant::fromValue(static_cast<QObject*>(&model)));
}

KELVARIN_SCREENSHOT({.view = "HUD",
                     .name = "overview-idle-startup",
                     .size = {1280, 800},
                     .qml = OVERVIEW_HUD,
                     .prepare = [](QObject* root) { handOverview(root, overviewHUDFixture("/", false)); }});
KELVARIN_SCREENSHOT({.view = "HUD",
                     .name = "overview-idle-other",
                     .size = {1280, 800},
                     .qml = OVERVIEW_HUD,
                     .prepare = [](QObject* root) {
                         handOverview(root, overviewHUDFixture("other", false));
                     }});
// Returns to the startup disk, but with a fixture of its own, so "overview-idle-startup" stays
// idle whichever of the two is made first.
KELVARIN_SCREENSHOT({.view = "HUD",
                     .name = "overview-scanning",
                     .size = {1280, 800},
                     .qml = OVERVIEW_HUD,
                     .prepare = [](QObject* root) { handOverview(root, overviewHUDFixture("/", true)); }});

} // namespace
