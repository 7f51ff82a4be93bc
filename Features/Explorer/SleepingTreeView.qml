import Kelvarin.Explorer
import Kelvarin.HUD
import QtQuick
import QtQuick.Window

// The Explorer's idle picture: the scope's name on the root plate and one branch per folder name,
// each lit from 0 to 1; drawn dashed in warning colours while locked. While live it breathes.
Item {
    id: view

    property string rootName
    property var names: []
    property var lit: []
    property bool isLocked: false
    property bool isLive: true

    objectName: "sleepingTree"
    Accessible.ignored: true

    SleepingClock {
        id: clock

        // A hidden view keeps still: its canvas would repaint every step though nothing shows it.
        isLive: view.isLive && view.visible
        windowActive: view.Window.active
    }

    SleepingTreeCanvas {
        objectName: "sleepingTreeCanvas"
        anchors.fill: parent
        rootName: view.rootName
        names: view.names
        lit: view.lit
        isLocked: view.isLocked
        time: clock.time
        moves: clock.moves
        sways: clock.sways
        increasedContrast: Theme.increasedContrast
        edgeColor: Scheme.palette.signal.step9
        brightEdgeColor: Scheme.palette.signal.step12
        warningEdgeColor: Scheme.palette.warning.step9
        warningTextColor: Scheme.palette.warning.step11
        baseColor: Scheme.palette.signal.step1
    }
}
