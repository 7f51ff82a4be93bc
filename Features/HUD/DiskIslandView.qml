import QtQuick
import QtQuick.Shapes
import Kelvarin.HUD

// The look of a toolbar island that names a disk or a folder: the used-share ring with its symbol,
// then the name. It holds no values of its own; its owner feeds them and puts its menu and tooltip
// inside it. A fixed island neither answers the pointer's clicks nor shows a hand over it.
IslandBackground {
    id: island

    property string name
    property string symbol
    property real usedShare: 0
    property bool isLow: false
    property bool isDisconnected: false
    property bool isFixed: false
    readonly property alias hovered: area.containsMouse

    // The pointer entered the island, or clicked it while it is not fixed.
    signal entered
    signal clicked

    implicitWidth: row.implicitWidth + 4 + 14

    Row {
        id: row

        x: 4
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8

        Item {
            id: ring

            readonly property color arcColor: island.isLow ? island.palette.warning.step9 : island.palette.signal.step9
            property real used: island.isDisconnected ? 0 : island.usedShare

            objectName: "diskRing"
            width: 30
            height: 30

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
                    strokeWidth: island.isDisconnected ? 1.6 : 2.4
                    strokeStyle: island.isDisconnected ? ShapePath.DashLine : ShapePath.SolidLine
                    dashPattern: [3 / 1.6, 2.6 / 1.6]
                    fillColor: "transparent"
                    strokeColor: island.isDisconnected ? island.palette.neutral.step11 : island.palette.neutral.faded(12, 0.12)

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
                name: island.symbol
                size: 10
                color: island.isDisconnected ? island.palette.neutral.step11 : island.palette.neutral.step12
            }
        }

        Text {
            textFormat: Text.PlainText
            objectName: "diskName"
            anchors.verticalCenter: parent.verticalCenter
            text: island.name
            font.pixelSize: 13
            font.weight: Font.Medium
            color: island.palette.neutral.step12
        }
    }

    MouseArea {
        id: area

        anchors.fill: parent
        hoverEnabled: true
        cursorShape: island.isFixed ? Qt.ArrowCursor : Qt.PointingHandCursor
        onEntered: island.entered()
        onClicked: if (!island.isFixed)
            island.clicked()
    }
}
