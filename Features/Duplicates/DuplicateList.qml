import QtQuick
import QtQuick.Controls
import Kelvarin.HUD
import Kelvarin.Duplicates

// The shown groups, largest freed first: picture, name and folder, copies, a bar of what moving
// the extra copies frees beside the largest group, the kept copy's age and the freed size. Rows
// are made only as they scroll into view; a click selects the group.
Rectangle {
    id: root

    required property DuplicatesModel model

    objectName: "duplicateList"
    radius: 14
    color: Scheme.palette.neutral.step2
    clip: true

    ListView {
        id: list

        objectName: "duplicateListView"
        anchors.fill: parent
        model: root.model.groupRows
        boundsBehavior: Flickable.StopAtBounds
        footer: Item {
            height: 72
            width: 1
        }
        ScrollBar.vertical: ScrollBar {
            policy: ScrollBar.AsNeeded
        }

        delegate: Rectangle {
            id: row

            required property string groupID
            required property string name
            required property string folder
            required property string copies
            required property string copiesHelp
            required property string symbol
            required property string tint
            required property string kind
            required property string previewKey
            required property bool isCloud
            required property double barShare
            required property var modified
            required property string freed
            required property bool mayFreeLess
            required property bool selected
            readonly property color tintColor: tint !== "" ? Scheme.palette[tint] : Scheme.palette.neutral.step9

            objectName: "duplicateRow"
            width: ListView.view.width
            height: 62
            color: selected ? Scheme.palette.neutral.step5 : "transparent"
            Accessible.role: Accessible.Button
            Accessible.name: name + ", " + folder + ", " + freed
            Accessible.selected: selected
            Accessible.onPressAction: root.model.selection = groupID

            Row {
                id: leading

                anchors {
                    left: parent.left
                    leftMargin: 16
                    verticalCenter: parent.verticalCenter
                }
                spacing: 14

                DuplicateThumbnail {
                    anchors.verticalCenter: parent.verticalCenter
                    side: 44
                    symbol: row.symbol
                    tint: row.tint
                    kind: row.kind
                    pathKey: row.previewKey
                    isCloud: row.isCloud
                }

                Column {
                    anchors.verticalCenter: parent.verticalCenter
                    width: row.width - 32 - 44 - 14 * 2 - trailing.width - 8
                    spacing: 3

                    Text {
                        textFormat: Text.PlainText
                        width: parent.width
                        text: row.name
                        color: Scheme.palette.neutral.step12
                        font.pixelSize: 13
                        font.weight: Font.DemiBold
                        elide: Text.ElideMiddle
                    }

                    Row {
                        width: parent.width
                        spacing: 4

                        Symbol {
                            anchors.verticalCenter: parent.verticalCenter
                            name: "folder.fill"
                            color: Scheme.palette.neutral.step9
                            size: 10
                        }

                        Text {
                            textFormat: Text.PlainText
                            width: parent.width - 14
                            text: row.folder
                            color: Scheme.palette.neutral.step9
                            font.pixelSize: 11
                            elide: Text.ElideMiddle
                        }
                    }
                }
            }

            Row {
                id: trailing

                anchors {
                    right: parent.right
                    rightMargin: 16
                    verticalCenter: parent.verticalCenter
                }
                spacing: 14

                Rectangle {
                    anchors.verticalCenter: parent.verticalCenter
                    width: copyCount.implicitWidth + 18
                    height: copyCount.implicitHeight + 6
                    radius: height / 2
                    color: Qt.rgba(row.tintColor.r, row.tintColor.g, row.tintColor.b, 0.18)

                    Text {
                        id: copyCount
                        textFormat: Text.PlainText

                        anchors.centerIn: parent
                        text: row.copies
                        color: row.tintColor
                        font.pixelSize: 11
                        font.weight: Font.Black
                    }

                    MouseArea {
                        anchors.fill: parent
                        hoverEnabled: true
                        acceptedButtons: Qt.NoButton
                        ToolTip.visible: containsMouse
                        ToolTip.text: row.copiesHelp
                    }
                }

                Rectangle {
                    objectName: "shareBar"
                    anchors.verticalCenter: parent.verticalCenter
                    width: 110
                    height: 4
                    radius: 2
                    color: Scheme.palette.neutral.step3

                    Rectangle {
                        width: 110 * row.barShare
                        height: parent.height
                        radius: 2
                        color: row.tintColor
                    }
                }

                Item {
                    anchors.verticalCenter: parent.verticalCenter
                    visible: age.hasDate
                    width: 74
                    height: age.implicitHeight

                    LeftoverAge {
                        id: age

                        anchors.centerIn: parent
                        width: implicitWidth
                        height: implicitHeight
                        date: row.modified
                        now: root.model.now
                    }
                }

                Column {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 86
                    spacing: 1

                    Text {
                        textFormat: Text.PlainText
                        anchors.right: parent.right
                        text: row.freed
                        color: Scheme.palette.neutral.step12
                        font.pixelSize: 13
                        font.bold: true
                    }

                    Text {
                        textFormat: Text.PlainText
                        anchors.right: parent.right
                        visible: row.mayFreeLess
                        text: qsTr("may free less")
                        color: Scheme.palette.neutral.step9
                        font.pixelSize: 10
                    }
                }
            }

            MouseArea {
                anchors.fill: parent
                onClicked: root.model.selection = row.groupID
            }
        }
    }
}
