import QtQuick
import Kelvarin.HUD
import Kelvarin.Leftovers
import Kelvarin.Review

// No removed app left data: where the section looked, what it could not read, and "Check again".
Item {
    id: root

    required property LeftoversSection section

    objectName: "leftoversEmpty"

    Column {
        anchors.centerIn: parent
        width: Math.min(460, root.width - 40)
        spacing: 12

        Symbol {
            anchors.horizontalCenter: parent.horizontalCenter
            name: "checkmark.circle"
            size: 40
            color: Scheme.palette.success.step11
            Accessible.ignored: true
        }

        Text {
            textFormat: Text.PlainText
            anchors.horizontalCenter: parent.horizontalCenter
            text: qsTr("No leftovers from apps you removed")
            color: Scheme.palette.neutral.step12
            font.pixelSize: 22
            font.bold: true
        }

        Text {
            textFormat: Text.PlainText
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: qsTr("KELVARIN looked in Application Support, Caches, Containers, Preferences and the other places apps keep data.")
            color: Scheme.palette.neutral.step11
            font.pixelSize: 14
        }

        Text {
            textFormat: Text.PlainText
            objectName: "unreadableLine"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            visible: text !== ""
            text: root.section.unreadableLine
            color: Scheme.palette.warning.step11
            font.pixelSize: 12
        }

        // The kit's bordered button, drawn in the section's dark scheme.
        ReviewTextButton {
            objectName: "checkAgain"
            anchors.horizontalCenter: parent.horizontalCenter
            text: qsTr("Check again")
            onClicked: root.section.checkAgain()
        }
    }
}
