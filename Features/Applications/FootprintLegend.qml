pragma ComponentBehavior: Bound

import QtQuick
import Kelvarin.HUD
import "AppColors.js" as AppColors

// What each tag a card uses means, one row per kind.
Column {
    id: legend

    property var kinds: []

    spacing: 6
    Accessible.role: Accessible.StaticText

    Repeater {
        model: legend.kinds
        Row {
            id: legendRow
            required property var modelData
            spacing: 8
            Item {
                width: 14
                height: 14
                Symbol {
                    anchors.centerIn: parent
                    name: legendRow.modelData.symbol
                    size: 10
                    color: AppColors.of(Scheme.palette, legendRow.modelData.color)
                }
            }
            Text {
                textFormat: Text.PlainText
                text: legendRow.modelData.label
                font.pixelSize: 12
                font.weight: Font.DemiBold
                color: Scheme.palette.neutral.step11
            }
            Text {
                textFormat: Text.PlainText
                width: Math.max(0, legend.width - x)
                wrapMode: Text.Wrap
                text: legendRow.modelData.help
                font.pixelSize: 12
                color: Scheme.palette.neutral.step9
            }
        }
    }
}
