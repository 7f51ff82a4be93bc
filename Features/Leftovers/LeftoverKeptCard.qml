import QtQuick
import Kelvarin.HUD
import Kelvarin.Leftovers

// A removed app whose data is kept for now, with the reason why. A click selects it.
Item {
    id: root

    required property var card
    required property LeftoversSection section

    objectName: "leftoverKeptCard"
    implicitHeight: column.implicitHeight + 40
    Accessible.role: Accessible.Button
    Accessible.name: card.title
    Accessible.selected: card.isSelected

    Rectangle {
        anchors.fill: parent
        radius: 18
        color: root.card.isSelected ? Scheme.palette.neutral.step5 : Scheme.palette.neutral.step2
    }

    MouseArea {
        anchors.fill: parent
        onClicked: root.section.select(root.card.id)
    }

    Column {
        id: column

        anchors.horizontalCenter: parent.horizontalCenter
        y: 20
        width: parent.width - 20
        spacing: 10

        AppIcon {
            objectName: "cardIcon"
            anchors.horizontalCenter: parent.horizontalCenter
            side: 72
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
            font.pixelSize: 14
            font.weight: Font.DemiBold
        }

        LeftoverSize {
            anchors.horizontalCenter: parent.horizontalCenter
            text: root.card.sizeText
            isEmpty: root.card.isEmpty
        }

        LeftoverReasonChip {
            anchors.horizontalCenter: parent.horizontalCenter
            maxWidth: parent.width
            visible: root.card.reasonTitle !== ""
            title: root.card.reasonTitle
            symbol: root.card.reasonSymbol
            tooltip: root.card.reasonTooltip
        }
    }
}
