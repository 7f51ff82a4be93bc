import Kelvarin.Overview
import QtQuick
import Kelvarin.HUD

// The round go button at the end of an item row: the destination's symbol, filled in the accent
// colour while the pointer is over it. `help` is the presenter's "Open … in …" text.
Item {
    id: root

    property string symbol
    property string help
    signal activated()

    implicitWidth: 24
    implicitHeight: 24
    Accessible.role: Accessible.Button
    Accessible.name: help
    Accessible.onPressAction: root.activated()

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: hover.hovered ? Scheme.palette.accent.step9 : Scheme.palette.neutral.step3
    }

    Symbol {
        anchors.centerIn: parent
        name: root.symbol
        size: 11
        width: 12
        height: 12
        color: hover.hovered ? Scheme.palette.neutral.step1 : Scheme.palette.accent.step11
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
