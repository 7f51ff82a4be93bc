import QtQuick
import Kelvarin.HUD

// The centred message a screen shows in place of its content: an optional symbol, the title, an
// optional explanation and a control under them (none when the screen offers no action).
Item {
    id: root

    property string symbol
    property string title
    property string detail
    property Component control: null

    objectName: "developerMessage"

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
            wrapMode: Text.WordWrap
            horizontalAlignment: Text.AlignHCenter
            font: HUDType.callout
            color: Scheme.palette.neutral.step11
        }

        Item {
            anchors.horizontalCenter: parent.horizontalCenter
            visible: root.control !== null
            width: controlLoader.width
            height: controlLoader.height + 6

            Loader {
                id: controlLoader

                y: 6
                active: root.control !== null
                sourceComponent: root.control
            }
        }
    }
}
