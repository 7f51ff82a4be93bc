import QtQuick
import QtQuick.Controls
import Kelvarin.HUD
import Kelvarin.Duplicates

// The floating capsule over the list: the picked copies, what moving them frees and "Add to
// Review"; after an add that refused copies, why they stayed out, until the next check.
Item {
    id: root

    required property DuplicatesModel model
    readonly property var look: model.bar
    readonly property int count: look.count ?? 0
    readonly property bool hasRefused: look.refused !== undefined
    readonly property bool shown: count > 0 || hasRefused

    objectName: "duplicatesSelectionBar"
    visible: shown
    implicitWidth: shown ? content.implicitWidth + 26 : 0
    implicitHeight: shown ? 48 : 0
    width: implicitWidth
    height: implicitHeight

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: Scheme.palette.neutral.step5
    }

    Row {
        id: content

        anchors.left: parent.left
        anchors.leftMargin: 20
        anchors.verticalCenter: parent.verticalCenter
        spacing: 14

        Text {
            textFormat: Text.PlainText
            objectName: "pickCount"
            anchors.verticalCenter: parent.verticalCenter
            visible: root.count > 0
            text: root.look.countText ?? ""
            color: Scheme.palette.neutral.step12
            font.pixelSize: 13
            font.bold: true
        }

        Text {
            textFormat: Text.PlainText
            objectName: "pickBytes"
            anchors.verticalCenter: parent.verticalCenter
            visible: root.count > 0
            text: root.look.freed ?? ""
            color: Scheme.palette.neutral.step11
            font.pixelSize: 13
        }

        AddToReviewButton {
            objectName: "addToReview"
            anchors.verticalCenter: parent.verticalCenter
            visible: root.count > 0
            enabled: !root.model.isAdding
            onClicked: root.model.addPicksToReview()
        }

        Text {
            textFormat: Text.PlainText
            objectName: "refusedNote"
            anchors.verticalCenter: parent.verticalCenter
            visible: root.count === 0 && root.hasRefused
            text: root.look.refused ?? ""
            color: Scheme.palette.neutral.step11
            font.pixelSize: 13
            rightPadding: 14
        }
    }
}
