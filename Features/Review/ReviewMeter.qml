pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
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
    // One entry of the legend: the mark, the figure and the word, which elides when the entry is
    // given less than its own width.
    component LegendEntry: Item {
        id: entry
        required property string safety
        required property real amount
        required property string label
        objectName: "legendEntry"
        // Whole pixels: the layout rounds, and a word a fraction too narrow elides.
        implicitWidth: Math.ceil(wordText.x + wordText.implicitWidth)
        implicitHeight: Math.max(figure.implicitHeight, wordText.implicitHeight)
        clip: true
        opacity: safety !== "oneWay" && amount < 1 ? 0.4 : 1
        SafetyMark {
            id: mark
            safety: entry.safety
            side: 8
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            id: figure
            x: mark.width + 6
            anchors.verticalCenter: parent.verticalCenter
            textFormat: Text.PlainText
            text: ByteUnitsStore.format(entry.amount)
            font.pixelSize: 11
            font.weight: Font.DemiBold
            color: Scheme.palette.neutral.step12
        }
        Text {
            id: wordText
            x: figure.x + figure.implicitWidth + 6
            width: Math.max(0, entry.width - x)
            anchors.verticalCenter: parent.verticalCenter
            textFormat: Text.PlainText
            text: entry.label
            elide: Text.ElideRight
            font.pixelSize: 11
            color: Scheme.palette.neutral.step11
        }
    }

    // The first entry at the left, the last at the right, the one-way entry between them; flexible
    // spaces of at least 8 pt keep them apart, so they never touch. Short of room, only the widest
    // entries give way, down to an equal width, so a short one stays whole.
    RowLayout {
        id: legend
        objectName: "meterLegend"
        readonly property bool showsOneWay: meter.totals.oneWay >= 1
        readonly property real widest: {
            const widths = [safeEntry.implicitWidth, checkFirstEntry.implicitWidth];
            if (showsOneWay)
                widths.push(oneWayEntry.implicitWidth);
            widths.sort((a, b) => a - b);
            let room = width - 8 * (widths.length - 1);
            for (let i = 0; i < widths.length; ++i) {
                const share = room / (widths.length - i);
                if (widths[i] > share)
                    return Math.max(0, Math.floor(share));
                room -= widths[i];
            }
            return Infinity;
        }
        width: meter.width
        spacing: 0
        LegendEntry {
            id: safeEntry
            Layout.preferredWidth: Math.min(implicitWidth, legend.widest)
            safety: "safe"
            amount: meter.totals.safe
            label: qsTr("safe")
        }
        Item {
            Layout.fillWidth: true
            Layout.minimumWidth: 8
        }
        LegendEntry {
            id: oneWayEntry
            Layout.preferredWidth: Math.min(implicitWidth, legend.widest)
            safety: "oneWay"
            amount: meter.freed !== undefined ? meter.freed : meter.totals.oneWay
            label: meter.freed !== undefined ? qsTr("freed") : qsTr("one way")
            visible: parent.showsOneWay
        }
        Item {
            visible: parent.showsOneWay
            Layout.fillWidth: true
            Layout.minimumWidth: 8
        }
        LegendEntry {
            id: checkFirstEntry
            Layout.preferredWidth: Math.min(implicitWidth, legend.widest)
            safety: "checkFirst"
            amount: meter.totals.checkFirst
            label: qsTr("check first")
        }
    }
}
