pragma ComponentBehavior: Bound

import QtQuick
import Kelvarin.HUD

// The objects a tool keeps for an item, one line each, at most twenty and a summary of the rest
// (DeveloperLook::objectLines). The size column stands where the item row's size column does,
// before the Review and chevron columns.
Column {
    id: lines

    // "name", "facts", "size", "dimmed" per line.
    required property var lines

    objectName: "developerObjectLines"
    spacing: 6

    Repeater {
        model: lines.lines

        Item {
            id: line

            required property var modelData
            readonly property real trailing: 96 + 14 + 20

            objectName: "developerObjectLine"
            width: lines.width
            height: name.implicitHeight
            opacity: line.modelData.dimmed ? 0.5 : 1
            Accessible.role: Accessible.StaticText
            Accessible.name: [line.modelData.name, line.modelData.facts, line.modelData.size].filter(t => t !== "").join(", ")

            Text {
                id: name

                anchors.left: parent.left
                width: Math.min(implicitWidth, size.x - 18)
                text: line.modelData.name
                textFormat: Text.PlainText
                elide: Text.ElideMiddle
                maximumLineCount: 1
                color: Scheme.palette.neutral.step12
                font: HUDType.system(10)
            }

            Text {
                anchors.left: name.right
                anchors.leftMargin: 10
                width: Math.max(0, size.x - x - 8)
                visible: line.modelData.facts !== ""
                text: line.modelData.facts
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                color: Scheme.palette.neutral.step11
                font: HUDType.system(10)
            }

            Text {
                id: size

                anchors.right: parent.right
                anchors.rightMargin: line.trailing
                width: 104
                horizontalAlignment: Text.AlignRight
                text: line.modelData.size
                color: Scheme.palette.neutral.step11
                font: HUDType.system(10)
            }
        }
    }
}
