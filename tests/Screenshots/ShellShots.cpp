#include "tests/Screenshots/ScreenshotCase.h"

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

#define RAIL(selection, pill)                                                                                \
    "import QtQuick\nimport Kelvarin.HUD\nimport Kelvarin.Shell\n"                                           \
    "Rectangle { color: Scheme.palette.neutral.step1\n" NAVIGATOR(                                           \
        selection) "  NavigationRail { x: 8; height: parent.height; navigator: nav; " pill " } }\n"

KELVARIN_SCREENSHOT(
    {.view = "Shell", .name = "rail-overview", .size = {200, 820}, .qml = RAIL("overview", "")});
KELVARIN_SCREENSHOT({.view = "Shell",
                     .name = "rail-large-files-pill",
                     .size = {200, 820},
                     .qml = RAIL("largeFiles", "hasOffer: true; offerVersion: \"2.1\"")});

#define STORE(groups, items, open)                                                                           \
    "QtObject { property int groupCount: " #groups "; property int itemCount: " #items                       \
    "; property string phase: \"idle\"; property bool isTrayOpen: " #open                                    \
    "; function setTrayOpen(o) { isTrayOpen = o } }"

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

#define ONBOARDING(step, access, capacity)                                                                   \
    "import QtQuick\nimport Kelvarin.Shell\n"                                                                \
    "OnboardingView { model: QtObject { property string step: \"" step                                       \
    "\"; property string access: \"" access "\"\n"                                                           \
    "  function start() {} function finish() {} function requestAccess() {} }\n"                             \
    "  capacity: " capacity " }\n"

KELVARIN_SCREENSHOT({.view = "Shell",
                     .name = "onboarding-boot",
                     .size = {1280, 800},
                     .qml = ONBOARDING("boot", "locked",
                                       "({ total: 994662584320, free: 412316860416, purgeable: 0 })")});
KELVARIN_SCREENSHOT({.view = "Shell",
                     .name = "onboarding-boot-unknown",
                     .size = {1280, 800},
                     .qml = ONBOARDING("boot", "locked", "null")});
KELVARIN_SCREENSHOT({.view = "Shell",
                     .name = "onboarding-locked",
                     .size = {1280, 800},
                     .qml = ONBOARDING("unlock", "locked", "null")});
KELVARIN_SCREENSHOT({.view = "Shell",
                     .name = "onboarding-waiting",
                     .size = {1280, 800},
                     .qml = ONBOARDING("unlock", "waiting", "null")});
KELVARIN_SCREENSHOT({.view = "Shell",
                     .name = "onboarding-granted",
                     .size = {1280, 800},
                     .qml = ONBOARDING("unlock", "granted", "null")});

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

} // namespace
