pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kelvarin.HUD
import Kelvarin.Resources
import Kelvarin.Trash

// Asks before the one step that cannot be undone. Return and Escape both cancel; only the
// Delete button deletes.
Dialog {
    id: dialog

    required property TrashModel model

    objectName: "trashConfirmation"
    modal: true
    anchors.centerIn: parent
    width: 400
    padding: 28
    visible: model.isConfirming
    closePolicy: Popup.CloseOnEscape
    Scheme.forced: Scheme.Dark
    background: Rectangle {
        Scheme.forced: Scheme.Dark
        radius: 14
        color: Scheme.palette.neutral.step2
        border.color: Scheme.palette.neutral.step6
    }
    onClosed: dialog.model.isConfirming = false

    KeyClaim {
        layer: KeyClaim.ModalDialog
        enabled: dialog.visible
        keys: KeyClaim.Return | KeyClaim.Escape
        onReturnPressed: dialog.model.isConfirming = false
        onEscapePressed: dialog.model.isConfirming = false
    }

    contentItem: ColumnLayout {
        Scheme.forced: Scheme.Dark
        spacing: 18

        TrashBadge {
            Layout.alignment: Qt.AlignHCenter
            symbol: "trash"
            tint: Scheme.palette.danger.step11
            fill: Scheme.palette.danger.step3
            side: 60
        }
        Column {
            Layout.alignment: Qt.AlignHCenter
            spacing: 6
            Text {
                textFormat: Text.PlainText
                objectName: "confirmationTitle"
                anchors.horizontalCenter: parent.horizontalCenter
                text: dialog.model.countedText("Delete %lld items permanently?", dialog.model.deletableCount)
                font.pixelSize: 15
                font.bold: true
                color: Scheme.palette.neutral.step12
            }
            Text {
                textFormat: Text.PlainText
                anchors.horizontalCenter: parent.horizontalCenter
                text: ByteUnitsStore.format(dialog.model.deletableBytes)
                font.pixelSize: 32
                font.bold: true
                color: Scheme.palette.neutral.step12
            }
        }
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: Math.min(entries.contentHeight, dialog.model.deletableCount > 6 ? 180 : entries.contentHeight) + 12
            radius: 14
            color: Scheme.palette.neutral.step1

            ListView {
                id: entries
                objectName: "confirmationList"
                anchors {
                    fill: parent
                    leftMargin: 12
                    rightMargin: 12
                    topMargin: 6
                    bottomMargin: 6
                }
                clip: true
                interactive: dialog.model.deletableCount > 6
                ScrollBar.vertical: ScrollBar {
                    policy: dialog.model.deletableCount > 6 ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
                }
                model: dialog.model.deletable
                // Rows are made only as they come into view: opening the dialog makes the six it
                // shows, plain items without a layout of their own.
                cacheBuffer: 0
                reuseItems: true
                delegate: Item {
                    id: row
                    required property string name
                    required property double bytes
                    required property string tint
                    objectName: "confirmationRow"
                    width: entries.width
                    height: 30
                    TrashSourceSwatch {
                        anchors.verticalCenter: parent.verticalCenter
                        implicitWidth: 8
                        implicitHeight: 8
                        tint: row.tint
                    }
                    Text {
                        anchors {
                            left: parent.left
                            leftMargin: 18
                            right: size.left
                            rightMargin: 10
                            verticalCenter: parent.verticalCenter
                        }
                        text: row.name
                        textFormat: Text.PlainText
                        elide: Text.ElideMiddle
                        font.pixelSize: 13
                        color: Scheme.palette.neutral.step11
                    }
                    Text {
                        id: size
                        textFormat: Text.PlainText
                        // Clear of the scroll bar when there is one.
                        anchors {
                            right: parent.right
                            rightMargin: row.ListView.view.interactive ? 14 : 0
                            verticalCenter: parent.verticalCenter
                        }
                        text: ByteUnitsStore.format(row.bytes)
                        font.pixelSize: 13
                        font.weight: Font.DemiBold
                        color: Scheme.palette.neutral.step11
                    }
                }
            }
        }
        Row {
            Layout.alignment: Qt.AlignHCenter
            spacing: 6
            Symbol {
                anchors.verticalCenter: parent.verticalCenter
                name: "exclamationmark.triangle.fill"
                size: 13
                color: Scheme.palette.danger.step11
            }
            Text {
                textFormat: Text.PlainText
                text: dialog.model.noWayBackText
                font.pixelSize: 13
                font.weight: Font.DemiBold
                color: Scheme.palette.danger.step11
            }
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 10
            TrashDialogButton {
                objectName: "cancelButton"
                Layout.fillWidth: true
                text: qsTr("Cancel")
                onClicked: dialog.model.isConfirming = false
            }
            TrashDialogButton {
                objectName: "confirmDeleteButton"
                Layout.fillWidth: true
                text: qsTr("Delete")
                fill: Scheme.palette.danger.step9
                ink: Scheme.palette.danger.onSolid
                onClicked: dialog.model.confirmDeletion()
            }
        }
    }
}
