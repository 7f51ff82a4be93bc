import QtQuick
import Kelvarin.HUD

// The picture of a strip segment: the kind's tint behind the kind's symbol.
Item {
    id: root

    property string symbol: "doc"
    // A palette category's name, or "" for neutral step 9.
    property string tint: ""
    readonly property color tintColor: tint !== "" ? Scheme.palette[tint] : Scheme.palette.neutral.step9

    clip: true
    Accessible.ignored: true

    Rectangle {
        anchors.fill: parent
        color: Qt.rgba(root.tintColor.r, root.tintColor.g, root.tintColor.b, 0.18)
    }

    Symbol {
        anchors.centerIn: parent
        name: root.symbol
        color: root.tintColor
        size: 30
    }
}
