pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Kelvarin.HUD
import Kelvarin.Developer

// One project on the time strip: a circle sized by its space, filled when it is past the
// threshold, ringed in the accent when it is kept active. A click opens its card in a popover
// with an arrow on the dot's bottom edge; Escape closes it. The popover is made when it opens and
// goes when it closes: a strip holds a thousand dots.
Item {
    id: dotItem

    required property DeveloperSection section
    required property int dotIndex
    // "name", "path", "radius", "days", "kept", "summary" (DeveloperSection::dots).
    required property var dot
    required property int threshold
    readonly property bool isPast: !dot.kept && dot.days > threshold
    readonly property bool contrast: Theme.increasedContrast
    property Popup card: null
    readonly property bool showsCard: card !== null && card.visible

    function openCard() {
        if (dotItem.card === null)
            dotItem.card = cardPopup.createObject(dotItem);
        dotItem.card.open();
    }

    objectName: "developerStripDot"
    width: 2 * dot.radius
    height: width
    Accessible.role: Accessible.Button
    Accessible.name: dot.name
    Accessible.description: dot.summary + ", " + (isPast ? qsTr("Check first") : qsTr("In use"))
    Accessible.onPressAction: dotItem.openCard()

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: dotItem.isPast ? Scheme.palette.warning.step9 : Scheme.palette.neutral.step3
        border.width: dotItem.isPast ? 1 : (dotItem.contrast ? 2.5 : 1.5)
        border.color: dotItem.isPast ? (dotItem.contrast ? Scheme.palette.neutral.step12 : "transparent") : (dotItem.contrast ? Scheme.palette.neutral.step12 : Scheme.palette.neutral.step9)
    }

    Rectangle {
        objectName: "keptRing"
        visible: dotItem.dot.kept
        anchors.centerIn: parent
        width: parent.width + 6
        height: width
        radius: width / 2
        color: "transparent"
        border.width: 2
        border.color: Scheme.palette.accent.step11
    }

    MouseArea {
        id: hit

        anchors.fill: parent
        hoverEnabled: true
        onClicked: dotItem.openCard()
    }

    ToolTipArea {
        text: dotItem.dot.summary
        hovered: hit.containsMouse && !dotItem.showsCard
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
