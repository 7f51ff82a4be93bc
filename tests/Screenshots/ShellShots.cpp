/*
 * Registers pictures of the parts around the sections: the rail, the islands, the onboarding, the
 * placeholder and the relaunch question. Most cases are pure QML text, put together from macros
 * whose small QtObjects play the navigator, the review store or the onboarding model with just a
 * few properties and functions. The two disk cases need real session objects instead, so they
 * build them in C++ and set them on the items before the window is shown. The macros rely on
 * adjacent string literals being joined, so each piece has to close the braces it opens or leave
 * them to the text that follows.
 */
#include "Features/ScanSessions/ScanSessions.h"
#include "Features/ScanSessions/VolumeMonitor.h"
#include "tests/QtSupport/SessionTestSupport.h"
#include "tests/Screenshots/ScreenshotCase.h"

#include <QVariant>

namespace {

// A navigator with the nine sections, as the rail reads it.
#define NAVIGATOR(selection)                                                                                 \
    "QtObject { id: nav; property string selection: \"" selection "\"\n"                                     \
    "  property var sections: [\"overview\",\"explorer\",\"applications\",\"leftovers\",\"largeFiles\",\n"   \
    "    \"duplicates\",\"cleanup\",\"developer\",\"recovery\"]\n"                                           \
    "  function title(s) { return ({overview: \"Overview\", explorer: \"Explorer\", applications: "          \
    "\"Applications\",\n"                                                                                    \
    "    leftovers: \"Leftovers\", largeFiles: \"Large Files\", duplicates: \"Duplicates\", cleanup: "       \
    "\"Cleanup\",\n"                                                                                         \
    "    developer: \"Developer\", recovery: \"Recovery\"})[s] } }\n"

// Both arguments must be string literals, because they are joined to the text around them. The
// pill text lands inside the NavigationRail's braces as extra property settings, and an empty
// string adds none. The navigator is declared in the same document, so the rail can reach it by
// its id, nav.
#define RAIL(selection, pill)                                                                                \
    "import QtQuick\nimport Kelvarin.HUD\nimport Kelvarin.Shell\n"                                           \
    "Rectangle { color: Scheme.palette.neutral.step1\n" NAVIGATOR(                                           \
        selection) "  NavigationRail { x: 8; height: parent.height; navigator: nav; " pill " } }\n"

KELVARIN_SCREENSHOT(
    {.view = "Shell", .name = "rail-overview", .size = {200, 820}, .qml = RAIL("overview", "")});
// Here the rail's text ends in "navigator: nav; hasOffer: true; offerVersion: "2.1" } }", so the
// update pill shows together with a selected section further down the list.
KELVARIN_SCREENSHOT({.view = "Shell",
                     .name = "rail-large-files-pill",
                     .size = {200, 820},
                     .qml = RAIL("largeFiles", "hasOffer: true; offerVersion: \"2.1\"")});

// The arguments are turned into text as written, so they have to be plain tokens such as 4, 9 and
// false, not strings or variables. STORE(4, 9, false) gives an object with groupCount 4, itemCount
// 9 and a closed tray. setTrayOpen really changes the property, so an island that calls it finds a
// working store.
#define STORE(groups, items, open)                                                                           \
    "QtObject { property int groupCount: " #groups "; property int itemCount: " #items                       \
    "; property string phase: \"idle\"; property bool isTrayOpen: " #open                                    \
    "; function setTrayOpen(o) { isTrayOpen = o } }"

// The four review islands go from an empty store through 2 and 9 items to 30 items in 12 groups
// with the tray open, which covers one-digit and two-digit counts. The two back chips compare an
// origin that fits with one that has to be cut. Each search island sits 4 from the left edge of a
// background 8 wider than itself, which leaves 4 on either side; the second one already holds a
// text.
KELVARIN_SCREENSHOT(
    {.view = "Shell",
     .name = "islands",
     .size = {720, 330},
     .qml = "import QtQuick\nimport Kelvarin.HUD\nimport Kelvarin.Shell\n"
            "Rectangle { color: Scheme.palette.neutral.step2\n"
            " Column { x: 20; y: 20; spacing: 14\n"
            "  Row { spacing: 12\n"
            "   ReviewIsland { store: " STORE(
                0, 0,
                false) " }\n"
                       "   ReviewIsland { store: " STORE(
                           1, 2,
                           false) " }\n"
                                  "   ReviewIsland { store: " STORE(
                                      4, 9,
                                      false) " }\n"
                                             "   ReviewIsland { store: " STORE(
                                                 12, 30,
                                                 true) " } }\n"
                                                       "  Row { spacing: 12\n"
                                                       "   BackChip { origin: \"Largest folders\" }\n"
                                                       "   BackChip { origin: \"A very long origin that is "
                                                       "cut off because it cannot fit the chip\" } }\n"
                                                       "  Row { spacing: 12\n"
                                                       "   DiskIsland { }\n"
                                                       "   IslandBackground { implicitWidth: "
                                                       "search.implicitWidth + 8; SearchIsland { id: search; "
                                                       "x: 4; y: 4 } }\n"
                                                       "   IslandBackground { implicitWidth: "
                                                       "search2.implicitWidth + 8; SearchIsland { id: "
                                                       "search2; x: 4; y: 4; text: \"node_modules\" } } }\n"
                                                       "  RailUpdatePill { version: \"2.1\" } } }\n"});

// The rail and two islands frosting a busy backdrop: the stripes show blurred through them.
KELVARIN_SCREENSHOT(
    {.view = "Shell",
     .name = "frosted-material",
     .size = {520, 420},
     .qml = "import QtQuick\nimport Kelvarin.HUD\nimport Kelvarin.Shell\n"
            "Rectangle { color: Scheme.palette.neutral.step1\n"
            "  property Item materialBackdrop: stripes\n"
            "  Item { id: stripes; anchors.fill: parent\n"
            "    Repeater { model: 26; Rectangle { x: index * 20; width: 10; height: parent.height;"
            " color: Qt.hsla(index / 26, 0.8, 0.55, 1) } }\n"
            "    Text { x: 20; y: 200; text: \"BLURRED BEHIND\"; font.pixelSize: 40; color: \"white\" } "
            "}\n" NAVIGATOR("overview") "  NavigationRail { x: 8; height: parent.height; navigator: nav }\n"
                                        "  Row { x: 120; y: 20; spacing: 12\n"
                                        "    ReviewIsland { store: " STORE(
                                            4, 9,
                                            false) " }\n"
                                                   "    IslandBackground { implicitWidth: 160 } } }\n"});

// The step and access arguments are put inside QML quotes, while capacity is pasted as a bare
// expression and may be an object or null. The three empty functions give the view something to
// call, so a call does not raise a QML warning, which would fail the case.
#define ONBOARDING(step, access, capacity)                                                                   \
    "import QtQuick\nimport Kelvarin.Shell\n"                                                                \
    "OnboardingView { model: QtObject { property string step: \"" step                                       \
    "\"; property string access: \"" access "\"\n"                                                           \
    "  function start() {} function finish() {} function requestAccess() {} }\n"                             \
    "  capacity: " capacity " }\n"

// The round brackets make QML read the braces as an object and not as a block of script. The free
// figure is 412'316'860'416 of 994'662'584'320 bytes, about 41 %.
KELVARIN_SCREENSHOT(
    {.view = "Shell",
     .name = "onboarding-boot",
     .size = {1280, 800},
     .qml = ONBOARDING("boot", "locked",
                       "({ total: 994662584320, free: 412316860416, purgeable: 0, used: 532345723904 })")});
// The same step with no capacity at all, so the view has to draw without disk figures.
KELVARIN_SCREENSHOT({.view = "Shell",
                     .name = "onboarding-boot-unknown",
                     .size = {1280, 800},
                     .qml = ONBOARDING("boot", "locked", "null")});
// The toolbar and the placeholder start at x 88 to leave the left edge to the rail, which makes
// them 1280 - 88 = 1192 wide. The placeholder takes the height the toolbar leaves over. The rail
// comes last, so it is painted above its siblings where they overlap.
KELVARIN_SCREENSHOT(
    {.view = "Shell",
     .name = "section-placeholder",
     .size = {1280, 800},
     .qml = "import QtQuick\nimport Kelvarin.HUD\nimport Kelvarin.Shell\n"
            "Rectangle { color: Scheme.palette.neutral.step1\n" NAVIGATOR(
                "duplicates") "  SectionToolbar { id: bar; x: 88; width: parent.width - 88; disk: \"\" }\n"
                              "  SectionPlaceholder { x: 88; y: bar.height; width: parent.width - 88; "
                              "height: parent.height - bar.height; title: \"Duplicates\" }\n"
                              "  NavigationRail { x: 8; height: parent.height; navigator: nav } }\n"});

// The unlabelled startup disk with 5 % free (the ring's arc in the warning colour, named "/"),
// and a labelled disk with room to spare, fixed to the startup disk's island.
kelvarin::ScanSessions& disksFixture(std::int64_t free) {
    using namespace kelvarin;
    // The QML items get only a plain pointer, and the window draws after prepare has returned, so
    // the sessions are kept until the program ends. The vector holds pointers, so the references
    // handed out earlier stay valid when it grows. Each call adds a new object, and light and dark
    // never share one.
    static std::vector<std::unique_ptr<ScanSessions>> kept;
    VolumeCapacity capacity;
    // With this total, 50'000'000'000 free bytes are 5 % and 600'000'000'000 are 60 %.
    capacity.total = 1'000'000'000'000;
    capacity.free = free;
    const MountedVolume root{.id = "root", .name = "", .path = "/", .isInternal = true, .capacity = capacity};
    ScopeCoverage coverage;
    // A fixed list, so the mounts of the machine that takes the pictures do not change them.
    coverage.mountPoints = [] { return std::vector<std::string>{"/"}; };
    // The monitor's reader returns the one made-up disk, and the last argument builds a test
    // session for whatever path is asked for, so neither takes its answer from the machine's real
    // disks.
    kept.push_back(std::make_unique<ScanSessions>(
        std::shared_ptr<ScanSession>(test::makeSession("/")),
        std::make_unique<VolumeMonitor>([root] { return std::vector<MountedVolume>{root}; }, false), coverage,
        [](const std::string& path) { return std::shared_ptr<ScanSession>(test::makeSession(path)); }));
    // Gives the monitor its disk list directly, so the caller gets sessions that already know the
    // disk.
    kept.back()->monitor().setVolumes({root});
    return *kept.back();
}

// The ids inside a QML document cannot be read from C++, so the root exposes both islands as alias
// properties for prepare to fetch.
KELVARIN_SCREENSHOT({.view = "Shell",
                     .name = "disk-islands",
                     .size = {420, 120},
                     .qml = "import QtQuick\nimport Kelvarin.HUD\nimport Kelvarin.Shell\n"
                            "Rectangle { color: Scheme.palette.neutral.step2\n"
                            " property alias low: low; property alias roomy: roomy\n"
                            " Row { x: 20; y: 20; spacing: 14\n"
                            "  DiskIsland { id: low }\n"
                            "  DiskIsland { id: roomy; isFixed: true } } }\n",
                     .prepare = [](QObject* root) {
                         // The conversion gives null when the property does not hold an object,
                         // hence the checks before each use.
                         auto* low = root->property("low").value<QObject*>();
                         auto* roomy = root->property("roomy").value<QObject*>();
                         if (low)
                             low->setProperty("sessions", QVariant::fromValue(&disksFixture(50'000'000'000)));
                         if (roomy)
                             roomy->setProperty("sessions",
                                                QVariant::fromValue(&disksFixture(600'000'000'000)));
                     }});

// The disk menu open: each row's name over its figures and state, none cut.
KELVARIN_SCREENSHOT({.view = "Shell",
                     .name = "disk-menu",
                     .size = {420, 220},
                     .qml = "import QtQuick\nimport Kelvarin.HUD\nimport Kelvarin.Shell\n"
                            "Rectangle { color: Scheme.palette.neutral.step2\n"
                            " property alias island: island\n"
                            " DiskIsland { id: island; x: 20; y: 20 } }\n",
                     .prepare = [](QObject* root) {
                         auto* island = root->property("island").value<QObject*>();
                         if (!island)
                             return;
                         // The sessions are set before the menu opens, so its rows are there from
                         // the first frame.
                         island->setProperty("sessions", QVariant::fromValue(&disksFixture(50'000'000'000)));
                         // The menu is found by its objectName, not its QML id, and opened by
                         // calling its method by name, since C++ has no type for it here.
                         if (QObject* menu = island->findChild<QObject*>("diskMenu"))
                             QMetaObject::invokeMethod(menu, "open");
                     }});

// The question a downloaded update asks before it relaunches.
KELVARIN_SCREENSHOT(
    {.view = "Shell",
     .name = "relaunch-question",
     .size = {900, 600},
     .qml = "import QtQuick\nimport Kelvarin.Shell\n"
            "Item { RelaunchQuestion { updater: QtObject { property bool isAskingToRelaunch: true\n"
            "  property string offerVersion: \"2.1\"; function answerRelaunch(r) {} } } }"});

} // namespace
