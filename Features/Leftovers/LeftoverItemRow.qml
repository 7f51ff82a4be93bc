import QtQuick
import QtQuick.Controls
import Kelvarin.HUD
import Kelvarin.Leftovers

// One folder an app left: its kind of data, its name, whether it is in Review or how safe it is
// to clean, its size and a button that shows it in the file manager.
Item {
    id: root

    required property var item
    required property LeftoversSection section

    objectName: "leftoverItemRow"
    implicitHeight: Math.max(24, label.implicitHeight) + 8
    Accessible.role: Accessible.ListItem
    Accessible.name: item.groupTitle + ", " + item.name

    Row {
        id: label

        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
        width: parent.width - trailing.width - 8
        spacing: 12

        LeftoverIcon {
            anchors.verticalCenter: parent.verticalCenter
            side: 24
            source: root.item.icon
            isDimmed: root.item.dimmed
        }

        Text {
            textFormat: Text.PlainText
            anchors.verticalCenter: parent.verticalCenter
            text: root.item.groupTitle
            color: Scheme.palette.neutral.step12
            font.pixelSize: 14
            font.weight: Font.DemiBold
        }

        Text {
            textFormat: Text.PlainText
            anchors.verticalCenter: parent.verticalCenter
            width: Math.max(40, label.width - x)
            elide: Text.ElideMiddle
            text: root.item.name
            color: Scheme.palette.neutral.step9
            font.pixelSize: 12

            MouseArea {
                anchors.fill: parent
                hoverEnabled: true
                acceptedButtons: Qt.NoButton
                ToolTip.visible: containsMouse
                ToolTip.text: root.item.fullPath
            }
        }
    }

    Row {
        id: trailing

        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        spacing: 12

        Text {
            textFormat: Text.PlainText
            objectName: "inReview"
            anchors.verticalCenter: parent.verticalCenter
            visible: root.item.isInReview
            text: qsTr("In Review")
            color: Scheme.palette.accent.step11
            font.pixelSize: 12
        }

        Row {
            objectName: "safety"
            anchors.verticalCenter: parent.verticalCenter
            visible: !root.item.isInReview && root.item.isOffered
            spacing: 4

            Symbol {
                anchors.verticalCenter: parent.verticalCenter
                name: root.item.isSafe ? "checkmark.circle" : "exclamationmark.circle"
                size: 12
                color: root.item.isSafe ? Scheme.palette.success.step11 : Scheme.palette.warning.step11
            }

            Text {
                textFormat: Text.PlainText
                anchors.verticalCenter: parent.verticalCenter
                text: root.item.safetyTitle
                color: root.item.isSafe ? Scheme.palette.success.step11 : Scheme.palette.warning.step11
                font.pixelSize: 12
                font.weight: Font.DemiBold
            }
        }

        LeftoverSize {
            anchors.verticalCenter: parent.verticalCenter
            width: Math.max(64, implicitWidth)
            horizontalAlignment: Text.AlignRight
            text: root.item.sizeText
            isEmpty: root.item.dimmed
        }

        RoundSymbolButton {
            anchors.verticalCenter: parent.verticalCenter
            symbol: "magnifyingglass"
            help: qsTr("Show in Finder")
            symbolSize: 13
            symbolColor: Scheme.palette.neutral.step11
            onActivated: root.section.revealItem(root.item.index)
        }
    }
}
