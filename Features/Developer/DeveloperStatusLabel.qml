import QtQuick
import Kelvarin.HUD

// A status in its long form, for the projects panel's groups.
Row {
    id: label

    // "text", "symbol", "ramp" (DeveloperLook::statusMap).
    required property var status
    readonly property RampColors ramp: Scheme.palette[label.status.ramp]

    spacing: 5
    Accessible.role: Accessible.StaticText
    Accessible.name: label.status.text

    Symbol {
        anchors.verticalCenter: parent.verticalCenter
        name: label.status.symbol
        size: 11
        width: 12
        height: 12
        color: label.ramp.step11
    }

    Text {
        textFormat: Text.PlainText
        text: label.status.text
        color: label.ramp.step11
        font: HUDType.system(12, Font.DemiBold)
        maximumLineCount: 1
        elide: Text.ElideRight
    }
}
