import QtQuick
import QtQuick.Shapes
import Kelvarin.HUD

// One outlined polygon of the idle art: faint signal fill, signal outline (warning when
// highlighted). `points` come from IsoProjector.box(...)[i].points, already closed.
Shape {
    id: root

    property var points: []
    property bool highlighted: false

    enabled: false
    Accessible.ignored: true

    ShapePath {
        fillColor: Scheme.palette.signal.faded(1, 0.4)
        strokeColor: root.highlighted ? Scheme.palette.warning.faded(9, 0.35) : Scheme.palette.signal.faded(9, 0.35)
        strokeWidth: 1

        PathPolyline {
            path: root.points
        }
    }
}
