import QtQuick
import Kelvarin.HUD

// One row of a list of items: an icon (the row's children, in a 28-point square), a title over a
// detail line, the size, and at the end an optional round button that follows the item on. A click
// opens the item. `highlightsHover` lays a rounded highlight under the pointer and insets the
// content to match; without it the content reaches the row's edges.
Item {
    id: root

    property string title
    property string detail
    property string sizeText
    property bool sizeDimmed: false
    property int detailElide: Text.ElideMiddle
    property string help
    property bool highlightsHover: false
    property bool showsGo: false
    property string goSymbol
    property string goHelp
    default property alias icon: iconSlot.data

    signal open
    signal go

    implicitHeight: main.implicitHeight
    Accessible.role: Accessible.Button
    Accessible.name: title + ", " + detail + (sizeText !== "" ? ", " + sizeText : "")
    Accessible.description: help

    Item {
        id: main

        readonly property real inset: root.highlightsHover ? 6 : 0

        objectName: "rowMain"
        anchors.left: parent.left
        anchors.right: goButton.visible ? goButton.left : parent.right
        anchors.rightMargin: goButton.visible ? 4 : 0
        implicitHeight: label.implicitHeight + 12

        Rectangle {
            anchors.fill: parent
            visible: root.highlightsHover
            radius: 8
            color: hover.hovered ? Scheme.palette.neutral.step3 : "transparent"
        }

        Row {
            id: label

            x: main.inset
            y: 6
            width: parent.width - 2 * main.inset
            spacing: 10

            Item {
                id: iconSlot

                anchors.verticalCenter: parent.verticalCenter
                width: 28
                height: 28
            }

            Column {
                anchors.verticalCenter: parent.verticalCenter
                width: Math.max(18, label.width - 28 - 20 - size.implicitWidth)
                spacing: 1

                Text {
                    textFormat: Text.PlainText
                    objectName: "title"
                    width: parent.width - 8
                    text: root.title
                    elide: Text.ElideMiddle
                    font: HUDType.system(13)
                    color: Scheme.palette.neutral.step12
                }

                Text {
                    textFormat: Text.PlainText
                    objectName: "detail"
                    width: parent.width - 8
                    text: root.detail
                    elide: root.detailElide
                    font: HUDType.system(10)
                    color: Scheme.palette.neutral.step11
                }
            }

            Text {
                id: size
                textFormat: Text.PlainText

                objectName: "size"
                anchors.verticalCenter: parent.verticalCenter
                text: root.sizeText
                font: HUDType.system(13)
                color: root.sizeDimmed ? Scheme.palette.neutral.step11 : Scheme.palette.neutral.step12
            }
        }

        HoverHandler {
            id: hover
        }

        TapHandler {
            onTapped: root.open()
        }

        ToolTipArea {
            text: root.help
            hovered: hover.hovered
        }
    }

    RoundSymbolButton {
        id: goButton

        objectName: "go"
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        implicitWidth: 24
        implicitHeight: 24
        visible: root.showsGo
        symbol: root.goSymbol
        symbolSize: 12
        help: root.goHelp
        fillsOnHover: true
        onActivated: root.go()
    }
}
