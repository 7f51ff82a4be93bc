import Kelvarin.Overview
import QtQuick
import Kelvarin.HUD

// One ranked consumer: icon, title, what and where it is, and its size. Clicking opens it (in the
// city, or the file manager); the round button follows it into the section that can act on it.
Item {
    id: root

    required property var row
    property bool showsGo: true

    signal open()
    signal go()

    implicitHeight: main.implicitHeight
    Accessible.role: Accessible.Button
    Accessible.name: row.title + ", " + row.subtitle + ", " + row.sizeText
    Accessible.description: row.help

    Item {
        id: main

        objectName: "rowMain"
        anchors.left: parent.left
        anchors.right: goButton.visible ? goButton.left : parent.right
        anchors.rightMargin: goButton.visible ? 4 : 0
        implicitHeight: label.implicitHeight + 12

        Rectangle {
            anchors.fill: parent
            radius: 8
            color: hover.hovered ? Scheme.palette.neutral.step3 : "transparent"
        }

        Row {
            id: label

            x: 6
            y: 6
            width: parent.width - 12
            spacing: 10

            BreakdownItemIcon {
                anchors.verticalCenter: parent.verticalCenter
                row: root.row
            }

            Column {
                anchors.verticalCenter: parent.verticalCenter
                width: Math.max(18, label.width - 28 - 20 - size.implicitWidth)
                spacing: 1

                Text {
                    objectName: "title"
                    width: parent.width - 8
                    text: root.row.title
                    elide: Text.ElideMiddle
                    font: HUDType.system(13)
                    color: Scheme.palette.neutral.step12
                }

                Text {
                    objectName: "subtitle"
                    width: parent.width - 8
                    text: root.row.subtitle
                    elide: Text.ElideMiddle
                    font: HUDType.system(10)
                    color: Scheme.palette.neutral.step11
                }
            }

            Text {
                id: size

                objectName: "size"
                anchors.verticalCenter: parent.verticalCenter
                text: root.row.sizeText
                font: HUDType.system(13)
                color: root.row.isCounting ? Scheme.palette.neutral.step11 : Scheme.palette.neutral.step12
            }
        }

        HoverHandler {
            id: hover
        }

        TapHandler {
            onTapped: root.open()
        }

        ToolTipArea {
            text: root.row.help
            hovered: hover.hovered
        }
    }

    RowGoButton {
        id: goButton

        objectName: "go"
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        visible: root.showsGo
        symbol: root.row.goSymbol
        help: root.row.goHelp
        onActivated: root.go()
    }
}
