import Kelvarin.Overview
import QtQuick
import Kelvarin.HUD

// A round symbol button with a tooltip: the symbol in accent step 11 on a neutral step 3 circle.
Item {
    id: root

    property string symbol
    property string help
    signal activated()

    implicitWidth: 32
    implicitHeight: 32
    Accessible.role: Accessible.Button
    Accessible.name: help
    Accessible.onPressAction: root.activated()

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: Scheme.palette.neutral.step3
    }

    Symbol {
        anchors.centerIn: parent
        name: root.symbol
        size: 14
        width: 16
        height: 16
        color: Scheme.palette.accent.step11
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
