import Kelvarin.Review
import QtQuick
import Kelvarin.HUD

// The square icon of a Review label: the owner application's icon from the desktop's theme, else
// the label's symbol on a neutral circle.
Item {
    id: icon

    property string symbol: ""
    property string ownerName: ""
    property string ownerPath: ""
    property real side: 32

    implicitWidth: side
    implicitHeight: side
    Accessible.ignored: true

    Image {
        id: appIcon
        anchors.fill: parent
        visible: status === Image.Ready
        source: icon.ownerName !== "" ? "image://theme/" + icon.ownerName.toLowerCase() : ""
        sourceSize: Qt.size(icon.side * 2, icon.side * 2)
        asynchronous: true
    }
    Rectangle {
        anchors.fill: parent
        visible: !appIcon.visible
        radius: width / 2
        color: Scheme.palette.neutral.step4
        Symbol {
            id: glyph
            anchors.centerIn: parent
            name: icon.symbol !== "" ? icon.symbol : "doc"
            size: icon.side * 0.46
            color: Scheme.palette.neutral.step11
            visible: known
        }
        Text {
            anchors.centerIn: parent
            visible: !glyph.known
            text: (icon.ownerName !== "" ? icon.ownerName : "?").charAt(0).toUpperCase()
            font.pixelSize: icon.side * 0.46
            font.weight: Font.DemiBold
            color: Scheme.palette.neutral.step11
        }
    }
}
