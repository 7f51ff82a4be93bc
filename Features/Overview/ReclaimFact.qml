import Kelvarin.Overview
import QtQuick
import Qt5Compat.GraphicalEffects
import Kelvarin.HUD

// "Reclaimable": what Safe to clean rules can free, one large number. A click turns the reclaim
// lens on or off; the link under it sends every suggestion to Review.
Column {
    id: root

    property var view: ({})
    // Why the last "Add to Review" added nothing; empty for none.
    property string note
    readonly property bool isShown: view.isShown === true

    signal toggle
    signal addToReview

    objectName: "reclaimFact"
    spacing: 4
    layer.enabled: true
    layer.effect: DropShadow {
        color: Scheme.palette.neutral.step1
        radius: 8
        samples: 17
        transparentBorder: true
    }

    Item {
        implicitWidth: label.implicitWidth
        implicitHeight: label.implicitHeight
        Accessible.role: Accessible.Button
        Accessible.name: qsTr("Reclaimable") + ", " + number.text
        Accessible.description: qsTr("Shows what can be reclaimed in the city")
        Accessible.checkable: true
        Accessible.checked: root.isShown
        Accessible.onPressAction: root.toggle()

        // The highlight reaches 8 points beyond the label without moving it.
        Rectangle {
            anchors.fill: parent
            anchors.margins: -8
            radius: 12
            color: Scheme.palette.neutral.step3
            opacity: root.isShown ? 0.7 : 0
        }

        Column {
            id: label

            spacing: 2

            Row {
                spacing: 5

                ReclaimMarkSymbol {
                    tier: "safe"
                    anchors.verticalCenter: parent.verticalCenter
                }

                Text {
                    textFormat: Text.PlainText
                    text: qsTr("Reclaimable")
                    font: HUDType.callout
                    color: root.isShown ? Scheme.palette.neutral.step12 : Scheme.palette.neutral.step11
                }
            }

            Text {
                id: number
                textFormat: Text.PlainText

                objectName: "value"
                text: root.view.value ?? ""
                font: HUDType.system(22, Font.DemiBold)
                color: Scheme.palette.neutral.step12
                layer.enabled: root.isShown
                layer.effect: Glow {
                    radius: 10
                    samples: 21
                    color: Qt.alpha(Scheme.palette.neutral.step12, 0.55)
                    transparentBorder: true
                }
            }
        }

        HoverHandler {
            id: hover
        }
        TapHandler {
            onTapped: root.toggle()
        }
        ToolTipArea {
            text: qsTr("Space that Safe to clean rules can free. It comes back when the Trash is emptied. Click to see where it is.")
            hovered: hover.hovered
        }
    }

    Item {
        implicitWidth: link.implicitWidth
        implicitHeight: link.implicitHeight

        CardLink {
            id: link

            objectName: "addToReview"
            title: qsTr("Add to Review")
            onActivated: root.addToReview()
        }

        HoverHandler {
            id: linkHover
        }
        ToolTipArea {
            text: qsTr("Sends every suggestion to Review; only Safe to clean items are checked.")
            hovered: linkHover.hovered
        }
    }

    Text {
        objectName: "reclaimNote"
        visible: root.note !== ""
        width: Math.min(implicitWidth, 240)
        text: root.note
        textFormat: Text.PlainText
        wrapMode: Text.WordWrap
        font: HUDType.system(12)
        color: Scheme.palette.neutral.step11
    }

    // While its lens is on, Escape turns it off.
    KeyClaim {
        layer: KeyClaim.SectionOverlay
        keys: KeyClaim.Escape
        enabled: root.visible && root.isShown
        onEscapePressed: root.toggle()
    }
}
