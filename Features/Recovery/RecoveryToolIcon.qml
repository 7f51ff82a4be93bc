import QtQuick
import Kelvarin.HUD

// A tool's square icon: its symbol at 0.46 of the side, semibold, in the tint. Linux has no
// application registry to take the tool's own application icon from.
Item {
    id: icon

    property string symbol: ""
    property color tint: Scheme.palette.neutral.step9
    property real side: 22

    implicitWidth: side
    implicitHeight: side
    Accessible.ignored: true

    Symbol {
        anchors.centerIn: parent
        name: icon.symbol
        size: icon.side * 0.46
        color: icon.tint
    }
}
