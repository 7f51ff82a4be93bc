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
            objectName: "pickCount"
            anchors.verticalCenter: parent.verticalCenter
            visible: root.count > 0
            text: root.look.countText ?? ""
            color: Scheme.palette.neutral.step12
            font.pixelSize: 13
            font.bold: true
        }

        Text {
            objectName: "pickBytes"
            anchors.verticalCenter: parent.verticalCenter
            visible: root.count > 0
            text: root.look.freed ?? ""
            color: Scheme.palette.neutral.step11
            font.pixelSize: 13
        }

        Button {
            objectName: "addToReview"
            anchors.verticalCenter: parent.verticalCenter
            visible: root.count > 0
            enabled: !root.model.isAdding
            leftPadding: 14
            rightPadding: 14
            height: 36
            onClicked: root.model.addPicksToReview()

            contentItem: Row {
                spacing: 6

                Symbol {
                    anchors.verticalCenter: parent.verticalCenter
                    name: "tray.full"
                    color: Scheme.palette.accent.onSolid
                    size: 13
                }

                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: qsTr("Add to Review")
                    color: Scheme.palette.accent.onSolid
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                }
            }

            background: Rectangle {
                radius: height / 2
                color: Scheme.palette.accent.step9
                opacity: parent.enabled ? 1 : 0.5
            }
        }

        Text {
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
