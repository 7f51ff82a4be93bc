pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Kelvarin.HUD
import Kelvarin.Duplicates

// The shown groups as segments as wide as what they free (at least 44), the first eight and one
// segment that sums up the rest; a click selects a group.
Item {
    id: root

    required property DuplicatesModel model
    // Read again whenever the results or the width change.
    readonly property var layout: (model.card, model.header, model.strip(width))

    objectName: "duplicatesStrip"
    height: 104

    Row {
        anchors.fill: parent
        spacing: 4

        Repeater {
            model: root.layout.segments ?? []

            Item {
                id: segment

                required property var modelData

                objectName: "stripSegment"
                width: modelData.width
                height: 104
                Accessible.role: Accessible.Button
                Accessible.name: modelData.name + ", " + modelData.freed
                Accessible.selected: modelData.selected
                Accessible.onPressAction: root.model.selection = modelData.id

                Rectangle {
                    id: shape

                    anchors.fill: parent
                    radius: 12
                    color: "transparent"
                    clip: true

                    DuplicateCover {
                        anchors.fill: parent
                        model: root.model
                        symbol: segment.modelData.symbol
                        tint: segment.modelData.tint
                        kind: segment.modelData.kind
                        pathKey: segment.modelData.previewKey
                        isCloud: segment.modelData.isCloud
                    }

                    Rectangle {
                        anchors.fill: parent
                        gradient: Gradient {
                            GradientStop {
                                position: 0.5
                                color: "transparent"
                            }
                            GradientStop {
                                position: 1
                                color: Qt.rgba(root.ground.r, root.ground.g, root.ground.b, 0.85)
                            }
                        }
                    }

                    Column {
                        anchors {
                            left: parent.left
                            right: parent.right
                            bottom: parent.bottom
                            margins: 10
                        }
                        spacing: 1

                        Text {
                            textFormat: Text.PlainText
                            text: segment.modelData.freed
                            color: Scheme.palette.neutral.step12
                            font.pixelSize: 14
                            font.bold: true
                        }

                        Text {
                            textFormat: Text.PlainText
                            width: parent.width
                            visible: segment.modelData.showsName
                            text: segment.modelData.name
                            color: Scheme.palette.neutral.step12
                            font.pixelSize: 11
                            elide: Text.ElideMiddle
                        }
                    }
                }

                Rectangle {
                    anchors {
                        top: parent.top
                        right: parent.right
                        margins: 7
                    }
                    width: count.implicitWidth + 14
                    height: count.implicitHeight + 4
                    radius: height / 2
                    color: Qt.rgba(root.ground.r, root.ground.g, root.ground.b, 0.7)

                    Text {
                        id: count
                        textFormat: Text.PlainText

                        anchors.centerIn: parent
                        text: segment.modelData.copies
                        color: Scheme.palette.neutral.step12
                        font.pixelSize: 11
                        font.weight: Font.Black
                    }
                }

                Rectangle {
                    readonly property color tint: segment.modelData.tint !== "" ? Scheme.palette[segment.modelData.tint] : Scheme.palette.neutral.step9

                    anchors.fill: parent
                    radius: 12
                    color: "transparent"
                    border.width: segment.modelData.selected ? 2 : 1
                    border.color: segment.modelData.selected ? Scheme.palette.neutral.step12 : Qt.rgba(tint.r, tint.g, tint.b, 0.35)
                }

                MouseArea {
                    anchors.fill: parent
                    hoverEnabled: true
                    ToolTip.visible: containsMouse
                    ToolTip.text: segment.modelData.name
                    onClicked: root.model.selection = segment.modelData.id
                }
            }
        }

        Rectangle {
            objectName: "stripMore"
            visible: root.layout.moreText !== undefined
            width: root.layout.moreWidth ?? 0
            height: 104
            radius: 12
            color: Scheme.palette.neutral.step3

            Column {
                anchors {
                    left: parent.left
                    right: parent.right
                    bottom: parent.bottom
                    margins: 10
                }
                spacing: 2

                Text {
                    textFormat: Text.PlainText
                    text: root.layout.moreBytes ?? ""
                    color: Scheme.palette.neutral.step12
                    font.pixelSize: 14
                    font.bold: true
                }

                Text {
                    textFormat: Text.PlainText
                    text: root.layout.moreText ?? ""
                    color: Scheme.palette.neutral.step12
                    font.pixelSize: 11
                }
            }
        }
    }

    readonly property color ground: Scheme.palette.neutral.step1
}
