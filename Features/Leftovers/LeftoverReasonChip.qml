import QtQuick
import QtQuick.Controls
import Kelvarin.HUD

// Why a kept app's data stays, in two or three words, with the longer reason as its tooltip.
Rectangle {
    id: root

    property string title
    property string symbol
    property string tooltip

    objectName: "leftoverReasonChip"
    implicitWidth: label.implicitWidth + 16
    implicitHeight: label.implicitHeight + 6
    radius: height / 2
    color: Scheme.palette.neutral.step3
    Accessible.role: Accessible.StaticText
    Accessible.name: title

    Row {
        id: label

        anchors.centerIn: parent
        spacing: 4

        Symbol {
            anchors.verticalCenter: parent.verticalCenter
            name: root.symbol
            size: 11
            color: Scheme.palette.neutral.step11
        }

        Text {
            objectName: "reasonTitle"
            anchors.verticalCenter: parent.verticalCenter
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
