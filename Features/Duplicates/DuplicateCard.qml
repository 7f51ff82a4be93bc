pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Kelvarin.HUD
import Kelvarin.Duplicates

// The selected group: its picture, the copy that stays, what each copy weighs, how many there are
// and what moving the extra ones frees, then one row per copy where copies are checked, one is
// chosen to stay and each can be shown in the file manager. It sends nothing to Review itself.
Rectangle {
    id: root

    required property DuplicatesModel model
    readonly property var group: model.card

    objectName: "duplicateCard"
    width: 300
    radius: 14
    color: Scheme.palette.neutral.step2
    clip: true

    Rectangle {
        id: picture

        width: parent.width
        height: 160
        color: Scheme.palette.neutral.step3

        DuplicateThumbnail {
            anchors.centerIn: parent
            side: 128
            symbol: root.group.symbol ?? "doc"
            tint: root.group.tint ?? ""
            kind: root.group.kind ?? ""
            pathKey: root.group.previewKey ?? ""
            isCloud: root.group.isCloud ?? false
        }
    }

    Flickable {
        id: body

        objectName: "cardBody"
        anchors {
            top: picture.bottom
            bottom: footer.top
            left: parent.left
            right: parent.right
        }
        contentHeight: column.height + 28
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        // Shown for as long as the body holds more than it shows: a copy cut at the bottom of a
        // short window is then plainly reached by scrolling.
        ScrollBar.vertical: ScrollBar {
            objectName: "cardScrollBar"
            policy: body.contentHeight > body.height ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
        }

        Column {
            id: column

            x: 14
            y: 14
            width: body.width - 28
            spacing: 12

            Column {
                width: parent.width
                spacing: 3

                Text {
                    textFormat: Text.PlainText
                    objectName: "cardTitle"
                    width: parent.width
                    text: root.group.name ?? ""
                    color: Scheme.palette.neutral.step12
                    font.pixelSize: 15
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
                        text: root.group.folder ?? ""
                        color: Scheme.palette.neutral.step9
                        font.pixelSize: 12
                        elide: Text.ElideMiddle
                    }
                }
            }

            Row {
                width: parent.width
                spacing: 6

                Repeater {
                    model: [{
                            "value": root.group.each,
                            "label": qsTr("Each"),
                            "help": ""
                        }, {
                            "value": root.group.count,
                            "label": qsTr("Copies"),
                            "help": qsTr("Copies have the same size, the same start and end, and the same SHA-256 of the whole file")
                        }, {
                            "value": root.group.freed,
                            "label": root.group.freesTitle,
                            "help": qsTr("What moving the extra copies frees; a clone or a hard link frees less")
                        }]

                    Rectangle {
                        id: cardTile

                        required property var modelData

                        objectName: "cardTile"
                        width: (column.width - 12) / 3
                        height: tile.implicitHeight + 18
                        radius: 10
                        color: Scheme.palette.neutral.step3
                        Accessible.role: Accessible.StaticText
                        Accessible.name: modelData.value + " " + modelData.label

                        Column {
                            id: tile

                            x: 10
                            y: 9
                            width: parent.width - 20
                            spacing: 2

                            Text {
                                textFormat: Text.PlainText
                                width: parent.width
                                text: cardTile.modelData.value ?? ""
                                color: Scheme.palette.neutral.step12
                                font.pixelSize: 13
                                font.bold: true
                                // A figure is never cut: a long one ("1,234.5 MB") takes a
                                // smaller size in a narrow tile instead.
                                fontSizeMode: Text.HorizontalFit
                                minimumPixelSize: 9
                            }

                            Text {
                                textFormat: Text.PlainText
                                text: cardTile.modelData.label ?? ""
                                color: Scheme.palette.neutral.step9
                                font.pixelSize: 10
                            }
                        }

                        MouseArea {
                            anchors.fill: parent
                            hoverEnabled: true
                            acceptedButtons: Qt.NoButton
                            ToolTip.visible: containsMouse && cardTile.modelData.help !== ""
                            ToolTip.text: cardTile.modelData.help
                        }
                    }
                }
            }

            Column {
                width: parent.width
                spacing: 6

                Repeater {
                    model: root.group.rows ?? []

                    DuplicateCopyRow {
                        width: column.width
                        model: root.model
                        groupID: root.group.id
                        symbol: root.group.symbol
                        tint: root.group.tint
                        kind: root.group.kind
                    }
                }
            }
        }
    }

    Row {
        id: footer

        anchors {
            bottom: parent.bottom
            left: parent.left
            margins: 14
        }
        spacing: 6

        Symbol {
            anchors.verticalCenter: parent.verticalCenter
            name: "arrow.uturn.backward"
            color: Scheme.palette.neutral.step9
            size: 11
        }

        Text {
            textFormat: Text.PlainText
            text: qsTr("Goes to the Trash, can be put back")
            color: Scheme.palette.neutral.step9
            font.pixelSize: 12
        }
    }
}
