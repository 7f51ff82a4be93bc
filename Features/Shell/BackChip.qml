import QtQuick
import QtQuick.Controls
import Kelvarin.HUD
import Kelvarin.Shell

// Leads back to the Overview after a trip; names where the trip began.
IslandBackground {
    id: chip
    objectName: "backChip"

    property string origin
    readonly property var palette: Theme.darkPalette
    signal back

    implicitWidth: row.implicitWidth + 28
    width: Math.min(implicitWidth, 320)

    Row {
        id: row
        x: 14
        width: chip.width - 28
        anchors.verticalCenter: parent.verticalCenter
        spacing: 6
        Symbol { anchors.verticalCenter: parent.verticalCenter; name: "chevron.left"; size: 11; color: chip.palette.neutral.step12 }
        Text {
            id: overview
            anchors.verticalCenter: parent.verticalCenter
            text: qsTr("Overview")
            font.pixelSize: 13
            font.weight: Font.DemiBold
            color: chip.palette.neutral.step12
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, row.width - overview.width - 23)
            visible: chip.origin.length > 0
            text: chip.origin
            elide: Text.ElideRight
            font.pixelSize: 13
            color: chip.palette.neutral.step11
        }
    }
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        onClicked: chip.back()
    }
    ShellToolTip { visible: area.containsMouse; text: qsTr("Back to the Overview") }
    Accessible.role: Accessible.Button
    Accessible.name: ShellTexts.backChipLabel(chip.origin)
}
