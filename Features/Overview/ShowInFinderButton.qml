import Kelvarin.Overview
import QtQuick
import Kelvarin.HUD

// "Show in Finder": the owner reveals the exact paths it holds through the reveal service.
Item {
    id: root

    property string label

    signal activated()

    objectName: "showInFinder"
    implicitWidth: 32
    implicitHeight: 32
    Accessible.role: Accessible.Button
    Accessible.name: label !== "" ? label : qsTr("Show in Finder")
    Accessible.onPressAction: root.activated()

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: Scheme.palette.neutral.step3
    }

    Symbol {
        anchors.centerIn: parent
        name: "folder"
        size: 15
        color: Scheme.palette.accent.step11
    }

    HoverHandler {
        id: hover
    }

    TapHandler {
        onTapped: root.activated()
    }

    ToolTipArea {
        text: qsTr("Show in Finder")
        hovered: hover.hovered
    }
}
