import QtQuick
import Kelvarin.HUD

// The centred message of a section's empty, missing or failed state: a symbol, a title, a
// detail and, below them, whatever control the caller puts inside.
Item {
    id: message

    property string symbol: ""
    property string title: ""
    property string detail: ""
    default property alias control: controlSlot.data

    Accessible.role: Accessible.StaticText
    Accessible.name: detail !== "" ? title + ", " + detail : title

    Column {
        anchors.centerIn: parent
        width: Math.min(420, message.width - 40)
        spacing: 10

        Symbol {
            anchors.horizontalCenter: parent.horizontalCenter
            visible: message.symbol !== ""
            name: message.symbol
            size: 34
            color: Scheme.palette.neutral.step11
        }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: message.title
            font.pixelSize: 17
            font.weight: Font.DemiBold
            color: Scheme.palette.neutral.step12
        }
        Text {
            width: parent.width
            visible: message.detail !== ""
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            textFormat: Text.PlainText
            text: message.detail
            font.pixelSize: 12
            color: Scheme.palette.neutral.step11
        }
        Item {
            id: controlSlot
            anchors.horizontalCenter: parent.horizontalCenter
            width: childrenRect.width
            height: childrenRect.height
        }
    }
}
