pragma ComponentBehavior: Bound

import Kelvarin.HUD
import Kelvarin.Resources
import QtQuick

// The place card's facts in two columns, each a title over its value. The cells are made once,
// for the most facts a card has, and a focus changes only the texts that differ.
Grid {
    id: root

    // {title, value, shown}, a row per cell.
    required property RowListModel rows

    objectName: "explorerFactGrid"
    columns: 2
    columnSpacing: 12
    rowSpacing: 12

    Repeater {
        model: root.rows

        Item {
            id: cell

            required property int index
            required property string title
            required property string value
            required property bool shown

            objectName: "explorerFact"
            visible: shown
            width: (root.width - root.columnSpacing) / 2
            height: pair.implicitHeight
            Accessible.role: Accessible.StaticText
            Accessible.name: title + " " + value

            Column {
                id: pair

                width: parent.width
                spacing: 2

                Text {
                    textFormat: Text.PlainText
                    width: parent.width
                    text: cell.title
                    font: HUDType.footnote
                    color: Scheme.palette.neutral.step9
                    elide: Text.ElideRight
                }

                Text {
                    textFormat: Text.PlainText
                    width: parent.width
                    text: cell.value
                    font: HUDType.system(12, Font.DemiBold)
                    color: Scheme.palette.neutral.step12
                    fontSizeMode: Text.HorizontalFit
                    minimumPixelSize: 10
                    elide: Text.ElideRight
                }
            }

            HoverHandler {
                id: hover
            }

            ToolTipArea {
                text: cell.index === 0 ? qsTr("Sizes can differ from Finder's: they count space on disk, a hard-linked file once, and purgeable space apart.") : ""
                hovered: hover.hovered && cell.index === 0
            }
        }
    }
}
