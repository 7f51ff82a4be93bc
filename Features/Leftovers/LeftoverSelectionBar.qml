import QtQuick
import QtQuick.Controls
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
    }

    Row {
        id: content

        anchors.left: parent.left
        anchors.leftMargin: 20
        anchors.verticalCenter: parent.verticalCenter
        spacing: 14

        Text {
            objectName: "barCount"
            anchors.verticalCenter: parent.verticalCenter
            text: root.look.countText ?? ""
            color: Scheme.palette.neutral.step12
            font.pixelSize: 13
            font.bold: true
        }

        Text {
            objectName: "barSize"
            anchors.verticalCenter: parent.verticalCenter
            text: root.look.sizeText ?? ""
            color: Scheme.palette.neutral.step11
            font.pixelSize: 13
        }

        Button {
            objectName: "addToReview"
            anchors.verticalCenter: parent.verticalCenter
            enabled: !(root.look.isAdding ?? false)
            leftPadding: 14
            rightPadding: 14
            height: 36
            onClicked: root.section.addToReview()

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
    }
}
