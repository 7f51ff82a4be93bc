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

            // Where the dot stands in the window, read again when the strip moves or the window
            // resizes: the card moves to stay whole inside the window, never shrinks.
            readonly property point origin: (dotItem.x, dotItem.y, dotItem.width, dotItem.Window.width, dotItem.Window.height, dotItem.mapToItem(null, 0, 0))
            readonly property real room: 8
            // Below the dot when it fits there, else above it when it fits there.
            readonly property bool above: origin.y + dotItem.height + 8 + height + room > dotItem.Window.height && origin.y - 8 - height >= room
            // The arrow keeps pointing at the dot wherever the card had to move.
            readonly property real arrowX: Math.max(14, Math.min(width - 14, dotItem.width / 2 - x))

            objectName: "projectPopover"
            Scheme.forced: popup.schemeOfDot
            // The popup's items live in the window's overlay, outside the section: they take the
            // scheme the dot draws in (the section's dark) from here.
            readonly property int schemeOfDot: dotItem.Scheme.dark ? Scheme.Dark : Scheme.Light
            width: implicitWidth
            height: implicitHeight
            x: Math.max(room - origin.x, Math.min((dotItem.width - width) / 2, dotItem.Window.width - room - width - origin.x))
            y: above ? -8 - height : dotItem.height + 8
            padding: 0
            focus: true
            closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
            onClosed: {
                dotItem.card = null;
                popup.destroy();
            }

            background: Item {
                Scheme.forced: popup.schemeOfDot

                Rectangle {
                    anchors.fill: parent
                    radius: 12
                    color: Scheme.palette.neutral.step2
                    border.width: 1
                    border.color: Scheme.palette.neutral.step6
                }

                // The arrow, pointing at the dot.
                Rectangle {
                    objectName: "popoverArrow"
                    x: popup.arrowX - 6
                    y: popup.above ? parent.height - 6 : -6
                    width: 12
                    height: 12
                    rotation: 45
                    color: Scheme.palette.neutral.step2
                    border.width: 1
                    border.color: Scheme.palette.neutral.step6
                }

                // Hides the arrow's inner half, so it joins the card.
                Rectangle {
                    x: popup.arrowX - 8
                    y: popup.above ? parent.height - 8 : 1
                    width: 16
                    height: 7
                    color: Scheme.palette.neutral.step2
                }
            }

            contentItem: DeveloperProjectCard {
                Scheme.forced: popup.schemeOfDot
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
