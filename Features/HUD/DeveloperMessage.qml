import QtQuick
import Kelvarin.HUD

// The centred message a screen shows in place of its content: an optional symbol, the title, an
// optional explanation and the controls declared inside it under them (none when the screen offers
// no action). Declared in place, a control reaches the ids of the screen that declares it.
Item {
    id: root

    property string symbol
    property string title
    property string detail
    default property alias controls: controlSlot.data

    objectName: "developerMessage"
    Accessible.role: Accessible.StaticText
    Accessible.name: detail !== "" ? title + ", " + detail : title

    Column {
        anchors.centerIn: parent
        spacing: 12

        Symbol {
            anchors.horizontalCenter: parent.horizontalCenter
            visible: root.symbol !== ""
            name: root.symbol
            size: 30
            color: Scheme.palette.neutral.step11
        }

        Text {
            textFormat: Text.PlainText
            objectName: "messageTitle"
            anchors.horizontalCenter: parent.horizontalCenter
            text: root.title
            font: HUDType.system(20, Font.DemiBold)
            color: Scheme.palette.neutral.step12
        }

        Text {
            objectName: "messageDetail"
            anchors.horizontalCenter: parent.horizontalCenter
            visible: root.detail !== ""
            width: Math.min(implicitWidth, 420)
            text: root.detail
            // Details carry outside text (an error's description): never read as markup.
            textFormat: Text.PlainText
            wrapMode: Text.WordWrap
            horizontalAlignment: Text.AlignHCenter
            font: HUDType.callout
            color: Scheme.palette.neutral.step11
        }

        Item {
            anchors.horizontalCenter: parent.horizontalCenter
            visible: controlSlot.children.length > 0
            width: controlSlot.width
            height: controlSlot.height + 6

            Item {
                id: controlSlot

                y: 6
                width: childrenRect.width
                height: childrenRect.height
            }
        }
    }
}
