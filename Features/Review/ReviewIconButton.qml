import Kelvarin.Review
import QtQuick
import QtQuick.Controls
import Kelvarin.HUD

// A round icon button of the tray (close, show in folder): a bold symbol on a quiet circle.
Rectangle {
    id: button

    property string symbol: "xmark"
    property string label: ""
    signal clicked

    implicitWidth: 26
    implicitHeight: 26
    radius: 13
    color: tap.pressed ? Scheme.palette.neutral.step6 : Scheme.palette.neutral.step4
    activeFocusOnTab: true
    Accessible.role: Accessible.Button
    Accessible.name: label
    Accessible.onPressAction: clicked()

    Symbol {
        anchors.centerIn: parent
        name: button.symbol
        size: 11
        color: Scheme.palette.neutral.step12
    }
    TapHandler {
        id: tap
        onTapped: button.clicked()
    }
    HoverHandler {
        id: hover
    }
    ToolTip.visible: hover.hovered
    ToolTip.text: label
    Keys.onSpacePressed: clicked()
}
