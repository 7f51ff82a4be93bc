pragma ComponentBehavior: Bound

import QtQuick
import Qt5Compat.GraphicalEffects
import Kelvarin.HUD

// The 36 × 30 symbol face used inside islands.
Item {
    id: icon

    property string symbol
    property bool isActive: false
    property color tint: Theme.darkPalette.signal.step11
    property bool isHovered: false
    readonly property HUDPalette palette: Theme.darkPalette

    implicitWidth: 36
    implicitHeight: 30

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: icon.isActive ? Qt.rgba(icon.tint.r, icon.tint.g, icon.tint.b, 0.16) : (icon.isHovered && icon.enabled) ? icon.palette.neutral.faded(12, 0.08) : "transparent"
    }

    Symbol {
        anchors.centerIn: parent
        name: icon.symbol
        size: 14
        color: !icon.enabled ? icon.palette.neutral.faded(11, 0.45) : icon.isActive ? icon.tint : icon.isHovered ? icon.palette.neutral.step12 : icon.palette.neutral.step11
    }

    // The active mark: a 4-point dot in the tint at the bottom edge, glowing, 2 points lower.
    Rectangle {
        id: dot
        objectName: "activeDot"
        visible: icon.isActive
        width: 4
        height: 4
        radius: 2
        x: (icon.width - width) / 2
        y: icon.height - height + 2
        color: icon.tint
        layer.enabled: visible
        layer.effect: Glow {
            radius: 3
            samples: 7
            color: icon.tint
            transparentBorder: true
        }
    }
}
