pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Kelvarin.HUD
import Kelvarin.Developer

// The project whose card is open, standing over its dot in the strip's dots item: a click on a dot
// opens the card in a popover with an arrow on the dot's bottom edge; Escape closes it. The popover
// is made when it opens and goes when it closes, or when the dots change.
Item {
    id: dotItem

    required property DeveloperSection section
    required property DeveloperStripDots dots
    required property int threshold
    // The dot in strip order; -1 before one opens.
    property int dotIndex: -1
    readonly property rect bounds: (dots.count, dots.dotBounds(dotIndex))
    property Popup card: null
    readonly property bool showsCard: card !== null && card.visible

    function openCard(index) {
        dotItem.dotIndex = index;
        if (dotItem.card === null)
            dotItem.card = cardPopup.createObject(dotItem);
        dotItem.card.open();
    }

    objectName: "developerStripDot"
    x: dots.x + bounds.x
    y: dots.y + bounds.y
    width: bounds.width
    height: bounds.height

    Connections {
        target: dotItem.section

        function onDotsChanged() {
            if (dotItem.card !== null)
                dotItem.card.close();
        }
    }

    Component {
        id: cardPopup

        Popup {
            id: popup

            objectName: "projectPopover"
            x: (dotItem.width - width) / 2
            y: dotItem.height + 8
            padding: 0
            focus: true
            closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
            onClosed: {
                dotItem.card = null;
                popup.destroy();
            }

            background: Item {
                Rectangle {
                    anchors.fill: parent
                    radius: 12
                    color: Scheme.palette.neutral.step2
                    border.width: 1
                    border.color: Scheme.palette.neutral.step6
                }

                // The arrow, pointing at the dot's bottom edge.
                Rectangle {
                    x: parent.width / 2 - 6
                    y: -6
                    width: 12
                    height: 12
                    rotation: 45
                    color: Scheme.palette.neutral.step2
                    border.width: 1
                    border.color: Scheme.palette.neutral.step6
                }

                // Hides the arrow's lower half, so it joins the card.
                Rectangle {
                    x: parent.width / 2 - 8
                    y: 1
                    width: 16
                    height: 7
                    color: Scheme.palette.neutral.step2
                }
            }

            contentItem: DeveloperProjectCard {
                section: dotItem.section
                dotIndex: dotItem.dotIndex
                threshold: dotItem.threshold
                onClosed: popup.close()
            }
        }
    }

    KeyClaim {
        layer: KeyClaim.SectionOverlay
        keys: KeyClaim.Escape
        enabled: dotItem.showsCard
        onEscapePressed: dotItem.card.close()
    }
}
