pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Kelvarin.HUD
import Kelvarin.Shell

// The toolbar button that opens and closes the Review tray, with one glowing dot per group.
IslandBackground {
    id: island
    objectName: "reviewIsland"

    property var store: null // the Review store, when it exists
    readonly property alias counts: counts
    readonly property bool isOpen: store ? store.isTrayOpen : false
    readonly property HUDPalette palette: Theme.darkPalette

    implicitWidth: row.implicitWidth + 12 + (counts.litDots > 0 ? 10 : 12)
    opacity: counts.isDisabled ? 0.6 : 1

    ReviewIslandState {
        id: counts
        groupCount: island.store ? island.store.groupCount : 0
        itemCount: island.store ? island.store.itemCount : 0
        isFinished: island.store ? island.store.phase === "finished" : false
    }

    Row {
        id: row
        x: 12
        anchors.verticalCenter: parent.verticalCenter
        spacing: 9
        Symbol {
            anchors.verticalCenter: parent.verticalCenter
            name: island.isOpen ? "tray.full.fill" : "tray.full"
            size: 14
            color: counts.groupCount > 0 ? island.palette.neutral.step12 : island.palette.neutral.faded(11, 0.6)
        }
        Grid {
            anchors.verticalCenter: parent.verticalCenter
            visible: counts.litDots > 0
            columns: 3
            spacing: 3
            Repeater {
                model: counts.rows * 3
                Rectangle {
                    required property int index
                    width: 5
                    height: 5
                    radius: 2.5
                    color: island.palette.signal.step9
                    opacity: index < counts.litDots ? 1 : 0
                }
            }
        }
    }

    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        enabled: !counts.isDisabled && island.store !== null
        onClicked: island.store.toggleTray()
    }
    ShellToolTip {
        visible: area.containsMouse
        text: counts.label
    }
    Accessible.role: Accessible.Button
    Accessible.name: counts.label
    Accessible.description: island.isOpen ? qsTr("Open") : qsTr("Closed")
}
