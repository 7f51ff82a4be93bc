pragma ComponentBehavior: Bound

import Kelvarin.Overview
import QtQuick
import Kelvarin.HUD

// The reclaim lens's pins over the city, placed by the model for this layer's size whenever the
// marks' labels move. A click opens the place's rule where it is cleaned.
Item {
    id: root

    required property OverviewModel model
    readonly property var pins: model.pinsVersion >= 0 ? model.reclaimPins(width, height) : []

    objectName: "reclaimPins"

    Repeater {
        model: root.pins

        ReclaimPin {
            id: pin

            required property var modelData

            objectName: "reclaimPin"
            x: modelData.x - width / 2
            y: modelData.y - height / 2
            size: modelData.size
            tier: modelData.tier
            lift: modelData.lift
            Accessible.role: Accessible.Button
            Accessible.name: modelData.help
            Accessible.description: qsTr("Opens it in Developer")
            Accessible.onPressAction: root.model.openReclaimPin(modelData.node)

            HoverHandler { id: hover }
            TapHandler { onTapped: root.model.openReclaimPin(pin.modelData.node) }
            ToolTipArea { text: pin.modelData.help; hovered: hover.hovered }
        }
    }
}
