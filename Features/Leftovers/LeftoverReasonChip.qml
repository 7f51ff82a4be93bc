import QtQuick
import QtQuick.Controls
import Kelvarin.HUD

// Why a kept app's data stays, in two or three words, with the longer reason as its tooltip.
Rectangle {
    id: root

    property string title
    property string symbol
    property string tooltip
    // On one line: a long disk name is cut short rather than widening the card; below 0, no limit.
    property real maxWidth: -1
    readonly property real naturalWidth: symbolIcon.width + label.spacing + titleText.implicitWidth + 16

    objectName: "leftoverReasonChip"
    implicitWidth: maxWidth < 0 ? naturalWidth : Math.min(naturalWidth, maxWidth)
    implicitHeight: titleText.implicitHeight + 6
    radius: height / 2
    color: Scheme.palette.neutral.step3
    Accessible.role: Accessible.StaticText
    Accessible.name: title

    Row {
        id: label

        x: 8
        anchors.verticalCenter: parent.verticalCenter
        spacing: 4

        Symbol {
            id: symbolIcon

            anchors.verticalCenter: parent.verticalCenter
            name: root.symbol
            size: 11
            color: Scheme.palette.neutral.step11
        }

        Text {
            id: titleText
            textFormat: Text.PlainText

            objectName: "reasonTitle"
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, root.width - 16 - symbolIcon.width - label.spacing)
            text: root.title
            color: Scheme.palette.neutral.step11
            font.pixelSize: 12
            elide: Text.ElideRight
        }
    }

    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.NoButton
        ToolTip.visible: containsMouse && root.tooltip !== ""
        ToolTip.text: root.tooltip
    }
}
