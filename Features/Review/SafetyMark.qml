pragma ComponentBehavior: Bound

import Kelvarin.Review
import QtQuick
import Qt5Compat.GraphicalEffects
import Kelvarin.HUD

// The glyph of a safety class: a glowing dot (safe), a glowing flame in the ember colours (one
// way) or a ring (check first). The text beside it carries the meaning, so it is hidden from
// accessibility.
Item {
    id: mark

    property string safety: "safe"
    property real side: 8
    readonly property HUDPalette ramps: Scheme.palette
    readonly property bool glows: !Theme.increasedContrast

    implicitWidth: safety === "oneWay" ? side * 1.4 : side
    implicitHeight: implicitWidth
    Accessible.ignored: true

    ReviewGlow {
        id: dotGlow
        anchors.centerIn: parent
        width: mark.side + 2 * dotGlow.radius
        height: width
        visible: mark.safety === "safe" && mark.glows
        radius: mark.side * 0.5
        samples: 9
        spread: 0.5
        color: mark.ramps.success.faded(9, 0.7)
        discSide: mark.side
    }
    Rectangle {
        id: dot
        visible: mark.safety === "safe"
        anchors.fill: parent
        radius: width / 2
        color: mark.ramps.success.step9
    }

    // The flame takes the ember colours through its symbol's layer; its glow is drawn apart, under
    // it, from the symbol's shape.
    Item {
        id: flameGlow
        visible: mark.safety === "oneWay"
        anchors.fill: parent
        // Around the symbol where it stands (its centring rounds to whole points).
        ReviewGlow {
            id: flameShine
            x: flame.x - flameShine.radius
            y: flame.y - flameShine.radius
            width: flame.width + 2 * flameShine.radius
            height: flame.height + 2 * flameShine.radius
            visible: mark.glows
            radius: mark.side * 0.5
            samples: 9
            spread: 0.5
            color: mark.ramps.danger.faded(9, 0.6)
            symbol: "flame.fill"
            symbolSize: flame.size
        }
        Symbol {
            id: flame
            anchors.centerIn: parent
            name: "flame.fill"
            size: mark.side * 1.35
            width: size
            height: size
            color: mark.ramps.danger.step9
            layer.enabled: flameGlow.visible
            layer.effect: LinearGradient {
                start: Qt.point(0, 0)
                end: Qt.point(flame.width, 0)
                gradient: EmberGradient {
                }
            }
        }
    }

    Rectangle {
        visible: mark.safety === "checkFirst"
        anchors.fill: parent
        radius: width / 2
        color: "transparent"
        border.color: mark.ramps.warning.step9
        border.width: Math.max(mark.side / 5, 1.5)
    }
}
