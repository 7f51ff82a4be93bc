import QtQuick
import Kelvarin.HUD

// One installed app: icon (dimmed with a Trash badge once moved), name with the running dot, the
// share bar and caption, and the size.
Rectangle {
    id: row

    required property string key
    required property string name
    required property string caption
    required property string sizeText
    required property bool dimmed
    required property real filled
    required property real bundleShare
    required property bool isRunning
    required property bool inTrash
    required property bool isSelected
    required property string iconSource

    signal chosen(string key)

    objectName: "applicationRow"
    height: 58
    radius: 12
    color: isSelected ? Scheme.palette.neutral.step4 : "transparent"
    Accessible.role: Accessible.ListItem
    Accessible.name: name + ", " + caption + ", " + sizeText
    Accessible.selected: isSelected

    Row {
        anchors.left: parent.left
        anchors.leftMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        spacing: 12

        Item {
            width: 38
            height: 38
            anchors.verticalCenter: parent.verticalCenter
            AppIcon {
                anchors.fill: parent
                side: 38
                source: row.iconSource
                opacity: row.inTrash ? 0.4 : 1
            }
            Rectangle {
                objectName: "trashBadge"
                visible: row.inTrash
                x: parent.width - 13
                y: parent.height - 13
                width: 18
                height: 18
                radius: 9
                color: Scheme.palette.neutral.step5
                Accessible.name: qsTr("In the Trash")
                Symbol {
                    anchors.centerIn: parent
                    name: "trash.fill"
                    size: 9
                    color: Scheme.palette.neutral.step12
                }
            }
        }
        Column {
            anchors.verticalCenter: parent.verticalCenter
            width: row.width - 12 - 38 - 12 - size.implicitWidth - 12 - 12
            spacing: 5
            Row {
                width: parent.width
                spacing: 6
                Text {
                    id: nameText
                    textFormat: Text.PlainText
                    objectName: "rowName"
                    width: Math.min(implicitWidth, parent.width - 12)
                    text: row.name
                    elide: Text.ElideRight
                    font.pixelSize: 14
                    font.weight: Font.DemiBold
                    color: row.inTrash ? Scheme.palette.neutral.step9 : Scheme.palette.neutral.step12
                    HoverHandler {
                        id: nameHover
                    }
                    // The whole name, where the row cuts it.
                    ToolTipArea {
                        text: nameText.truncated ? row.name : ""
                        hovered: nameHover.hovered
                    }
                }
                Rectangle {
                    objectName: "runningDot"
                    anchors.verticalCenter: parent.verticalCenter
                    visible: row.isRunning
                    width: 6
                    height: 6
                    radius: 3
                    color: Scheme.palette.success.step9
                    Accessible.name: qsTr("Running")
                }
            }
            Row {
                width: parent.width
                spacing: 8
                // The caption keeps its whole width: a long version narrows the share bar instead.
                Item {
                    id: shareBar
                    objectName: "shareBar"
                    width: Math.max(0, Math.min(150, parent.width - 8 - captionText.implicitWidth))
                    height: 5
                    anchors.verticalCenter: parent.verticalCenter
                    Accessible.ignored: true
                    Rectangle {
                        anchors.fill: parent
                        radius: 2.5
                        color: Scheme.palette.neutral.step3
                    }
                    Rectangle {
                        width: shareBar.width * row.filled
                        height: 5
                        radius: 2.5
                        color: Scheme.palette.appData
                        clip: true
                        Rectangle {
                            width: shareBar.width * row.bundleShare
                            height: 5
                            color: Scheme.palette.applications
                        }
                    }
                }
                Text {
                    id: captionText
                    objectName: "rowCaption"
                    textFormat: Text.PlainText
                    text: row.caption
                    font.pixelSize: 12
                    color: Scheme.palette.neutral.step9
                }
            }
        }
    }
    Text {
        id: size
        textFormat: Text.PlainText
        anchors.right: parent.right
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        text: row.sizeText
        font.pixelSize: 14
        font.bold: true
        color: row.dimmed ? Scheme.palette.neutral.step9 : Scheme.palette.neutral.step12
    }
    MouseArea {
        anchors.fill: parent
        onClicked: row.chosen(row.key)
    }
}
