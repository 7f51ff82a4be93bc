import QtQuick
import Qt5Compat.GraphicalEffects
import Kelvarin.HUD

// The dark capsule behind every toolbar island, dark whatever the window's appearance.
Item {
    id: island

    default property alias content: holder.data
    readonly property HUDPalette palette: Theme.darkPalette

    implicitHeight: 38
    implicitWidth: Math.max(38, holder.childrenRect.width)
    height: 38

    RectangularGlow {
        anchors.fill: capsule
        anchors.topMargin: 5
        anchors.bottomMargin: -5
        glowRadius: 10
        cornerRadius: 19 + glowRadius
        color: island.palette.neutral.faded(1, Theme.increasedContrast ? 0 : 0.45)
    }

    UltraThinMaterial {
        anchors.fill: capsule
        radius: capsule.radius
    }

    Rectangle {
        id: capsule
        anchors.fill: parent
        radius: height / 2
        color: island.palette.neutral.faded(3, Theme.reduceTransparency ? 1 : 0.72)
        border.width: Theme.increasedContrast ? 1 : 0
        border.color: island.palette.neutral.faded(12, 0.7)
    }

    Item {
        id: holder
        anchors.fill: parent
    }
}
