import Kelvarin.HUD
import QtQuick

// What stands in the place card's slot while nothing is focused.
Rectangle {
    objectName: "explorerEmptyCard"
    implicitWidth: 300
    radius: 16
    color: Scheme.palette.neutral.step2

    Column {
        anchors.centerIn: parent
        width: parent.width - 48
        spacing: 10

        Symbol {
            anchors.horizontalCenter: parent.horizontalCenter
            name: "sidebar.right"
            size: 26
            color: Scheme.palette.neutral.step9
        }

        Text {
            textFormat: Text.PlainText
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: qsTr("Select an item to see its details")
            font: HUDType.callout
            color: Scheme.palette.neutral.step11
        }
    }
}
