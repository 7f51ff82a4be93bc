pragma ComponentBehavior: Bound

import Kelvarin.HUD
import QtQuick
import QtQuick.Layouts

// The place card's facts in two columns, each a title over its value. The cells are made once,
// for the most facts a card has, and filled in on every focus.
GridLayout {
    id: root

    // [{title, value}]
    required property var facts
    readonly property int mostFacts: 7

    objectName: "explorerFactGrid"
    columns: 2
    columnSpacing: 12
    rowSpacing: 12

    Repeater {
        model: root.mostFacts

        Item {
            id: cell

            required property int index
            readonly property var modelData: root.facts[index] ?? {
                "title": "",
                "value": ""
            }

            objectName: "explorerFact"
            visible: index < root.facts.length
            Layout.fillWidth: true
            Layout.minimumWidth: 10
            Layout.preferredWidth: 10
            Layout.alignment: Qt.AlignTop | Qt.AlignLeft
            implicitHeight: pair.implicitHeight
            Accessible.role: Accessible.StaticText
            Accessible.name: modelData.title + " " + modelData.value

            Column {
                id: pair

                width: parent.width
                spacing: 2

                Text {
                    width: parent.width
                    text: cell.modelData.title
                    font: HUDType.footnote
                    color: Scheme.palette.neutral.step9
                    elide: Text.ElideRight
                }

                Text {
                    width: parent.width
                    text: cell.modelData.value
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
