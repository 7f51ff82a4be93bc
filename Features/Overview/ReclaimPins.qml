pragma ComponentBehavior: Bound

import Kelvarin.Overview
import QtQuick
import Kelvarin.HUD

// The reclaim lens's pins over the city: the presenter's rows are kept delegates, moved in place
// as the camera moves and hidden while no pin needs them. A click opens the place's rule where it
// is cleaned.
Item {
    id: root

    // Without a model the presenter is given its scene by hand (the frame benchmark).
    property OverviewModel model
    readonly property alias presenter: presenter

    objectName: "reclaimPins"
    visible: presenter.isShown

    LensPins {
        id: presenter

        lens: "reclaim"
        model: root.model
        width: root.width
        height: root.height
    }

    // The pins and their chips, then every symbol and size: see ReclaimPin.
    Item {
        anchors.fill: parent

        Repeater {
            model: presenter.pins

            ReclaimPin {
                id: pin

                // A node id reaches 2^32: a QML int would wrap it.
                required property real node
                required property real pinX
                required property real pinY
                required property string help
                required property bool shown
                required size
                required tier
                required lift

                objectName: "reclaimPin"
                visible: shown
                // Whole points: the plates, symbols and sizes stay sharp.
                x: Math.round(pinX - width / 2)
                y: Math.round(pinY - height / 2)
                contentLayer: contents
                Accessible.role: Accessible.Button
                Accessible.name: help
                Accessible.description: qsTr("Opens it in Developer")
                Accessible.onPressAction: root.model?.openReclaimPin(node)

                HoverHandler {
                    id: hover
                }
                TapHandler {
                    onTapped: root.model?.openReclaimPin(pin.node)
                }
                ToolTipArea {
                    objectName: "reclaimPinTip"
                    text: pin.help
                    // A slot hidden under the pointer keeps its hover: its tip goes with it.
                    hovered: hover.hovered && pin.shown
                }
            }
        }
    }
    Item {
        id: contents

        anchors.fill: parent
    }
}
