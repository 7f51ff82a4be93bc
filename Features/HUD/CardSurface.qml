import QtQuick
import Qt5Compat.GraphicalEffects
import Kelvarin.HUD

// The surface a floating card draws on: a rounded panel over a soft shadow that falls below it.
Item {
    property alias radius: background.radius

    RectangularGlow {
        objectName: "cardShadow"
        anchors.fill: background
        anchors.topMargin: 8
        anchors.bottomMargin: -8
        glowRadius: 24
        spread: 0
        cornerRadius: background.radius + glowRadius
        color: Qt.alpha(Scheme.palette.neutral.step1, 0.6)
    }

    Rectangle {
        id: background

        anchors.fill: parent
        radius: 16
        color: Scheme.palette.neutral.step2
        border.width: 1
        border.color: Scheme.palette.neutral.step6
    }
}
