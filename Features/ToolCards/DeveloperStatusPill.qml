import QtQuick
import Kelvarin.HUD

// A status in the item row's column: the short word and its symbol on a capsule of the status's
// ramp; the tooltip and the spoken label give the long text.
Rectangle {
    id: pill

    // "text", "shortText", "symbol", "ramp" (DeveloperLook::statusMap).
    required property var status
    readonly property RampColors ramp: Scheme.palette[pill.status.ramp]

    objectName: "developerStatusPill"
    implicitWidth: content.implicitWidth + 18
    implicitHeight: content.implicitHeight + 6
    radius: height / 2
    color: ramp.step3
    Accessible.role: Accessible.StaticText
    Accessible.name: pill.status.text

    Row {
        id: content

        anchors.centerIn: parent
        spacing: 4

        Symbol {
            anchors.verticalCenter: parent.verticalCenter
            name: pill.status.symbol
            size: 9
            width: 10
            height: 10
            color: pill.ramp.step11
        }

        Text {
            textFormat: Text.PlainText
            text: pill.status.shortText
            color: pill.ramp.step11
            font: HUDType.system(10, Font.DemiBold)
            maximumLineCount: 1
        }
    }

    HoverHandler {
        id: hover
    }

    // Made on hover: most pills are never pointed at.
    Loader {
        anchors.fill: parent
        active: hover.hovered
        sourceComponent: ToolTipArea {
            hovered: true
            text: pill.status.text
        }
    }
}
