import QtQuick
import Kelvarin.HUD
import Kelvarin.Resources
import Kelvarin.Review

// While a tool deletes an item: an ember bar burning down as its space is freed.
Column {
    id: line
    property var freeing: ({})
    spacing: 8
    Accessible.role: Accessible.ProgressBar
    Accessible.name: label.text
    EmberBar {
        width: line.width
        height: 10
        isLit: true
        burned: ReviewSelectionFacts.freeingFraction(line.freeing.bytes || 0, line.freeing.total || 0)
        Behavior on burned  {
            enabled: !Theme.reduceMotion
            NumberAnimation {
                duration: 450
                easing.type: Easing.OutCubic
            }
        }
    }
    Text {
        id: label
        textFormat: Text.PlainText
        text: (line.freeing.tool || "") !== "" ? qsTr("%1 is freeing %2").arg(line.freeing.tool).arg(ByteUnitsStore.format(line.freeing.bytes || 0)) : qsTr("Freeing %1").arg(ByteUnitsStore.format(line.freeing.bytes || 0))
        font.pixelSize: 12
        font.weight: Font.DemiBold
        color: Scheme.palette.danger.step11
    }
}
