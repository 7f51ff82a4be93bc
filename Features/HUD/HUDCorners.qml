import QtQuick
import QtQuick.Shapes
import Kelvarin.HUD

// Four corner brackets inside the item's edges; decorative and click-through.
Shape {
    id: root
    // Shape paths are not items and cannot see a forced scheme above them: they read it here.
    readonly property HUDPalette scheme: Scheme.palette

    property real length: 56
    property real insetTop: 16
    property real insetLeading: 16
    property real insetBottom: 16
    property real insetTrailing: 16

    enabled: false
    Accessible.ignored: true

    ShapePath {
        fillColor: "transparent"
        strokeColor: root.scheme.signal.faded(9, 0.55)
        strokeWidth: 2
        capStyle: ShapePath.FlatCap
        joinStyle: ShapePath.MiterJoin

        PathMultiline {
            paths: HUDGeometry.brackets(root.insetLeading, root.insetTop, root.width - root.insetLeading - root.insetTrailing, root.height - root.insetTop - root.insetBottom, root.length)
        }
    }
}
