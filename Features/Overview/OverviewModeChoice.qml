pragma ComponentBehavior: Bound

import Kelvarin.Overview
import QtQuick
import Kelvarin.HUD

// The Overview's own toolbar control: City, Map or List, bound to the model's mode.
Row {
    id: root

    required property OverviewModel model

    objectName: "overviewMode"
    spacing: 2
    Accessible.role: Accessible.PageTabList
    Accessible.name: qsTr("View")

    Repeater {
        model: [{
                "mode": 0,
                "symbol": "building.2",
                "title": qsTr("City")
            }, {
                "mode": 1,
                "symbol": "map",
                "title": qsTr("Map")
            }, {
                "mode": 2,
                "symbol": "list.bullet",
                "title": qsTr("List")
            }]

        Rectangle {
            id: choice

            required property var modelData
            readonly property bool chosen: root.model.mode === modelData.mode

            objectName: "mode-" + modelData.title
            width: 30
            height: 26
            radius: 8
            color: chosen ? Scheme.palette.signal.faded(11, 0.22) : "transparent"
            Accessible.role: Accessible.PageTab
            Accessible.name: modelData.title
            Accessible.checked: chosen

            Symbol {
                anchors.centerIn: parent
                name: choice.modelData.symbol
                size: 15
                color: parent.chosen ? Scheme.palette.signal.step11 : Scheme.palette.neutral.step11
            }

            HoverHandler {
                id: hover
            }

            TapHandler {
                onTapped: root.model.mode = parent.modelData.mode
            }

            ToolTipArea {
                text: parent.modelData.title
                hovered: hover.hovered
            }
        }
    }
}
