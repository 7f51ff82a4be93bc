pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Shapes
import Kelvarin.HUD
import Kelvarin.Shell

// The toolbar's first island: the disk the section shows, with its used-share ring. Sections that
// always work on the startup disk set `isFixed`; the others get the menu of disks.
IslandBackground {
    id: island
    objectName: "diskIsland"

    property alias sessions: disk.sessions
    property alias isFixed: disk.isFixed
    readonly property alias model: disk
    readonly property var palette: Theme.darkPalette

    implicitWidth: row.implicitWidth + 4 + 14

    DiskIslandModel {
        id: disk
    }

    Row {
        id: row
        x: 4
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8

        Item {
            id: ring
            objectName: "diskRing"
            width: 30
            height: 30
            readonly property color arcColor: disk.isLow ? island.palette.warning.step9 : island.palette.signal.step9
            property real used: disk.isDisconnected ? 0 : disk.usedShare
            Behavior on used  {
                enabled: !Theme.reduceMotion
                NumberAnimation {
                    duration: 400
                    easing.type: Easing.OutQuad
                }
            }
            Shape {
                anchors.fill: parent
                ShapePath {
                    strokeWidth: disk.isDisconnected ? 1.6 : 2.4
                    strokeStyle: disk.isDisconnected ? ShapePath.DashLine : ShapePath.SolidLine
                    dashPattern: [3 / 1.6, 2.6 / 1.6]
                    fillColor: "transparent"
                    strokeColor: disk.isDisconnected ? island.palette.neutral.step11 : island.palette.neutral.faded(12, 0.12)
                    PathAngleArc {
                        centerX: 15
                        centerY: 15
                        radiusX: 13.8
                        radiusY: 13.8
                        startAngle: 0
                        sweepAngle: 360
                    }
                }
                // Path elements have no parent item: the ring is named by id.
                ShapePath {
                    objectName: "usedArc"
                    strokeWidth: ring.used > 0 ? 2.4 : 0
                    capStyle: ShapePath.RoundCap
                    fillColor: "transparent"
                    strokeColor: ring.arcColor
                    PathAngleArc {
                        objectName: "usedSweep"
                        centerX: 15
                        centerY: 15
                        radiusX: 13.8
                        radiusY: 13.8
                        startAngle: -90
                        sweepAngle: 360 * ring.used
                    }
                }
            }
            Symbol {
                anchors.centerIn: parent
                name: disk.symbol
                size: 10
                color: disk.isDisconnected ? island.palette.neutral.step11 : island.palette.neutral.step12
            }
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: disk.name
            font.pixelSize: 13
            font.weight: Font.Medium
            color: island.palette.neutral.step12
        }
    }

    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: disk.isFixed ? Qt.ArrowCursor : Qt.PointingHandCursor
        onEntered: if (!disk.isFixed)
            disk.refreshVolumes()
        onClicked: if (!disk.isFixed)
            menu.popup(0, island.height + 4)
    }

    ShellToolTip {
        objectName: "diskTooltip"
        visible: area.containsMouse && !menu.visible
        text: disk.tooltip
    }

    Accessible.role: disk.isFixed ? Accessible.StaticText : Accessible.Button
    Accessible.name: qsTr("Disk")
    Accessible.description: disk.summary

    Menu {
        id: menu
        objectName: "diskMenu"
        // As wide as its widest row, so a row's second line is never cut.
        property real widest: 0
        width: Math.max(implicitWidth, widest)
        onAboutToShow: {
            let w = 0;
            for (let i = 0; i < count; ++i)
                w = Math.max(w, itemAt(i).implicitWidth);
            widest = w + leftPadding + rightPadding;
        }
        Repeater {
            model: disk.rows
            MenuItem {
                id: diskRow
                objectName: "diskRow"
                required property var modelData
                required property int index
                checkable: true
                checked: modelData.isChosen
                // One line for the name, one for the figures and the state: each sizes the menu,
                // so nothing after the "·" is cut.
                readonly property string detail: modelData.capacityText ? modelData.capacityText + "  ·  " + modelData.stateTitle : modelData.stateTitle
                text: modelData.name + "\n" + detail
                contentItem: Column {
                    leftPadding: diskRow.checkable && !diskRow.mirrored ? diskRow.indicator.width + diskRow.spacing : 0
                    Text {
                        text: diskRow.modelData.name
                        font: diskRow.font
                        color: diskRow.palette.windowText
                    }
                    Text {
                        objectName: "diskRowDetail"
                        text: diskRow.detail
                        font.pixelSize: diskRow.font.pixelSize - 1
                        color: diskRow.palette.placeholderText
                    }
                }
                Accessible.name: modelData.accessibilityText
                onTriggered: disk.choose(index)
            }
        }
    }
}
