import Kelvarin.Review
import QtQuick
import Qt5Compat.GraphicalEffects
import Kelvarin.HUD

// The glyph of a safety class: a glowing dot (safe), a flame (one way) or a ring (check first).
// The text beside it carries the meaning, so it is hidden from accessibility.
Item {
    id: mark

    property string safety: "safe"
    property real side: 8
    readonly property var ramps: Scheme.palette

    implicitWidth: safety === "oneWay" ? side * 1.4 : side
    implicitHeight: implicitWidth
    Accessible.ignored: true

    Rectangle {
        id: dot
        visible: mark.safety === "safe"
        anchors.fill: parent
        radius: width / 2
        color: mark.ramps.success.step9
        layer.enabled: visible && !Theme.increasedContrast
        layer.effect: Glow { radius: mark.side * 0.5; samples: 9; color: mark.ramps.success.faded(9, 0.7); transparentBorder: true }
    }

    Item {
        visible: mark.safety === "oneWay"
        anchors.fill: parent
        Symbol {
            id: flame
            anchors.centerIn: parent
            name: "flame.fill"
            size: mark.side * 1.35
            color: mark.ramps.danger.step9
            visible: false
        }
        LinearGradient {
            anchors.fill: flame
            source: flame
            start: Qt.point(0, flame.height)
            end: Qt.point(flame.width, 0)
            gradient: EmberGradient { }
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
