#include "Features/HUD/HUDLockModel.h"
#include "tests/Screenshots/ScreenshotCase.h"

#include <QVariant>

namespace {

// A small stack of blocks, as the sections' idle art draws them.
#define BLOCKS_ART                                                                                     \
    "Component { id: blocks; Item { id: artRoot; property real fraction: 0; property string phase: \"\"\n" \
    "  IsoProjector { id: iso; cell: 34; anchor: Qt.point(artRoot.width / 2, artRoot.height / 2 + 40); angle: 0.12 }\n" \
    "  Repeater { model: [[-2,-1,0,1,0,60],[0,-1,2,1,0,100],[-1,1,1,3,0,40],[-0.5,-0.5,0.5,0.5,100,50]]\n" \
    "    Item { id: block; required property var modelData; required property int index; anchors.fill: parent\n"  \
    "      Repeater { model: iso.box(modelData[0], modelData[1], modelData[2], modelData[3], modelData[4], modelData[5])\n" \
    "        IsoFace { required property var modelData; anchors.fill: parent; points: modelData.points\n" \
    "                  highlighted: block.index === 1 && modelData.isTop } } } } } }\n"

#define FACTS                                                                                          \
    "Component { id: facts; Column { spacing: 10\n"                                                   \
    "  HUDFact { title: \"Disk\"; value: \"Macintosh HD\" }\n"                                          \
    "  HUDFact { title: \"Free\"; value: \"41.2 GB\"; isWarning: true }\n"                              \
    "  HUDFact { title: \"Last scan\" } } }\n"                                                         \
    "Component { id: readouts; HUDReadoutList { title: \"Largest folders\"; listWidth: 280; rows: [\n"  \
    "  { id: \"m\", title: \"Movies\", value: \"118.4 GB\", share: 0.62, swatch: Scheme.palette.media, isLocked: false },\n" \
    "  { id: \"d\", title: \"Developer\", value: \"41.0 GB\", share: 0.21, swatch: Scheme.palette.developer, isLocked: false },\n" \
    "  { id: \"l\", title: \"Library\", share: 0.1, isLocked: false },\n"                              \
    "  { id: \"p\", title: \"Mail\", value: \"2 GB\", share: 1.7, isLocked: true } ] } }\n"

#define GATE(props)                                                                                    \
    "import QtQuick\nimport Kelvarin.HUD\nHUDGate {\n" BLOCKS_ART FACTS                                  \
    " title: \"Large Files\"; detail: \"Macintosh HD\"; art: blocks; leading: facts; trailing: readouts\n" \
    " artTop: 170; artBottom: 170; artLeading: 300; artTrailing: 300\n" props "\n}\n"

KELVARIN_SCREENSHOT({.view = "HUD", .name = "gate-ready",
                     .qml = GATE("phase: \"idle\"; footnote: \"Scans your home folder and the system volume.\"")});
KELVARIN_SCREENSHOT({.view = "HUD", .name = "gate-disconnected",
                     .qml = GATE("phase: \"idle\"; canScan: false; alert: \"Disk not connected\"")});
KELVARIN_SCREENSHOT({.view = "HUD", .name = "gate-scanning",
                     .qml = GATE("phase: \"scanning\"; hasVolume: true; volumeTotal: 1000e9; volumeFree: 400e9\n"
                                 " countedBytes: 254.2e9; countedFiles: 1284733\n"
                                 " startedAt: new Date(Date.UTC(2026, 0, 2, 9, 57, 55))")});
KELVARIN_SCREENSHOT({.view = "HUD", .name = "gate-complete", .qml = GATE("phase: \"done\"")});

#define CARD                                                                                           \
    "import QtQuick\nimport Kelvarin.HUD\nHUDFailure {\n" BLOCKS_ART FACTS                               \
    " title: \"Large Files\"; detail: \"This disk could not be read\"; retryTitle: \"Scan again\"\n"   \
    " art: blocks; leading: facts; trailing: readouts\n}\n"

void lockCard(QObject* root, bool open) {
    auto* lock = root->property("lock").value<kelvarin::HUDLockModel*>();
    lock->setProbe([] { return false; });
    lock->recheck();
    if (open) lock->openSettings();
}

KELVARIN_SCREENSHOT({.view = "HUD", .name = "card-locked", .qml = CARD,
                     .prepare = [](QObject* root) { lockCard(root, false); }});
KELVARIN_SCREENSHOT({.view = "HUD", .name = "card-waiting", .qml = CARD,
                     .prepare = [](QObject* root) { lockCard(root, true); }});
KELVARIN_SCREENSHOT({.view = "HUD", .name = "card-granted", .qml = CARD});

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

}  // namespace
