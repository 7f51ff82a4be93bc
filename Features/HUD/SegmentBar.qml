pragma ComponentBehavior: Bound

import QtQuick
import Kelvarin.HUD

// A meter of separate segments; any positive fraction lights at least one.
Item {
    id: root

    property real fraction: 0
    property int count: 40
    property color color: Scheme.palette.signal.step9
    property real segmentHeight: 8
    readonly property int lit: HUDGeometry.litCount(count, fraction)

    implicitHeight: segmentHeight
    Accessible.ignored: true

    Row {
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2

        Repeater {
            model: Math.max(root.count, 0)

            Rectangle {
                required property int index

                width: root.count > 0 ? (root.width - 2 * (root.count - 1)) / root.count : 0
                height: root.segmentHeight
                color: index < root.lit ? root.color : Scheme.palette.signal.faded(9, 0.12)
            }
        }
    }
}
