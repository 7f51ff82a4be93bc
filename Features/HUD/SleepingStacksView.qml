import QtQuick
import QtQuick.Window
import Kelvarin.HUD

// Stacks of thin slabs, one per name, each on a dashed pad under its name: they light from left
// to right as `progress` passes them, and while live the grid sways slowly and, before any
// progress, breathes. Locked, the whole picture is drawn in the warning tint with dashed edges.
Item {
    id: view

    property var names: []
    property real progress: 0
    property bool isLocked: false
    property bool isLive: true

    objectName: "sleepingStacks"
    Accessible.ignored: true

    SleepingClock {
        id: clock

        // A hidden view keeps still: its canvas would repaint every step though nothing shows it.
        isLive: view.isLive && view.visible
        windowActive: view.Window.active
    }

    SleepingStacksCanvas {
        objectName: "sleepingStacksCanvas"
        anchors.fill: parent
        names: view.names
        progress: view.progress
        isLocked: view.isLocked
        time: clock.time
        moves: clock.moves
        sways: clock.sways
        increasedContrast: Theme.increasedContrast
        edgeColor: Scheme.palette.signal.step9
        brightEdgeColor: Scheme.palette.signal.step12
        warningEdgeColor: Scheme.palette.warning.step9
        baseColor: Scheme.palette.signal.step1
        warningTextColor: Scheme.palette.warning.step11
    }
}
