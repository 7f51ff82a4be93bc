pragma ComponentBehavior: Bound

import QtQuick
import Kelvarin.Applications
import Kelvarin.HUD
import "AppColors.js" as AppColors

// One group of an app's data: colour, title, detail, tag, size and chevron; open, its items with
// their places and evidence.
Rectangle {
    id: row

    // {group, title, color, detail, sizeText, hasItems, tag, items}
    property var group: ({})
    property bool isOpen: false
    property ApplicationsModel model: null

    signal toggle

    implicitHeight: column.implicitHeight
    radius: 10
    color: isOpen ? Scheme.palette.neutral.step3 : "transparent"

    Column {
        id: column
        width: parent.width

        Item {
            id: header
            objectName: "groupHeader_" + (row.group.group ?? "")
            width: parent.width
            height: 46
            Accessible.role: row.group.hasItems ? Accessible.Button : Accessible.StaticText
            Accessible.name: (row.group.title ?? "") + ", " + (row.group.sizeText ?? "")
            Accessible.onPressAction: row.toggle()

            Row {
                id: leading
                anchors.left: parent.left
                anchors.leftMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                spacing: 12
                Rectangle {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 10
                    height: 10
                    radius: 3
                    color: AppColors.of(Scheme.palette, row.group.color ?? "")
                }
                Text {
                    id: groupTitle
                    textFormat: Text.PlainText
                    anchors.verticalCenter: parent.verticalCenter
                    text: row.group.title ?? ""
                    font.pixelSize: 14
                    font.weight: Font.DemiBold
                    color: Scheme.palette.neutral.step12
                }
                Text {
                    textFormat: Text.PlainText
                    anchors.verticalCenter: parent.verticalCenter
                    // A long detail ends in an ellipsis before the tag and size.
                    width: Math.max(0, Math.min(implicitWidth, trailing.x - 12 - leading.x - 10 - groupTitle.width - 2 * leading.spacing))
                    elide: Text.ElideRight
                    text: row.group.detail ?? ""
                    font.pixelSize: 12
                    color: Scheme.palette.neutral.step9
                }
            }
            Row {
                id: trailing
                anchors.right: parent.right
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                spacing: 12
                AppTag {
                    anchors.verticalCenter: parent.verticalCenter
                    visible: !!row.group.tag
                    symbol: row.group.tag ? row.group.tag.symbol : ""
                    label: row.group.tag ? row.group.tag.label : ""
                    colorName: row.group.tag ? row.group.tag.color : ""
                    help: row.group.tag ? row.group.tag.help : ""
                }
                Text {
                    textFormat: Text.PlainText
                    anchors.verticalCenter: parent.verticalCenter
                    width: 80
                    horizontalAlignment: Text.AlignRight
                    text: row.group.sizeText ?? "—"
                    font.pixelSize: 14
                    font.bold: true
                    color: Scheme.palette.neutral.step12
                }
                Item {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 12
                    height: 12
                    Symbol {
                        anchors.centerIn: parent
                        name: row.isOpen ? "chevron.down" : "chevron.right"
                        size: 11
                        color: row.group.hasItems ? Scheme.palette.neutral.step9 : "transparent"
                    }
                }
            }
            MouseArea {
                anchors.fill: parent
                onClicked: row.toggle()
            }
        }

        Column {
            id: itemLines
            visible: row.isOpen
            x: 34
            width: parent.width - 34 - 12
            spacing: 10
            bottomPadding: 12
            Repeater {
                model: row.isOpen ? (row.group.items ?? []) : []
                Column {
                    id: groupItem
                    required property var modelData
                    // Named, not the parent: a line being taken down when the card's values change
                    // has none.
                    width: itemLines.width
                    spacing: 3
                    Row {
                        width: groupItem.width
                        spacing: 10
                        Symbol {
                            anchors.verticalCenter: parent.verticalCenter
                            name: "folder.fill"
                            size: 11
                            color: Scheme.palette.neutral.step9
                        }
                        Text {
                            textFormat: Text.PlainText
                            anchors.verticalCenter: parent.verticalCenter
                            width: groupItem.width - 11 - itemSize.implicitWidth - reveal.width - 40
                            text: groupItem.modelData.path
                            elide: Text.ElideMiddle
                            font.pixelSize: 13
                            color: Scheme.palette.neutral.step11
                        }
                        Text {
                            id: itemSize
                            textFormat: Text.PlainText
                            anchors.verticalCenter: parent.verticalCenter
                            text: groupItem.modelData.sizeText
                            font.pixelSize: 13
                            font.weight: Font.DemiBold
                            color: Scheme.palette.neutral.step12
                        }
                        RoundSymbolButton {
                            id: reveal
                            anchors.verticalCenter: parent.verticalCenter
                            symbol: "folder"
                            help: qsTr("Show in Finder")
                            symbolSize: 12
                            onActivated: if (row.model)
                                row.model.reveal(groupItem.modelData.key)
                        }
                    }
                    Text {
                        textFormat: Text.PlainText
                        width: groupItem.width
                        text: groupItem.modelData.evidence
                        wrapMode: Text.Wrap
                        font.pixelSize: 12
                        color: Scheme.palette.neutral.step9
                    }
                }
            }
        }
    }
}
