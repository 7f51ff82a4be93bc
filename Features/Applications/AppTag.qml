import QtQuick
import Kelvarin.HUD
import "AppColors.js" as AppColors

// A small capsule that says how sure the program is about a group of an app's data.
Rectangle {
    id: tag

    property string symbol
    property string label
    property string colorName
    property string help
    readonly property color tint: AppColors.of(Scheme.palette, colorName)

    implicitWidth: row.implicitWidth + 18
    implicitHeight: 22
    radius: height / 2
    color: Scheme.palette.neutral.step3
    Accessible.role: Accessible.StaticText
    Accessible.name: label
    Accessible.description: help

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 5
        Symbol {
            anchors.verticalCenter: parent.verticalCenter
            name: tag.symbol
            size: 10
            color: tag.tint
        }
        Text {
            textFormat: Text.PlainText
            anchors.verticalCenter: parent.verticalCenter
            text: tag.label
            font.pixelSize: 12
            color: tag.tint
        }
    }
    MouseArea {
        id: hover
        anchors.fill: parent
        hoverEnabled: true
        ToolTipArea {
            text: tag.help
            hovered: hover.containsMouse
        }
    }
}
