pragma ComponentBehavior: Bound

import Kelvarin.Overview
import QtQuick
import Kelvarin.HUD

// The System Data lens's pins: one per named part at its largest place, in kept delegates moved in
// place as the camera moves; a click opens its card.
Item {
    id: root

    required property OverviewModel model
    readonly property alias presenter: presenter

    objectName: "systemDataPins"
    visible: presenter.isShown

    LensPins {
        id: presenter

        lens: "systemData"
        model: root.model
        width: root.width
        height: root.height
    }

    Repeater {
        model: presenter.pins

        SystemDataPin {
            id: pin

            required property real pinX
            required property real pinY
            required property string kind
            required property string help
            required property bool shown
            required title
            required value
            required lift

            objectName: "systemDataPin-" + kind
            visible: shown
            x: pinX - width / 2
            y: pinY - height / 2
            Accessible.role: Accessible.Button
            Accessible.name: help
            Accessible.description: qsTr("Explains this part of System Data")
            Accessible.onPressAction: root.model.selectSystemDataPart(kind)

            HoverHandler {
                id: hover
            }
            TapHandler {
                onTapped: root.model.selectSystemDataPart(pin.kind)
            }
            ToolTipArea {
                objectName: "systemDataPinTip"
                text: pin.help
                // A slot hidden under the pointer keeps its hover: its tip goes with it.
                hovered: hover.hovered && pin.shown
            }
        }
    }
}
