pragma ComponentBehavior: Bound

import QtQuick
import Qt5Compat.GraphicalEffects
import Kelvarin.HUD
import Kelvarin.Resources
import Kelvarin.Review

// The tray's meter: one segment per group in proportion to its size (as many as the bar fits),
// filled as far as it is selected, and a legend of the three classes.
Column {
    id: meter

    required property ReviewStore store
    property var freed: undefined // bytes freed by a tool right now, when any
    readonly property var totals: drawn.totals

    spacing: 8
    Accessible.role: Accessible.Indicator
    Accessible.name: qsTr("Review by size")
    Accessible.description: qsTr("%1 safe to clean, %2 one way, %3 check first, %4 selected").arg(ByteUnitsStore.format(totals.safe)).arg(ByteUnitsStore.format(totals.oneWay)).arg(ByteUnitsStore.format(totals.checkFirst)).arg(ByteUnitsStore.format(totals.selected))

    // The segments that fit the bar, changed one by one as the list changes.
    ReviewMeterBar {
        id: drawn
        store: meter.store
        width: bar.width
    }

    Row {
        id: bar
        width: meter.width
        objectName: "meterBar"
        height: 12
        spacing: 2
        Repeater {
            model: drawn.segments
            Item {
                id: segment
                objectName: "meterSegment"
                required property string safety
                required property real bytes
                required property real selectedBytes
                required property bool isOpen
                required property real burned
                required property real span
                readonly property real fraction: bytes < 1 ? 0 : Math.min(selectedBytes / bytes, 1)
                readonly property bool glows: safety === "safe" && bytes >= 1 && selectedBytes > 0 && !Theme.increasedContrast
                width: span
                height: bar.height
                // Made only for the segments that show them: a segment is made whenever the
                // meter's segments split or join (a detail opening splits its group's run).
                Repeater {
                    model: segment.glows ? 1 : 0
                    RectangularGlow {
                        anchors.fill: parent
                        glowRadius: 5
                        spread: 0
                        cornerRadius: height / 2 + glowRadius
                        color: Scheme.palette.success.faded(9, 0.5)
                    }
                }
                Repeater {
                    model: segment.safety === "oneWay" ? 1 : 0
                    EmberBar {
                        anchors.fill: parent
                        burned: segment.burned
                        isLit: segment.selectedBytes > 0
                    }
                }
                Rectangle {
                    anchors.fill: parent
                    visible: segment.safety !== "oneWay"
                    radius: height / 2
                    color: segment.safety === "safe" ? Scheme.palette.success.step5 : "transparent"
                    border.width: segment.safety === "checkFirst" ? 1.5 : 0
                    border.color: Scheme.palette.warning.step7
                    clip: true
                    Rectangle {
                        width: parent.width * segment.fraction
                        height: parent.height
                        radius: height / 2
                        color: segment.safety === "safe" ? Scheme.palette.success.step9 : Scheme.palette.warning.step9
                    }
                }
                Rectangle {
                    visible: segment.isOpen
                    anchors.fill: parent
                    anchors.margins: -3
                    radius: height / 2
                    color: "transparent"
                    border.width: 1.5
                    border.color: Scheme.palette.neutral.step12
                }
            }
        }
    }
    Row {
        width: meter.width
        spacing: 0
        readonly property bool showsOneWay: meter.totals.oneWay >= 1
        Repeater {
            model: parent.showsOneWay ? ["safe", "oneWay", "checkFirst"] : ["safe", "checkFirst"]
            Item {
                id: legendItem
                required property string modelData
                required property int index
                readonly property int count: meter.totals.oneWay >= 1 ? 3 : 2
                width: meter.width / count
                height: entry.implicitHeight
                Row {
                    id: entry
                    readonly property string safety: legendItem.modelData
                    spacing: 6
                    anchors.left: legendItem.index === 0 ? parent.left : undefined
                    anchors.right: legendItem.index === legendItem.count - 1 ? parent.right : undefined
                    anchors.horizontalCenter: legendItem.index > 0 && legendItem.index < legendItem.count - 1 ? parent.horizontalCenter : undefined
                    readonly property real amount: safety === "oneWay" && meter.freed !== undefined ? meter.freed : meter.totals[safety]
                    opacity: safety !== "oneWay" && amount < 1 ? 0.4 : 1
                    SafetyMark {
                        safety: entry.safety
                        side: 8
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    Text {
                        textFormat: Text.PlainText
                        text: ByteUnitsStore.format(entry.amount)
                        font.pixelSize: 11
                        font.weight: Font.DemiBold
                        color: Scheme.palette.neutral.step12
                    }
                    Text {
                        textFormat: Text.PlainText
                        text: entry.safety === "safe" ? qsTr("safe") : entry.safety === "checkFirst" ? qsTr("check first") : meter.freed !== undefined ? qsTr("freed") : qsTr("one way")
                        font.pixelSize: 11
                        color: Scheme.palette.neutral.step11
                    }
                }
            }
        }
    }
}
