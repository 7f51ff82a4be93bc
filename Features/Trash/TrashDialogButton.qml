import QtQuick
import Kelvarin.HUD

// A wide button of the Trash dialogs, drawn in the page's dark scheme.
Rectangle {
    id: button

    property alias text: label.text
    property color fill: Scheme.palette.neutral.step5
    property color ink: Scheme.palette.neutral.step12
    signal clicked

    implicitWidth: label.implicitWidth + 40
    implicitHeight: 34
    radius: 8
    color: tap.pressed ? Qt.darker(fill, 1.2) : fill
    Accessible.role: Accessible.Button
    Accessible.name: text
    Accessible.onPressAction: button.clicked()

    Text {
        id: label
        textFormat: Text.PlainText
        anchors.centerIn: parent
        font.pixelSize: 14
        font.weight: Font.DemiBold
        color: button.ink
    }
    TapHandler {
        id: tap
        onTapped: button.clicked()
    }
}
