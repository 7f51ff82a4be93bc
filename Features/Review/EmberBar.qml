pragma ComponentBehavior: Bound

import Kelvarin.Review
import QtQuick
import Qt5Compat.GraphicalEffects
import Kelvarin.HUD

// A capsule burned to ash on its leading part; the rest is fire while lit.
Item {
    id: bar

    property real burned: 0
    property bool isLit: true
    readonly property real clamped: !(burned >= 0) ? 0 : Math.min(burned, 1)
    readonly property real burnedWidth: width * clamped
    readonly property bool pulses: isLit && !Theme.reduceMotion && !Theme.increasedContrast
    readonly property real phase: flicker.value

    Accessible.ignored: true

    // The fire's glow pulses with it; a still fire has none.
    RectangularGlow {
        visible: bar.pulses && bar.burnedWidth < bar.width
        x: bar.burnedWidth
        width: bar.width - bar.burnedWidth
        height: bar.height
        glowRadius: 6
        spread: 0
        cornerRadius: bar.height / 2 + glowRadius
        color: Scheme.palette.danger.faded(9, bar.phase * 0.55)
    }
    Item {
        id: body
        anchors.fill: parent
        layer.enabled: true
        layer.effect: OpacityMask {
            maskSource: Rectangle {
                width: body.width
                height: body.height
                radius: height / 2
            }
        }
        Rectangle {
            visible: bar.burnedWidth > 0
            width: bar.burnedWidth
            height: parent.height
            radius: height / 2
            color: Scheme.palette.neutral.step7
            opacity: 0.6
        }
        Rectangle {
            visible: bar.isLit && bar.burnedWidth < bar.width
            x: bar.burnedWidth
            width: bar.width - bar.burnedWidth
            height: parent.height
            radius: height / 2
            opacity: bar.pulses ? bar.phase : 1
            gradient: EmberGradient {
            }
        }
    }
    Rectangle {
        anchors.fill: parent
        visible: !bar.isLit || Theme.increasedContrast
        radius: height / 2
        color: "transparent"
        border.color: Scheme.palette.danger.step7
        border.width: 1.5
    }
    AmbientPulse {
        id: flicker
        item: bar
        running: bar.pulses
        keys: [1.0, 0.82, 0.95]
        segment: 0.45
    }
}
