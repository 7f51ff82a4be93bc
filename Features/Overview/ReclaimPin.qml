import Kelvarin.Overview
import QtQuick
import Kelvarin.HUD

// A reclaim pin: the tier symbol and the size on a small chip, lifted on a stem when crowded.
// The symbol and the size are drawn in a layer the pins share, above every pin's chip: drawn pin
// by pin, each chip would stand between its neighbours' symbols and texts, and the scene graph
// would draw every pin's symbol and text on their own (two draws a pin instead of two in all).
Item {
    id: root

    property string size
    property string tier: "safe"
    property real lift: 0
    // A layer over the pins' own parent, at its origin.
    required property Item contentLayer

    implicitWidth: chip.width
    implicitHeight: chip.height + lift
    // Only the chip takes the pointer: a lifted pin's stem stands over the chips stacked beneath it.
    containmentMask: chip

    // A plate, not a Rectangle: a fraction of the vertices, and all chips are drawn in one batch.
    RoundedPlate {
        id: chip

        anchors.horizontalCenter: parent.horizontalCenter
        width: symbol.width + 5 + sizeText.implicitWidth + 16
        height: 22
        radius: 7
        color: Qt.alpha(Scheme.palette.neutral.step1, 0.9)
        borderColor: Scheme.palette.neutral.step8
        borderWidth: 1
    }

    Rectangle {
        anchors.horizontalCenter: parent.horizontalCenter
        y: chip.height
        visible: root.lift > 0
        width: 1
        height: root.lift
        color: Qt.alpha(Scheme.palette.neutral.step12, 0.6)
    }

    Row {
        parent: root.contentLayer
        visible: root.visible
        x: root.x + chip.x + 8
        y: root.y
        height: chip.height
        spacing: 5

        ReclaimMarkSymbol {
            id: symbol

            objectName: "reclaimPinSymbol"
            anchors.verticalCenter: parent.verticalCenter
            tier: root.tier
        }
        Text {
            id: sizeText
            textFormat: Text.PlainText

            objectName: "reclaimPinSize"
            anchors.verticalCenter: parent.verticalCenter
            text: root.size
            font: HUDType.system(11, Font.DemiBold)
            color: Scheme.palette.neutral.step12
        }
    }
}
