import QtQuick
import QtQuick.Shapes
import Kelvarin.HUD

// Faint horizontal lines every 3 points, one path; none in increased contrast.
Shape {
    id: root

    visible: !Theme.increasedContrast
    enabled: false
    Accessible.ignored: true

    ShapePath {
        fillColor: Scheme.palette.signal.faded(9, 0.035)
        strokeWidth: -1
        strokeColor: "transparent"

        PathMultiline {
            paths: root.visible ? HUDGeometry.scanlines(root.width, root.height) : []
        }
    }
}
