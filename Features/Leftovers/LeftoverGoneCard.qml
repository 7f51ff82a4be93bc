import QtQuick
import QtQuick.Controls
import Kelvarin.HUD
import Kelvarin.Leftovers
import Kelvarin.Review

// A removed app whose data is left: its title, size and last change; the check box sends it to
// Review with the bar, the tray symbol says it is there already. A click selects it.
Item {
    id: root

    required property var card
    required property LeftoversSection section

    objectName: "leftoverGoneCard"
    implicitHeight: column.implicitHeight + 46
    Accessible.role: Accessible.Button
    Accessible.name: card.accessibleName
    Accessible.selected: card.isSelected

    Rectangle {
        anchors.fill: parent
        radius: 20
        color: root.card.isSelected ? Scheme.palette.neutral.step5 : Scheme.palette.neutral.step2
        border.width: root.card.isSelected ? 2 : 0
        border.color: Scheme.palette.neutral.step12
    }

    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
        onClicked: root.section.select(root.card.id)
        ToolTip.visible: containsMouse
        ToolTip.text: root.card.identifier
    }

    Column {
        id: column

        anchors.horizontalCenter: parent.horizontalCenter
        y: 26
        width: parent.width - 20
        spacing: 12

        AppIcon {
            objectName: "cardIcon"
            anchors.horizontalCenter: parent.horizontalCenter
            side: 96
            source: root.card.icon
            opacity: root.card.dimmed ? 0.55 : 1
        }

        Text {
            textFormat: Text.PlainText
            objectName: "cardTitle"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideRight
            text: root.card.title
            color: Scheme.palette.neutral.step12
            font.pixelSize: 15
            font.weight: Font.DemiBold
        }

        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 8

            LeftoverSize {
                anchors.verticalCenter: parent.verticalCenter
                text: root.card.sizeText
                isEmpty: root.card.isEmpty
            }

            LeftoverAge {
                anchors.verticalCenter: parent.verticalCenter
                date: root.card.lastModified !== "" ? new Date(root.card.lastModified) : undefined
            }
        }
    }

    Symbol {
        objectName: "inReviewMark"
        x: 12
        y: 12
        visible: root.card.isInReview
        name: "tray.full.fill"
        size: 12
        color: Scheme.palette.accent.step11

        MouseArea {
            anchors.fill: parent
            hoverEnabled: true
            ToolTip.visible: containsMouse
            ToolTip.text: qsTr("In Review")
        }
    }

    // The kit's box, which the dark section draws in its own colours.
    ReviewCheckBox {
        objectName: "addCheck"
        x: 12
        y: 12
        visible: !root.card.isInReview
        checkState: root.card.isChecked ? Qt.Checked : Qt.Unchecked
        label: root.card.checkLabel
        onToggled: selected => root.section.setChecked(root.card.id, selected)
    }
}
