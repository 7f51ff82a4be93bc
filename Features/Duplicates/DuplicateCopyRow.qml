import QtQuick
import QtQuick.Controls
import Kelvarin.HUD
import Kelvarin.Duplicates

// One copy in the card: its check box (or an empty square), picture, name and folder, and what
// ends the row: "Keep" for the copy that stays, the In Review mark, its badge, or "Keep this".
Rectangle {
    id: row

    required property var modelData
    // The copy's place in its group: how the model finds its exact path.
    required property int index
    required property DuplicatesModel model
    property string groupID
    property string symbol
    property string tint
    property string kind

    objectName: "copyRow_" + modelData.trailing
    height: content.implicitHeight + 16
    radius: 10
    color: modelData.isKept ? Scheme.palette.success.step3 : Scheme.palette.neutral.step3
    Accessible.role: Accessible.Grouping
    Accessible.name: modelData.name

    Row {
        id: content

        anchors {
            left: parent.left
            right: parent.right
            verticalCenter: parent.verticalCenter
            margins: 8
        }
        spacing: 10

        CheckBox {
            objectName: "copyCheck"
            anchors.verticalCenter: parent.verticalCenter
            visible: row.modelData.canCheck
            width: 14
            height: 14
            padding: 0
            checked: row.modelData.checked
            Accessible.name: row.modelData.accessibleName
            onToggled: row.model.setCopyChecked(row.groupID, row.index, checked)
        }

        Item {
            visible: !row.modelData.canCheck
            width: 14
            height: 14
        }

        DuplicateThumbnail {
            anchors.verticalCenter: parent.verticalCenter
            side: 30
            symbol: row.symbol
            tint: row.tint
            kind: row.kind
            pathKey: row.modelData.pictureKey
            isCloud: row.modelData.isCloud
        }

        Column {
            anchors.verticalCenter: parent.verticalCenter
            width: content.width - 14 - 30 - 10 * 3 - trailing.width - 4
            spacing: 1

            Text {
                textFormat: Text.PlainText
                width: parent.width
                text: row.modelData.name
                color: Scheme.palette.neutral.step12
                font.pixelSize: 12
                font.weight: Font.DemiBold
                elide: Text.ElideMiddle
            }

            Text {
                textFormat: Text.PlainText
                width: parent.width
                text: row.modelData.folder
                color: Scheme.palette.neutral.step9
                font.pixelSize: 10
                elide: Text.ElideMiddle

                // The full path, over the name and the folder.
                MouseArea {
                    y: -parent.y
                    width: parent.width
                    height: parent.parent.height
                    hoverEnabled: true
                    acceptedButtons: Qt.NoButton
                    ToolTip.visible: containsMouse
                    ToolTip.text: row.modelData.path
                }
            }
        }

        Item {
            id: trailing

            anchors.verticalCenter: parent.verticalCenter
            width: trailingRow.implicitWidth
            height: trailingRow.implicitHeight

            readonly property string help: {
                switch (row.modelData.trailing) {
                case "keep":
                    return qsTr("The copy that stays. Before moving the others, KELVARIN checks it is still here and unchanged.");
                case "inReview":
                    return qsTr("In Review");
                case "badge":
                    return row.modelData.badgeHelp;
                default:
                    return "";
                }
            }

            Row {
                id: trailingRow

                spacing: 4

                Symbol {
                    anchors.verticalCenter: parent.verticalCenter
                    visible: row.modelData.trailing !== "keepThis"
                    name: row.modelData.trailing === "keep" ? "crown.fill" : row.modelData.trailing === "inReview" ? "tray.full.fill" : row.modelData.badgeSymbol || "doc"
                    color: row.modelData.trailing === "keep" ? Scheme.palette.success.step11 : row.modelData.trailing === "inReview" ? Scheme.palette.accent.step11 : Scheme.palette.neutral.step11
                    size: 11
                }

                Text {
                    textFormat: Text.PlainText
                    anchors.verticalCenter: parent.verticalCenter
                    visible: row.modelData.trailing === "keep" || row.modelData.trailing === "badge"
                    text: row.modelData.trailing === "keep" ? qsTr("Keep") : row.modelData.badgeLabel
                    color: row.modelData.trailing === "keep" ? Scheme.palette.success.step11 : Scheme.palette.neutral.step11
                    font.pixelSize: row.modelData.trailing === "keep" ? 12 : 10
                    font.bold: row.modelData.trailing === "keep"
                }

                Text {
                    textFormat: Text.PlainText
                    objectName: "keepThis"
                    anchors.verticalCenter: parent.verticalCenter
                    visible: row.modelData.trailing === "keepThis"
                    text: qsTr("Keep this")
                    color: keepArea.containsMouse ? Scheme.palette.neutral.step12 : Scheme.palette.accent.step11
                    font.pixelSize: 10
                    Accessible.role: Accessible.Button
                    Accessible.name: text
                    Accessible.onPressAction: row.model.keepCopy(row.groupID, row.index)

                    MouseArea {
                        id: keepArea

                        anchors.fill: parent
                        hoverEnabled: true
                        onClicked: row.model.keepCopy(row.groupID, row.index)
                    }
                }
            }

            MouseArea {
                anchors.fill: parent
                hoverEnabled: true
                acceptedButtons: Qt.NoButton
                ToolTip.visible: containsMouse && trailing.help !== ""
                ToolTip.text: trailing.help
            }
        }
    }

    // The context menu's one item.
    MouseArea {
        anchors.fill: parent
        z: -1
        acceptedButtons: Qt.RightButton
        onClicked: menu.popup()
    }

    Menu {
        id: menu

        MenuItem {
            text: qsTr("Show in Folder")
            onTriggered: row.model.revealCopy(row.groupID, row.index)
        }
    }
}
