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

        // Placed by the line's own width rather than anchored to each other, and the facts
        // declared before the name so the name completes first: each text is then laid out once,
        // at its final width (a text that narrows after its layout is laid out again).
        Item {
            id: line

            required property var modelData
            // Where the size column starts.
            readonly property real sizeX: width - (96 + 14 + 20) - 104

            objectName: "developerObjectLine"
            width: lines.width
            height: name.implicitHeight
            opacity: line.modelData.dimmed ? 0.5 : 1
            Accessible.role: Accessible.StaticText
            Accessible.name: [line.modelData.name, line.modelData.facts, line.modelData.size].filter(t => t !== "").join(", ")

            Text {
                x: Math.min(name.implicitWidth, name.width) + 10
                width: Math.max(0, line.sizeX - x - 8)
                visible: line.modelData.facts !== ""
                text: line.modelData.facts
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                color: Scheme.palette.neutral.step11
                font: HUDType.system(10)
            }

            // All the room before the size column: left aligned, it draws only what it needs.
            Text {
                id: name

                width: line.sizeX - 18
                text: line.modelData.name
                textFormat: Text.PlainText
                elide: Text.ElideMiddle
                maximumLineCount: 1
                color: Scheme.palette.neutral.step12
                font: HUDType.system(10)
            }

            Text {
                textFormat: Text.PlainText
                x: line.sizeX
                width: 104
                horizontalAlignment: Text.AlignRight
                text: line.modelData.size
                color: Scheme.palette.neutral.step11
                font: HUDType.system(10)
            }
        }
    }
}
