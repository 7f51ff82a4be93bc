import Kelvarin.Review
import QtQuick
import Kelvarin.HUD

// A plain text button of the tray: bordered, prominent (filled) or link style.
Rectangle {
    id: button

    property string text: ""
    property string kind: "bordered" // "prominent", "link", "destructive"
    property bool busy: false
    signal clicked

    readonly property HUDPalette ramps: Scheme.palette
    implicitWidth: kind === "link" ? label.implicitWidth : label.implicitWidth + 28
    implicitHeight: kind === "link" ? label.implicitHeight : label.implicitHeight + 12
    radius: 7
    opacity: enabled ? 1 : 0.45
    color: kind === "prominent" ? ramps.accent.step9 : kind === "destructive" ? ramps.danger.step9 : kind === "link" ? "transparent" : (tap.pressed ? ramps.neutral.step5 : ramps.neutral.step3)
    border.width: kind === "bordered" ? 1 : 0
    border.color: ramps.neutral.step7
    // Kept while it holds the focus: Qt refuses to turn it off on the active focus item.
    activeFocusOnTab: enabled || activeFocus

    Accessible.role: Accessible.Button
    Accessible.name: text
    Accessible.onPressAction: if (enabled)
        clicked()

    Text {
        id: label
        textFormat: Text.PlainText
        anchors.centerIn: parent
        visible: !button.busy
        text: button.text
        font.pixelSize: 13
        font.weight: button.kind === "link" ? Font.Medium : Font.DemiBold
        color: button.kind === "prominent" ? button.ramps.accent.onSolid : button.kind === "destructive" ? button.ramps.danger.onSolid : button.kind === "link" ? button.ramps.accent.step11 : button.ramps.neutral.step12
        Accessible.ignored: true
    }
    BusyDots {
        anchors.centerIn: parent
        visible: button.busy
        color: label.color
    }
    TapHandler {
        id: tap
        onTapped: button.clicked()
    }
    Keys.onSpacePressed: button.clicked()
}
