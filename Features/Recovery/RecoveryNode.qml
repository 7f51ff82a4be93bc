import QtQuick
import QtQuick.Shapes
import Kelvarin.HUD

// A session's dot on the timeline: full while everything is in the Trash, a ring with a centre
// once part came back, dashed when nothing can come back any more; ringed when selected.
Item {
    id: dot

    property string node: "inTrash"
    property bool isSelected: false

    width: 24
    height: 24
    Accessible.ignored: true

    Rectangle {
        visible: dot.isSelected
        anchors.centerIn: parent
        width: 34
        height: 34
        radius: 17
        color: Scheme.palette.neutral.step1
        border.width: 2
        border.color: Scheme.palette.neutral.step12
        z: 1
    }
    Rectangle {
        anchors.fill: parent
        radius: 12
        color: Scheme.palette.neutral.step1
        z: 2
    }
    Rectangle {
        visible: dot.node === "inTrash"
        anchors.fill: parent
        radius: 12
        color: Scheme.palette.accent.step9
        z: 3
    }
    Rectangle {
        visible: dot.node === "partly"
        anchors.fill: parent
        radius: 12
        color: "transparent"
        border.width: 2
        border.color: Scheme.palette.accent.step9
        z: 3
        Rectangle {
            anchors.centerIn: parent
            width: 8
            height: 8
            radius: 4
            color: Scheme.palette.accent.step9
        }
    }
    Shape {
        visible: dot.node === "done"
        anchors.fill: parent
        z: 3
        ShapePath {
            strokeColor: Scheme.palette.neutral.step7
            strokeWidth: 2
            fillColor: "transparent"
            strokeStyle: ShapePath.DashLine
            dashPattern: [1.5, 1.5] // in stroke widths: 3 on, 3 off
            PathAngleArc {
                centerX: 12
                centerY: 12
                radiusX: 11
                radiusY: 11
                startAngle: 0
                sweepAngle: 360
            }
        }
    }
}
