import QtQuick
import QtQuick.Controls
import QtQuick.Shapes
import Kelvarin.HUD
import Kelvarin.Shell

// The round scan button at the toolbar's end: a progress ring around a stop square while a scan
// runs, a ring around the scan-again arrow afterwards, dashed and disabled on a disconnected disk.
IslandBackground {
    id: island
    objectName: "scanIsland"

    property alias session: ring.session
    readonly property alias ring: ring
    readonly property HUDPalette palette: Theme.darkPalette

    visible: ring.isShown
    implicitWidth: 38

    ScanRingState {
        id: ring
    }

    Item {
        id: button
        objectName: "scanRingButton"
        anchors.fill: parent
        enabled: ring.isEnabled
        Accessible.role: Accessible.Button
        Accessible.name: qsTr("Scan")
        Accessible.description: ring.label

        property real shown: ring.progress
        Behavior on shown  {
            enabled: !Theme.reduceMotion
            NumberAnimation {
                duration: 300
                easing.type: Easing.OutQuad
            }
        }

        Shape {
            id: track
            width: 30
            height: 30
            anchors.centerIn: parent
            visible: ring.kind !== "unavailable"
            ShapePath {
                strokeWidth: 2
                fillColor: "transparent"
                strokeColor: ring.kind === "scanning" ? island.palette.neutral.faded(12, 0.12) : ring.kind === "fresh" ? island.palette.signal.faded(9, 0.85) : island.palette.signal.faded(9, 0.25)
                PathAngleArc {
                    centerX: 15
                    centerY: 15
                    radiusX: 14
                    radiusY: 14
                    startAngle: 0
                    sweepAngle: 360
                }
            }
            ShapePath {
                strokeWidth: ring.kind === "scanning" && button.shown > 0 ? 2.2 : 0
                capStyle: ShapePath.RoundCap
                fillColor: "transparent"
                strokeColor: ring.kind === "scanning" ? island.palette.signal.step9 : "transparent"
                PathAngleArc {
                    centerX: 15
                    centerY: 15
                    radiusX: 14
                    radiusY: 14
                    startAngle: -90
                    sweepAngle: 360 * button.shown
                }
            }
        }
        Shape {
            width: 30
            height: 30
            anchors.centerIn: parent
            visible: ring.kind === "unavailable"
            ShapePath {
                strokeWidth: 1.6
                strokeStyle: ShapePath.DashLine
                dashPattern: [3 / 1.6, 2.6 / 1.6]
                capStyle: ShapePath.FlatCap
                fillColor: "transparent"
                strokeColor: island.palette.neutral.faded(11, 0.7)
                PathAngleArc {
                    centerX: 15
                    centerY: 15
                    radiusX: 14.2
                    radiusY: 14.2
                    startAngle: 0
                    sweepAngle: 360
                }
            }
        }
        Rectangle {
            anchors.centerIn: parent
            visible: ring.kind === "scanning"
            width: 8
            height: 8
            radius: 1.5
            color: island.palette.signal.step11
        }
        Symbol {
            anchors.centerIn: parent
            visible: ring.kind !== "scanning"
            name: "arrow.clockwise"
            size: 11
            color: ring.kind === "fresh" ? island.palette.signal.step11 : ring.kind === "old" ? island.palette.neutral.step11 : island.palette.neutral.faded(11, 0.7)
        }
        MouseArea {
            id: area
            anchors.fill: parent
            hoverEnabled: true
            enabled: button.enabled
            onClicked: ring.press()
        }
        ShellToolTip {
            visible: area.containsMouse
            text: ring.label
        }
    }
}
