import QtQuick
import QtQuick.Controls
import Kelvarin.HUD

// The selection bars' "Add to Review": a filled accent capsule with the tray symbol, half faded
// while it cannot be pressed.
Button {
    id: button

    leftPadding: 14
    rightPadding: 14
    height: 36
    text: qsTr("Add to Review")

    contentItem: Row {
        spacing: 6

        Symbol {
            anchors.verticalCenter: parent.verticalCenter
            name: "tray.full"
            color: Scheme.palette.accent.onSolid
            size: 13
        }

        Text {
            textFormat: Text.PlainText
            anchors.verticalCenter: parent.verticalCenter
            text: button.text
            color: Scheme.palette.accent.onSolid
            font.pixelSize: 13
            font.weight: Font.DemiBold
        }
    }

    background: Rectangle {
        radius: height / 2
        color: Scheme.palette.accent.step9
        opacity: button.enabled ? 1 : 0.5
    }
}
