import QtQuick
import Kelvarin.HUD

// The colour of where an item was sent from: a palette category, or neutral for other items.
Rectangle {
    property string tint: ""

    implicitWidth: 10
    implicitHeight: 10
    radius: 3
    color: tint !== "" ? Scheme.palette[tint] : Scheme.palette.neutral.step5
}
