import QtQuick
import QtQuick.Controls
import Kelvarin.HUD
import Kelvarin.Leftovers

// A folder whose name says no app: shown, never offered; a click shows it in the file manager.
Item {
    id: root

    required property var card
    required property LeftoversSection section

    objectName: "leftoverUnidentifiedCard"
    implicitHeight: column.implicitHeight + 40
    Accessible.role: Accessible.Button
    Accessible.name: card.title

    Rectangle {
        anchors.fill: parent
        radius: 18
        color: Scheme.palette.neutral.step2
    }

    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
        onClicked: root.section.revealUnidentified(root.card.index)
        ToolTip.visible: containsMouse
        ToolTip.text: qsTr("Show in Finder")
    }

    Column {
        id: column

        anchors.horizontalCenter: parent.horizontalCenter
        y: 20
        width: parent.width - 20
        spacing: 8

        Item {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 72
            height: 72

            LeftoverIcon {
                anchors.fill: parent
                side: 72
                source: root.card.icon
            }

            Rectangle {
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                width: 22
                height: 22
                radius: 11
                color: Scheme.palette.neutral.step5

                Symbol {
                    anchors.centerIn: parent
                    name: "lock.fill"
                    size: 10
                    color: Scheme.palette.neutral.step12
                }
            }
        }

        Text {
            textFormat: Text.PlainText
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideMiddle
            text: root.card.title
            color: Scheme.palette.neutral.step12
            font.pixelSize: 14
            font.weight: Font.DemiBold
        }

        Text {
            textFormat: Text.PlainText
            anchors.horizontalCenter: parent.horizontalCenter
            text: root.card.groupTitle
            color: Scheme.palette.neutral.step11
            font.pixelSize: 12
        }

        LeftoverSize {
            anchors.horizontalCenter: parent.horizontalCenter
            text: root.card.sizeText
            isEmpty: root.card.isEmpty
        }
    }
}
