import QtQuick
import QtQuick.Shapes
import Kelvarin.HUD

// The targeting rings over the idle town: a finely dotted circle filling the item and a dashed
// one 36 larger on every side, turned by 12 degrees.
Item {
    id: reticle
    // Shape paths are not items and cannot see a forced scheme above them: they read it here.
    readonly property HUDPalette scheme: Scheme.palette

    readonly property real radius: Math.min(width, height) / 2

    objectName: "hudReticle"
    enabled: false
    Accessible.ignored: true

    Shape {
        anchors.fill: parent
        antialiasing: true

        ShapePath {
            strokeColor: reticle.scheme.signal.faded(9, 0.35)
            strokeWidth: 1
            fillColor: "transparent"
            strokeStyle: ShapePath.DashLine
            dashPattern: [2, 10]

            PathAngleArc {
                centerX: reticle.width / 2
                centerY: reticle.height / 2
                radiusX: reticle.radius
                radiusY: reticle.radius
                startAngle: 0
                sweepAngle: 360
            }
        }
    }

    Shape {
        x: -36
        y: -36
        width: reticle.width + 72
        height: reticle.height + 72
        rotation: 12
        antialiasing: true

        ShapePath {
            strokeColor: reticle.scheme.signal.faded(9, 0.18)
            strokeWidth: 1
            fillColor: "transparent"
            strokeStyle: ShapePath.DashLine
            dashPattern: [60, 24, 4, 24]

            PathAngleArc {
                centerX: reticle.width / 2 + 36
                centerY: reticle.height / 2 + 36
                radiusX: reticle.radius + 36
                radiusY: reticle.radius + 36
                startAngle: 0
                sweepAngle: 360
            }
        }
    }
}
