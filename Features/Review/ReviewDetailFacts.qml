pragma ComponentBehavior: Bound

import Kelvarin.Review
import QtQuick
import QtQuick.Controls
import Kelvarin.HUD
import "ListRefill.js" as ListRefill

// A group's facts as a row of tiles sharing the width evenly: whether the data comes back, that it
// is one way, who suggested it and how sure the rule is.
Row {
    id: facts

    // ReviewStore.detailInfo of the group.
    property var info: ({})
    readonly property var tiles: {
        var out = [];
        if (info.comesBack === true)
            out.push({
                    "symbol": "arrow.clockwise",
                    "label": qsTr("Comes back"),
                    "value": qsTr("Comes back")
                });
        else if (info.comesBack === false)
            out.push({
                    "symbol": "exclamationmark.triangle",
                    "label": qsTr("Comes back"),
                    "value": qsTr("Can't be recreated")
                });
        if (info.safety === "oneWay")
            out.push({
                    "symbol": "flame.fill",
                    "label": qsTr("One way"),
                    "value": qsTr("Can't be put back")
                });
        out.push({
                "symbol": "hand.point.up.left",
                "label": qsTr("Suggested by"),
                "value": info.sourceName || ""
            });
        out.push({
                "symbol": "checkmark.seal",
                "label": qsTr("Confidence"),
                "value": info.confidenceText || ""
            });
        return out;
    }

    // The tiles stay made from group to group; only their texts change.
    onTilesChanged: ListRefill.refill(shown, tiles)
    Component.onCompleted: ListRefill.refill(shown, tiles)
    ListModel {
        id: shown
    }

    spacing: 8

    Repeater {
        model: shown
        Rectangle {
            id: tile
            required property string symbol
            required property string label
            required property string value
            objectName: "fact_" + label
            width: (facts.width - facts.spacing * (shown.count - 1)) / shown.count
            height: Math.max(tileColumn.implicitHeight + 24, 72)
            radius: 14
            color: Scheme.palette.neutral.faded(4, 0.6)
            Accessible.role: Accessible.StaticText
            Accessible.name: label
            Accessible.description: value
            HoverHandler {
                id: tileHover
            }
            ToolTip.visible: tileHover.hovered
            ToolTip.text: label
            Column {
                id: tileColumn
                anchors.centerIn: parent
                width: parent.width - 12
                spacing: 6
                Accessible.ignored: true
                Symbol {
                    anchors.horizontalCenter: parent.horizontalCenter
                    name: tile.symbol
                    size: 17
                    color: Scheme.palette.neutral.step11
                }
                Text {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: tile.value
                    textFormat: Text.PlainText
                    wrapMode: Text.WordWrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    font.pixelSize: 11
                    color: Scheme.palette.neutral.step12
                }
            }
        }
    }
}
