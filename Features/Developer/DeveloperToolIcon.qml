import QtQuick
import Kelvarin.HUD

// A tool's icon: its catalog symbol in the tool's colour on a round backdrop.
Rectangle {
    id: icon

    required property string symbol
    required property color tint
    property real side: 30

    width: side
    height: side
    radius: side / 2
    color: Scheme.palette.neutral.step4
    Accessible.ignored: true

    Symbol {
        anchors.centerIn: parent
        name: icon.symbol
        size: icon.side * 0.46
        width: size
        height: size
        color: icon.tint
    }
}
