import QtQuick
import Kelvarin.HUD

// An item kind's icon: its catalog symbol in a rounded square.
Rectangle {
    id: icon

    required property string symbol

    width: 34
    height: 34
    radius: 9
    color: Scheme.palette.neutral.step3

    Symbol {
        anchors.centerIn: parent
        name: icon.symbol
        size: 14
        width: 16
        height: 16
        color: Scheme.palette.neutral.step11
    }
}
