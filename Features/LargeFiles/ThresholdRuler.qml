pragma ComponentBehavior: Bound

import Kelvarin.HUD
import Kelvarin.Resources
import QtQuick

// The gate's size ruler: a log scale from 1 MB to 100 GB, the kept range to the right of the
// threshold's marker, and one label per decade beneath, the first and last at the ends and equal
// room between them. Binary units make the labels longer ("93.13 GiB"); where their texts do not
// fit, each gives up room in proportion and loses its end rather than running into the next.
Column {
    id: root

    property real share: 0
    readonly property var ticks: [1e6, 1e7, 1e8, 1e9, 1e10, 1e11]
    readonly property real leastGap: 6
    // The labels' own widths, read again whenever one of them changes.
    readonly property real textsWidth: {
        let sum = 0;
        for (let i = 0; i < labels.count; ++i) {
            const label = labels.itemAt(i);
            if (label)
                sum += label.implicitWidth;
        }
        return sum;
    }
    readonly property real roomForTexts: Math.max(width - leastGap * (ticks.length - 1), 0)
    readonly property real squeeze: textsWidth > roomForTexts ? roomForTexts / textsWidth : 1
    readonly property real gap: ticks.length > 1 ? (width - textsWidth * squeeze) / (ticks.length - 1) : 0

    function labelWidth(index) {
        const label = labels.itemAt(index);
        return label ? label.implicitWidth * squeeze : 0;
    }

    function labelX(index) {
        let x = 0;
        for (let i = 0; i < index; ++i)
            x += labelWidth(i) + gap;
        return x;
    }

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

                objectName: "thresholdTick"
                x: root.labelX(index)
                width: root.labelWidth(index)
                elide: Text.ElideRight
                text: (ByteUnitsStore.binary, ByteUnitsStore.format(modelData))
                font: HUDType.mono(9)
                color: Scheme.palette.signal.faded(9, 0.6)
            }
        }
    }
}
