import Kelvarin.HUD
import QtQuick

// The square picture of a row: a rounded square in the file's tint with its kind's symbol.
Item {
    id: root

    property real side: 44
    property string symbol: "doc"
    // A palette category's name, or "" for neutral step 9.
    property string tint: ""
    readonly property color tintColor: tint !== "" ? Scheme.palette[tint] : Scheme.palette.neutral.step9

    implicitWidth: side
    implicitHeight: side
    Accessible.ignored: true

    Rectangle {
        anchors.fill: parent
        radius: root.side * 0.23
        color: Qt.rgba(root.tintColor.r, root.tintColor.g, root.tintColor.b, 0.22)
    }

    Symbol {
        anchors.centerIn: parent
        name: root.symbol
        color: root.tintColor
        size: Math.min(root.side * 0.42, 56)
    }
}
