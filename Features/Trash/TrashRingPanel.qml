pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Shapes
import Kelvarin.HUD
import Kelvarin.Resources
import Kelvarin.Trash

// Where what is in the Trash came from, as a ring; what this page can delete in its centre; and
// each source's size below.
Rectangle {
    id: panel

    required property TrashModel model

    radius: 18
    color: Scheme.palette.neutral.step2

    Column {
        anchors {
            left: parent.left
            right: parent.right
            top: parent.top
            margins: 26
        }
        spacing: 26

        Item {
            id: ring
            objectName: "trashRing"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 220
            height: 220
            Accessible.role: Accessible.StaticText
            Accessible.name: centreBytes.text + " " + centreLabel.text

            readonly property real radius: (width - 18) / 2 - 9

            Shape {
                id: trackShape
                // A path is no item: it takes the page's forced scheme through its shape.
                readonly property color track: Scheme.palette.neutral.step5
                anchors.fill: parent
                // The track, then one arc per source, turned so that 0 lies at the top.
                ShapePath {
                    strokeColor: trackShape.track
                    strokeWidth: 18
                    fillColor: "transparent"
                    PathAngleArc {
                        centerX: ring.width / 2
                        centerY: ring.height / 2
                        radiusX: ring.radius
                        radiusY: ring.radius
                        startAngle: 0
                        sweepAngle: 360
                    }
                }
            }
            Repeater {
                model: panel.model.segments
                delegate: Shape {
                    id: arc
                    required property var modelData
                    readonly property color tint: modelData.tint !== "" ? Scheme.palette[modelData.tint] : Scheme.palette.neutral.step5
                    anchors.fill: parent
                    visible: modelData.end > modelData.start
                    ShapePath {
                        strokeColor: arc.tint
                        strokeWidth: 18
                        capStyle: ShapePath.FlatCap
                        fillColor: "transparent"
                        PathAngleArc {
                            centerX: ring.width / 2
                            centerY: ring.height / 2
                            radiusX: ring.radius
                            radiusY: ring.radius
                            startAngle: -90 + 360 * arc.modelData.start
                            sweepAngle: 360 * (arc.modelData.end - arc.modelData.start)
                        }
                    }
                }
            }
            Column {
                anchors.centerIn: parent
                spacing: 2
                Text {
                    id: centreBytes
                    textFormat: Text.PlainText
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: ByteUnitsStore.format(panel.model.deletableHereBytes)
                    font.pixelSize: 28
                    font.bold: true
                    color: Scheme.palette.neutral.step12
                }
                Text {
                    id: centreLabel
                    textFormat: Text.PlainText
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: qsTr("can be deleted here")
                    font.pixelSize: 12
                    color: Scheme.palette.neutral.step9
                }
            }
        }

        Column {
            width: parent.width
            spacing: 4
            Repeater {
                model: panel.model.legend
                delegate: Row {
                    id: legendRow
                    required property var modelData
                    objectName: "legend-" + modelData.source
                    width: parent.width
                    height: 30
                    spacing: 10
                    Accessible.role: Accessible.StaticText
                    Accessible.name: modelData.title + ", " + ByteUnitsStore.format(modelData.bytes)
                    readonly property color ink: modelData.source === "other" ? Scheme.palette.neutral.step11 : Scheme.palette.neutral.step12
                    TrashSourceSwatch {
                        anchors.verticalCenter: parent.verticalCenter
                        tint: legendRow.modelData.tint
                    }
                    Text {
                        textFormat: Text.PlainText
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width - 20 - legendBytes.width - 20
                        text: legendRow.modelData.title
                        color: parent.ink
                        font.pixelSize: 13
                        elide: Text.ElideRight
                    }
                    Text {
                        id: legendBytes
                        textFormat: Text.PlainText
                        anchors.verticalCenter: parent.verticalCenter
                        text: ByteUnitsStore.format(legendRow.modelData.bytes)
                        color: parent.ink
                        font.pixelSize: 13
                        font.bold: true
                    }
                }
            }
        }
    }
}
