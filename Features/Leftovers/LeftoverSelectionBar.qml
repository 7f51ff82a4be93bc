import QtQuick
import QtQuick.Controls
import Qt5Compat.GraphicalEffects
import Kelvarin.HUD
import Kelvarin.Leftovers

// The floating capsule over the shelf: the checked apps that still have something to send, what
// they take, and "Add to Review".
Item {
    id: root

    required property LeftoversSection section
    readonly property var look: section.bar
    readonly property bool shown: look.countText !== undefined

    objectName: "leftoverSelectionBar"
    visible: shown
    implicitWidth: shown ? content.implicitWidth + 26 : 0
    implicitHeight: shown ? 48 : 0
    width: implicitWidth
    height: implicitHeight

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: Scheme.palette.neutral.step5
        // Lifted off the cards it floats over.
        layer.enabled: root.shown
        layer.effect: DropShadow {
            horizontalOffset: 0
            verticalOffset: 8
            radius: 14
            samples: 29
            transparentBorder: true
            color: Scheme.palette.neutral.faded(1, 0.7)
        }
    }

    Row {
        id: content

        anchors.left: parent.left
        anchors.leftMargin: 20
        anchors.verticalCenter: parent.verticalCenter
        spacing: 14

        Text {
            textFormat: Text.PlainText
            objectName: "barCount"
            anchors.verticalCenter: parent.verticalCenter
            text: root.look.countText ?? ""
            color: Scheme.palette.neutral.step12
            font.pixelSize: 13
            font.bold: true
        }

        Text {
            textFormat: Text.PlainText
            objectName: "barSize"
            anchors.verticalCenter: parent.verticalCenter
            text: root.look.sizeText ?? ""
            color: Scheme.palette.neutral.step11
            font.pixelSize: 13
        }

        AddToReviewButton {
            objectName: "addToReview"
            anchors.verticalCenter: parent.verticalCenter
            enabled: !(root.look.isAdding ?? false)
            onClicked: root.section.addToReview()
        }
    }
}
