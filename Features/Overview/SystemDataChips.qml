pragma ComponentBehavior: Bound

import Kelvarin.Overview
import QtQuick
import Qt5Compat.GraphicalEffects
import Kelvarin.HUD

// The System Data parts that have no place in the city (swap, snapshots, not identified), as
// chips that open their card.
Column {
    id: root

    property var chips: []

    signal select(string kind)

    objectName: "systemDataChips"
    visible: chips.length > 0
    spacing: 8
    layer.enabled: true
    layer.effect: DropShadow {
        color: Scheme.palette.neutral.step1
        radius: 8
        samples: 17
        transparentBorder: true
    }

    Text {
        textFormat: Text.PlainText
        text: qsTr("Not in the city")
        font: HUDType.system(12, Font.DemiBold)
        color: Scheme.palette.neutral.step11
    }

    Row {
        spacing: 10

        Repeater {
            model: root.chips

            Rectangle {
                id: chip

                required property var modelData

                objectName: "chip-" + modelData.kind
                width: chipRow.implicitWidth + 20
                height: 40
                radius: 12
                color: Scheme.palette.neutral.step2
                border.color: Scheme.palette.neutral.step6
                Accessible.role: Accessible.Button
                Accessible.name: modelData.summary
                Accessible.description: qsTr("Explains this part of System Data")
                Accessible.onPressAction: root.select(modelData.kind)

                Row {
                    id: chipRow

                    x: 8
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 8

                    SystemDataDisc {
                        kind: chip.modelData.kind
                        symbol: chip.modelData.symbol
                        side: 24
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    Text {
                        textFormat: Text.PlainText
                        anchors.verticalCenter: parent.verticalCenter
                        text: chip.modelData.title
                        font: HUDType.system(12, Font.Medium)
                        color: Scheme.palette.neutral.step12
                    }
                    Text {
                        textFormat: Text.PlainText
                        anchors.verticalCenter: parent.verticalCenter
                        text: chip.modelData.value
                        font: HUDType.callout
                        color: Scheme.palette.neutral.step11
                    }
                }

                HoverHandler {
                    id: chipHover
                }
                TapHandler {
                    onTapped: root.select(chip.modelData.kind)
                }
                ToolTipArea {
                    text: chip.modelData.summary
                    hovered: chipHover.hovered
                }
            }
        }
    }
}
