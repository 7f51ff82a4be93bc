import QtQuick
import QtQuick.Shapes
import Kelvarin.HUD

// One outlined polygon of the idle art: faint signal fill, signal outline (warning when
// highlighted). `points` come from IsoProjector.box(...)[i].points, already closed.
Shape {
    id: root
    // Shape paths are not items and cannot see a forced scheme above them: they read it here.
    readonly property HUDPalette scheme: Scheme.palette

    property var points: []
    property bool highlighted: false

    enabled: false
    Accessible.ignored: true

    ShapePath {
        fillColor: root.scheme.signal.faded(1, 0.4)
        strokeColor: root.highlighted ? root.scheme.warning.faded(9, 0.35) : root.scheme.signal.faded(9, 0.35)
        strokeWidth: 1

        PathPolyline {
            path: root.points
        }
    }
}
