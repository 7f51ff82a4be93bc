import Kelvarin.Overview
import QtQuick
import Kelvarin.HUD

// The disc of a System Data kind: its symbol on a filled circle in the System colour, or, for
// the part nobody can name, an empty ring with a question mark.
Item {
    id: root

    property string kind: "appData"
    property string symbol: "square.grid.2x2"
    property real side: 24
    readonly property bool isOpen: kind === "notIdentified"

    implicitWidth: side
    implicitHeight: side
    Accessible.ignored: true

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: root.isOpen ? "transparent" : Scheme.palette.category("system")
        border.width: root.isOpen ? 1.5 : 0
        border.color: Scheme.palette.neutral.step8
    }

    Symbol {
        anchors.centerIn: parent
        name: root.symbol
        size: root.side * 0.45
        width: root.side * 0.6
        height: root.side * 0.6
        color: root.isOpen ? Scheme.palette.neutral.step12 : Scheme.palette.neutral.step1
    }
}
