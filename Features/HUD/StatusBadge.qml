import QtQuick
import Kelvarin.HUD

// A small labelled capsule in a status tone; without a symbol it shows the tone's own.
Rectangle {
    id: root

    property string tone: "success"
    property string title
    property var symbol: undefined
    readonly property RampColors ramp: Scheme.palette.toneRamp(tone) ?? Scheme.palette.neutral

    implicitWidth: row.implicitWidth + 16
    implicitHeight: row.implicitHeight + 6
    radius: height / 2
    color: ramp.step3
    border.width: 1
    border.color: ramp.step6
    Accessible.name: title

    Row {
        id: row

        anchors.centerIn: parent
        spacing: 4

        Symbol {
            anchors.verticalCenter: parent.verticalCenter
            name: root.symbol === undefined ? Scheme.palette.toneSymbol(root.tone) : root.symbol
            color: root.ramp.step11
            size: 12
            Accessible.ignored: true
        }

        Text {
            textFormat: Text.PlainText
            text: root.title
            font: HUDType.callout
            color: root.ramp.step11
        }
    }
}
