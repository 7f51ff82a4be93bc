import Kelvarin.Overview
import QtQuick
import Kelvarin.HUD

// A reclaim pin: the tier symbol and the size on a small chip, lifted on a stem when crowded.
// The symbol and the size are drawn in the layers the pins share, above every pin's chip: drawn
// pin by pin, each chip would stand between its neighbours' symbols and texts, and the scene graph
// would draw every pin's symbol and text on their own (two draws a pin instead of two in all).
Item {
    id: root

    property string size
    property string tier: "safe"
    property real lift: 0
    // Layers over the pins' own parent, at its origin.
    required property Item symbolLayer
    required property Item sizeLayer

    implicitWidth: chip.width
    implicitHeight: chip.height + lift

    Rectangle {
        id: chip

        anchors.horizontalCenter: parent.horizontalCenter
        width: symbol.width + 5 + sizeText.implicitWidth + 16
        height: 22
        radius: 7
        color: Qt.alpha(Scheme.palette.neutral.step1, 0.9)
        border.color: Scheme.palette.neutral.step8
    }

    Rectangle {
        anchors.horizontalCenter: parent.horizontalCenter
        y: chip.height
        visible: root.lift > 0
        width: 1
        height: root.lift
        color: Qt.alpha(Scheme.palette.neutral.step12, 0.6)
    }

    ReclaimMarkSymbol {
        id: symbol

        objectName: "reclaimPinSymbol"
        parent: root.symbolLayer
        visible: root.visible
        x: root.x + chip.x + 8
        y: root.y + Math.round((chip.height - height) / 2)
        tier: root.tier
    }

    Text {
        id: sizeText

        objectName: "reclaimPinSize"
        parent: root.sizeLayer
        visible: root.visible
        x: symbol.x + symbol.width + 5
        y: root.y + Math.round((chip.height - height) / 2)
        text: root.size
        font: HUDType.system(11, Font.DemiBold)
        color: Scheme.palette.neutral.step12
    }
}
