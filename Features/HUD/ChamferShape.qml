import QtQuick
import QtQuick.Shapes
import Kelvarin.HUD

// The cut-corner shape: top-left and bottom-right cut at 45 degrees.
Shape {
    id: root

    property real cut: 0
    property color fillColor: "transparent"
    property color strokeColor: "transparent"
    property real strokeWidth: 1

    containsMode: Shape.FillContains

    ShapePath {
        fillColor: root.fillColor
        strokeColor: root.strokeColor
        strokeWidth: root.strokeColor.a > 0 ? root.strokeWidth : -1
        joinStyle: ShapePath.MiterJoin
        miterLimit: 10
        capStyle: ShapePath.FlatCap

        PathPolyline {
            path: HUDGeometry.chamfer(root.width, root.height, root.cut)
        }
    }
}
