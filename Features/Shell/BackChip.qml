import QtQuick
import QtQuick.Controls
import Kelvarin.HUD
import Kelvarin.Shell

// Leads back to the Overview after a trip; names where the trip began.
IslandBackground {
    id: chip
    objectName: "backChip"

    property string origin
    readonly property HUDPalette palette: Theme.darkPalette
    signal back

    // Widths come from the texts' natural widths, measured apart from the shown texts, so the
    // origin elides without a layout loop.
    readonly property real fixedWidth: 14 + chevron.width + 6 + Math.ceil(overviewMetrics.advanceWidth) + 14
    implicitWidth: Math.min(fixedWidth + (origin.length > 0 ? 6 + Math.ceil(originMetrics.advanceWidth) : 0), 320)
    width: implicitWidth

    TextMetrics {
        id: overviewMetrics
        text: overview.text
        font: overview.font
    }
    TextMetrics {
        id: originMetrics
        text: chip.origin
        font: originText.font
    }
    Symbol {
        id: chevron
        x: 14
        anchors.verticalCenter: parent.verticalCenter
        name: "chevron.left"
        size: 11
        color: chip.palette.neutral.step12
    }
    Text {
        id: overview
        textFormat: Text.PlainText
        x: chevron.x + chevron.width + 6
        anchors.verticalCenter: parent.verticalCenter
        text: qsTr("Overview")
        font.pixelSize: 13
        font.weight: Font.DemiBold
        color: chip.palette.neutral.step12
    }
    Text {
        id: originText
        textFormat: Text.PlainText
        x: overview.x + Math.ceil(overviewMetrics.advanceWidth) + 6
        width: Math.max(0, chip.width - chip.fixedWidth - 6)
        anchors.verticalCenter: parent.verticalCenter
        visible: chip.origin.length > 0
        text: chip.origin
        elide: Text.ElideRight
        font.pixelSize: 13
        color: chip.palette.neutral.step11
    }
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        onClicked: chip.back()
    }
    ShellToolTip {
        visible: area.containsMouse
        text: qsTr("Back to the Overview")
    }
    Accessible.role: Accessible.Button
    Accessible.name: ShellTexts.backChipLabel(chip.origin)
}
