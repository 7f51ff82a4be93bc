pragma ComponentBehavior: Bound

import QtQuick
import Kelvarin.Applications
import Kelvarin.HUD
import "AppColors.js" as AppColors

// Coloured segments side by side in proportion to their bytes, 3 pt apart, each at least 4 pt.
Item {
    id: bar

    // [{color, bytes}]
    property var segments: []
    // The model that lays the widths out.
    property ApplicationsModel model: null
    readonly property var widths: model ? model.barWidths(segments.map(s => s.bytes), width) : []

    implicitHeight: 14
    Accessible.ignored: true

    Row {
        spacing: 3
        anchors.verticalCenter: parent.verticalCenter
        Repeater {
            model: bar.segments
            Rectangle {
                required property var modelData
                required property int index
                objectName: "barSegment"
                width: bar.widths[index] ?? 4
                height: 14
                radius: 4
                color: AppColors.of(Scheme.palette, modelData.color)
            }
        }
    }
}
