import QtQuick
import Kelvarin.HUD

// A round symbol button with a tooltip: the symbol on a neutral step 3 circle. `fillsOnHover` fills
// the circle in the accent colour while the pointer is over it, the symbol turning neutral step 1.
Item {
    id: root

    property string symbol
    property string help
    property real symbolSize: 16
    property color symbolColor: Scheme.palette.accent.step11
    property bool fillsOnHover: false

    signal activated

    implicitWidth: 32
    implicitHeight: 32
    Accessible.role: Accessible.Button
    Accessible.name: help
    Accessible.onPressAction: root.activated()

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: root.fillsOnHover && hover.hovered ? Scheme.palette.accent.step9 : Scheme.palette.neutral.step3
    }

    Symbol {
        anchors.centerIn: parent
        name: root.symbol
        size: root.symbolSize
        color: root.fillsOnHover && hover.hovered ? Scheme.palette.neutral.step1 : root.symbolColor
    }

    HoverHandler {
        id: hover
    }

    TapHandler {
        onTapped: root.activated()
    }

    ToolTipArea {
        text: root.help
        hovered: hover.hovered
    }
}
