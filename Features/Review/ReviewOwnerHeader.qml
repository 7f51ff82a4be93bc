import Kelvarin.Review
import QtQuick
import Kelvarin.HUD
import Kelvarin.Resources

// The header of one application's or project's block in the tray: its icon, name, a bar of how
// much of it is selected, and the selected size (the selected bytes of its groups, not their sizes).
Item {
    id: header

    property string ownerName: ""
    property string ownerIcon: ""
    property real bytes: 0
    property real selectedBytes: 0
    readonly property real divisor: bytes > 1 ? bytes : 1

    implicitHeight: content.implicitHeight + 14 + 8
    implicitWidth: 380
    Accessible.role: Accessible.StaticText
    Accessible.name: ownerName + ", " + size.text

    Row {
        id: content
        x: 6
        y: 14
        width: parent.width - 12
        spacing: 12
        ItemIcon {
            side: 34
            ownerName: header.ownerName
            ownerIcon: header.ownerIcon
            symbol: "folder"
            anchors.verticalCenter: parent.verticalCenter
        }
        Column {
            anchors.verticalCenter: parent.verticalCenter
            spacing: 6
            width: content.width - 34 - size.width - 24
            Text {
                width: parent.width
                text: header.ownerName
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.pixelSize: 13
                font.weight: Font.Bold
                color: Scheme.palette.neutral.step12
            }
            Rectangle {
                width: 160
                height: 5
                radius: 2.5
                color: Scheme.palette.neutral.step5
                Accessible.ignored: true
                Rectangle {
                    height: parent.height
                    radius: 2.5
                    width: parent.width * Math.min(header.selectedBytes / header.divisor, 1)
                    color: Scheme.palette.accent.step11
                }
            }
        }
        Text {
            id: size
            textFormat: Text.PlainText
            anchors.verticalCenter: parent.verticalCenter
            text: ByteUnitsStore.format(header.selectedBytes)
            font.pixelSize: 17
            font.weight: Font.Bold
            color: Scheme.palette.neutral.step12
        }
    }
}
