import Kelvarin.Overview
import QtQuick
import Kelvarin.HUD

// The close button of the Overview's cards: a small cross on a neutral circle.
Item {
    id: root

    signal activated()

    implicitWidth: 22
    implicitHeight: 22
    Accessible.role: Accessible.Button
    Accessible.name: qsTr("Close")
    Accessible.onPressAction: root.activated()

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: Scheme.palette.neutral.step3
    }

    Symbol {
        anchors.centerIn: parent
        name: "xmark"
        size: 9
        color: Scheme.palette.neutral.step11
    }

    HoverHandler {
        id: hover
    }

    TapHandler {
        onTapped: root.activated()
    }

    ToolTipArea {
        text: qsTr("Close")
        hovered: hover.hovered
    }
}
