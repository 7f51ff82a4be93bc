pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Kelvarin.HUD
import Kelvarin.Leftovers

// What removed apps left, large, and the four filter chips with their counts: beside the total
// while both fit, else below it.
Item {
    id: root

    required property LeftoversSection section
    readonly property bool isWide: summary.implicitWidth + 24 + 12 + chips.implicitWidth <= width

    objectName: "leftoverHeader"
    implicitHeight: isWide ? Math.max(summary.implicitHeight, chips.implicitHeight) : summary.implicitHeight + 14 + chips.implicitHeight

    function tint(name) {
        if (name === "neutral")
            return Scheme.palette.neutral.step12;
        if (name === "warning")
            return Scheme.palette.warning.step11;
        return Scheme.palette[name];
    }

    Column {
        id: summary

        objectName: "headerSummary"
        spacing: 6
        Accessible.role: Accessible.StaticText
        Accessible.name: root.section.sizeNumber + " " + root.section.sizeUnit + ", " + root.section.countLine

        Row {
            spacing: 4

            Text {
                id: number
                textFormat: Text.PlainText

                objectName: "sizeNumber"
                text: root.section.sizeNumber
                color: Scheme.palette.neutral.step12
                font.pixelSize: 40
                font.bold: true
            }

            Text {
                textFormat: Text.PlainText
                objectName: "sizeUnit"
                anchors.baseline: number.baseline
                visible: text !== ""
                text: root.section.sizeUnit
                color: Scheme.palette.neutral.step11
                font.pixelSize: 22
                font.weight: Font.DemiBold
            }
        }

        Text {
            textFormat: Text.PlainText
            objectName: "countLine"
            text: root.section.countLine
            color: Scheme.palette.neutral.step11
            font.pixelSize: 14
        }
    }

    Row {
        id: chips

        objectName: "headerChips"
        x: root.isWide ? root.width - width : 0
        y: root.isWide ? summary.implicitHeight - height : summary.implicitHeight + 14
        spacing: 6

        Repeater {
            model: root.section.chips

            LargeFilesChip {
                id: chip

                required property var modelData

                objectName: "filterChip_" + modelData.filter
                anchors.verticalCenter: chips.verticalCenter
                title: modelData.title
                symbol: modelData.symbol
                color: root.tint(modelData.tint)
                isOn: modelData.isOn
                isNeutral: modelData.isNeutral
                onClicked: root.section.chooseFilter(modelData.filter)

                ToolTip.visible: chip.isHovered
                ToolTip.text: modelData.explanation
            }
        }
    }
}
