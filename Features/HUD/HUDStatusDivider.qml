import QtQuick
import Kelvarin.HUD

// The thin upright rule between the parts of a HUD status line.
Rectangle {
    property RampColors ramp: Scheme.palette.signal

    anchors.verticalCenter: parent ? parent.verticalCenter : undefined
    width: 1
    height: 11
    color: ramp.step7
    Accessible.ignored: true
}
