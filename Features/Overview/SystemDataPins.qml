pragma ComponentBehavior: Bound

import Kelvarin.Overview
import QtQuick
import Kelvarin.HUD

// The System Data lens's pins: one per named part at its largest place; a click opens its card.
Item {
    id: root

    required property OverviewModel model
    readonly property var pins: model.pinsVersion >= 0 ? model.systemDataPins(width, height) : []

    objectName: "systemDataPins"

    Repeater {
        model: root.pins

        SystemDataPin {
            id: pin

            required property var modelData

            objectName: "systemDataPin-" + modelData.kind
            x: modelData.x - width / 2
            y: modelData.y - height / 2
            title: modelData.title
            value: modelData.value
            lift: modelData.lift
            Accessible.role: Accessible.Button
            Accessible.name: modelData.summary
            Accessible.description: qsTr("Explains this part of System Data")
            Accessible.onPressAction: root.model.selectSystemDataPart(modelData.kind)

            HoverHandler { id: hover }
            TapHandler { onTapped: root.model.selectSystemDataPart(pin.modelData.kind) }
            ToolTipArea { text: pin.modelData.summary; hovered: hover.hovered }
        }
    }
}
