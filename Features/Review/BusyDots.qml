pragma ComponentBehavior: Bound

import Kelvarin.Review
import QtQuick
import QtQuick.Window
import Kelvarin.HUD

// A small indeterminate indicator: three dots that brighten in turn (still with reduce motion).
Row {
    id: dots
    property color color: "white"
    property int lit: 0
    spacing: 4
    Accessible.role: Accessible.Indicator
    Accessible.name: qsTr("Checking")
    Repeater {
        model: 3
        Rectangle {
            required property int index
            width: 6
            height: 6
            radius: 3
            color: dots.color
            opacity: Theme.reduceMotion || index === dots.lit ? 1 : 0.35
        }
    }
    Timer {
        interval: 300
        repeat: true
        running: dots.visible && dots.Window.active && !Theme.reduceMotion
        onTriggered: dots.lit = (dots.lit + 1) % 3
    }
}
