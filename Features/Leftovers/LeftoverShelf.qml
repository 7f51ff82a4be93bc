import QtQuick
import QtQuick.Controls
import Kelvarin.HUD
import Kelvarin.Leftovers

// The shelf: gone, kept and unidentified cards, headed by their group's name under "All". Each row
// of the list is one line of cards' keys, so only the lines in view are made.
ListView {
    id: root

    required property LeftoversSection section
    readonly property real cardWidth: (width - 44 - (section.columns - 1) * 14) / section.columns

    objectName: "leftoverShelf"
    clip: true
    spacing: 14
    bottomMargin: 80
    boundsBehavior: Flickable.StopAtBounds
    model: section.shelfRows
    ScrollBar.vertical: ScrollBar {
        policy: ScrollBar.AlwaysOn
    }
    // Columns at least 180 wide, 14 apart.
    readonly property int fittingColumns: Math.max(1, Math.floor((width - 44 + 14) / (180 + 14)))

    onFittingColumnsChanged: if (section)
        section.columns = fittingColumns
    onSectionChanged: if (section)
        section.columns = fittingColumns

    delegate: Item {
        id: line

        required property string kind
        required property string title
        required property string explanation
        required property var cards

        width: root.width
        height: kind === "header" ? headerText.implicitHeight + 4 : kind === "nothing" ? 60 + nothing.implicitHeight : cardRow.height

        Text {
            id: headerText
            textFormat: Text.PlainText

            objectName: "shelfHeader"
            x: 22
            anchors.bottom: parent.bottom
            visible: line.kind === "header"
            text: line.title
            color: Scheme.palette.neutral.step9
            font.pixelSize: 12
            font.weight: Font.DemiBold
            Accessible.role: Accessible.Heading
            Accessible.name: text

            MouseArea {
                anchors.fill: parent
                hoverEnabled: true
                acceptedButtons: Qt.NoButton
                ToolTip.visible: containsMouse
                ToolTip.text: line.explanation
            }
        }

        Text {
            id: nothing
            textFormat: Text.PlainText

            objectName: "nothingHere"
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.bottom
            visible: line.kind === "nothing"
            text: line.title
            color: Scheme.palette.neutral.step11
            font.pixelSize: 14
        }

        Row {
            id: cardRow

            x: 22
            spacing: 14
            visible: line.kind === "cards"

            Repeater {
                model: line.kind === "cards" ? line.cards : []

                Loader {
                    id: cell

                    // The card's key; its state is read by key, so a change to one card makes
                    // no card again.
                    required property string modelData
                    readonly property var card: root.section.cardRevision >= 0 ? root.section.cardOf(modelData) : ({})

                    width: root.cardWidth
                    sourceComponent: card.kind === "gone" ? goneCard : card.kind === "kept" ? keptCard : card.kind === "unidentified" ? unknownCard : null

                    Component {
                        id: goneCard

                        LeftoverGoneCard {
                            card: cell.card
                            section: root.section
                        }
                    }

                    Component {
                        id: keptCard

                        LeftoverKeptCard {
                            card: cell.card
                            section: root.section
                        }
                    }

                    Component {
                        id: unknownCard

                        LeftoverUnidentifiedCard {
                            card: cell.card
                            section: root.section
                        }
                    }
                }
            }
        }
    }
}
