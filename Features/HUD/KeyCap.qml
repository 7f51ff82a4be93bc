import QtQuick
import Kelvarin.HUD

// A keyboard key shown beside a HUD action ("Return", "Space", "esc"); decorative.
Item {
    id: root

    property string text
    property string tone: "signal"
    readonly property RampColors ramp: tone === "warning" ? Scheme.palette.warning : Scheme.palette.signal

    implicitWidth: Math.max(30, label.implicitWidth + 14)
    implicitHeight: Math.max(24, label.implicitHeight)
    Accessible.ignored: true

    Text {
        id: label
        textFormat: Text.PlainText

        anchors.centerIn: parent
        text: root.text
        font: HUDType.label
        color: root.ramp.step9
    }

    Rectangle {
        anchors.fill: parent
        color: "transparent"
        border.width: 1
        border.color: root.ramp.faded(9, 0.45)
    }
}
