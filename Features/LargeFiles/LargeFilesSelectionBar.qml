import Kelvarin.HUD
import Kelvarin.LargeFiles
import Kelvarin.Resources
import Kelvarin.Settings
import QtQuick
import QtQuick.Controls

// The floating capsule over the list: the picked files, their size and "Add to Review"; after an
// add that refused files, why they stayed out, until the next check.
Item {
    id: root

    required property LargeFilesModel model
    readonly property int count: model.pickedCount
    // The model's; a fixture may hold one state to show it.
    property bool adding: model.isAdding
    property int rejected: model.lastRejected
    readonly property bool shown: count > 0 || adding || rejected > 0

    objectName: "largeFilesSelectionBar"
    visible: shown
    implicitWidth: shown ? content.implicitWidth + 26 : 0
    implicitHeight: shown ? 48 : 0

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
            anchors.verticalCenter: parent.verticalCenter
            visible: root.count > 0
            text: LargeFilesLook.fileCount(root.count)
            color: Scheme.palette.neutral.step12
            font.pixelSize: 13
            font.bold: true
        }

        Text {
            textFormat: Text.PlainText
            anchors.verticalCenter: parent.verticalCenter
            visible: root.count > 0
            text: (ByteUnitsStore.binary, ByteUnitsStore.format(root.model.pickedBytes))
            color: Scheme.palette.neutral.step11
            font.pixelSize: 13
        }

        AddToReviewButton {
            objectName: "addToReview"
            anchors.verticalCenter: parent.verticalCenter
            visible: root.count > 0
            enabled: !root.adding
            onClicked: root.model.sendToReview()
        }

        Text {
            textFormat: Text.PlainText
            objectName: "refusedNote"
            anchors.verticalCenter: parent.verticalCenter
            visible: root.count === 0
            text: LargeFilesLook.refusedText(root.rejected)
            color: Scheme.palette.neutral.step11
            font.pixelSize: 13
            rightPadding: 14
        }
    }
}
