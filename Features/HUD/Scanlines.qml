import QtQuick
import QtQuick.Shapes
import Kelvarin.HUD

// Faint horizontal lines every 3 points, one path; none in increased contrast.
Shape {
    id: root
    // Shape paths are not items and cannot see a forced scheme above them: they read it here.
    readonly property HUDPalette scheme: Scheme.palette

    visible: !Theme.increasedContrast
    enabled: false
    Accessible.ignored: true

    ShapePath {
        fillColor: root.scheme.signal.faded(9, 0.035)
        strokeWidth: -1
        strokeColor: "transparent"

        PathMultiline {
            paths: root.visible ? HUDGeometry.scanlines(root.width, root.height) : []
        }
    }
}
