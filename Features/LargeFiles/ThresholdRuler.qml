pragma ComponentBehavior: Bound

import Kelvarin.HUD
import Kelvarin.Resources
import QtQuick

// The gate's size ruler: a log scale from 1 MB to 100 GB, the kept range to the right of the
// threshold's marker, and one label per decade spread evenly beneath.
Column {
    id: root

    property real share: 0
    readonly property var ticks: [1e6, 1e7, 1e8, 1e9, 1e10, 1e11]

    objectName: "thresholdRuler"
    width: 300
    spacing: 6
    Accessible.ignored: true

    Item {
        id: track

        readonly property real markerX: root.share * width

        width: root.width
        height: 16

        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width
            height: 1
            color: Scheme.palette.signal.step7
        }

        SegmentBar {
            anchors.verticalCenter: parent.verticalCenter
            x: track.markerX
            width: Math.max(track.width - track.markerX, 0)
            fraction: 1
            count: 20
            color: Scheme.palette.signal.step9
            segmentHeight: 5
        }

        Rectangle {
            objectName: "thresholdMarker"
            x: track.markerX - 1
            width: 2
            height: 16
            color: Scheme.palette.signal.step12
        }
    }

    Item {
        width: root.width
        height: 12

        Repeater {
            id: labels

            model: root.ticks

            Text {
                textFormat: Text.PlainText
                required property int index
                required property var modelData

                x: index === 0 ? 0 : index === root.ticks.length - 1 ? root.width - width : index * (root.width / (root.ticks.length - 1)) - width / 2
                text: (ByteUnitsStore.binary, ByteUnitsStore.format(modelData))
                font: HUDType.mono(9)
                color: Scheme.palette.signal.faded(9, 0.6)
            }
        }
    }
}
