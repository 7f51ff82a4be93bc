import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kelvarin.HUD
import Kelvarin.Resources
import Kelvarin.Review
import Kelvarin.Trash

// What lies in the Trash: the items we moved (any number, in one list view that makes only the
// rows it shows), up to six other items and a line for the rest, what waits on a disk that is not
// connected, and the button that deletes the checked items for good.
Rectangle {
    id: panel

    required property TrashModel model
    readonly property bool hasMine: model.mine.count > 0
    readonly property bool hasOthers: model.otherCount > 0

    radius: 18
    color: Scheme.palette.neutral.step2

    ColumnLayout {
        anchors {
            fill: parent
            margins: 18
        }
        spacing: 4

        RowLayout {
            objectName: "mineHeader"
            visible: panel.hasMine
            Layout.fillWidth: true
            Layout.preferredHeight: 34
            spacing: 12
            Item {
                implicitWidth: 0
            }
            ReviewCheckBox {
                objectName: "mineAll"
                enabled: panel.model.selectableCount > 0
                checkState: panel.model.selectableCount > 0 && panel.model.deletableCount === panel.model.selectableCount ? Qt.Checked : Qt.Unchecked
                label: qsTr("Select everything moved by KELVARIN")
                onToggled: panel.model.toggleAll()
            }
            Text {
                textFormat: Text.PlainText
                text: qsTr("Moved by KELVARIN")
                font.pixelSize: 13
                font.bold: true
                color: Scheme.palette.neutral.step12
            }
            Item {
                Layout.fillWidth: true
            }
            Text {
                textFormat: Text.PlainText
                text: ByteUnitsStore.format(panel.model.mineBytes)
                font.pixelSize: 13
                font.bold: true
                color: Scheme.palette.neutral.step12
            }
            Item {
                implicitWidth: 0
            }
        }

        ListView {
            id: list
            objectName: "trashList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            reuseItems: true
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {
                policy: ScrollBar.AsNeeded
            }
            model: panel.model.mine

            delegate: TrashMineRow {
                width: list.width
                model: panel.model
            }

            footer: Column {
                width: list.width

                Item {
                    width: 1
                    height: panel.hasMine && panel.hasOthers ? 12 : 0
                }
                RowLayout {
                    objectName: "othersHeader"
                    visible: panel.hasOthers
                    width: parent.width
                    height: visible ? 34 : 0
                    spacing: 12
                    Accessible.role: Accessible.StaticText
                    Accessible.name: qsTr("Other items")
                    Item {
                        implicitWidth: 0
                    }
                    Symbol {
                        name: "lock.fill"
                        size: 12
                        color: Scheme.palette.neutral.step9
                    }
                    Text {
                        textFormat: Text.PlainText
                        text: qsTr("Other items")
                        font.pixelSize: 13
                        font.bold: true
                        color: Scheme.palette.neutral.step11
                    }
                    Item {
                        Layout.fillWidth: true
                    }
                    Text {
                        textFormat: Text.PlainText
                        text: ByteUnitsStore.format(panel.model.othersBytes)
                        font.pixelSize: 13
                        font.bold: true
                        color: Scheme.palette.neutral.step11
                    }
                    Item {
                        implicitWidth: 0
                    }
                }
                Repeater {
                    // Six rows at most: the model's list holds no more.
                    model: panel.model.others
                    delegate: TrashOtherRow {
                        width: list.width
                        model: panel.model
                    }
                }
                RowLayout {
                    objectName: "overflowLine"
                    visible: panel.model.overflowCount > 0
                    width: parent.width
                    height: visible ? 40 : 0
                    spacing: 12
                    Item {
                        implicitWidth: 23
                    }
                    Rectangle {
                        implicitWidth: 26
                        implicitHeight: 26
                        radius: 7
                        color: Scheme.palette.neutral.step3
                        Symbol {
                            anchors.centerIn: parent
                            name: "ellipsis"
                            size: 12
                            color: Scheme.palette.neutral.step11
                        }
                    }
                    Text {
                        textFormat: Text.PlainText
                        text: panel.model.countedText("%lld more", panel.model.overflowCount)
                        font.pixelSize: 13
                        color: Scheme.palette.neutral.step11
                    }
                    Item {
                        Layout.fillWidth: true
                    }
                    Text {
                        textFormat: Text.PlainText
                        text: ByteUnitsStore.format(panel.model.overflowBytes)
                        font.pixelSize: 13
                        font.bold: true
                        color: Scheme.palette.neutral.step11
                    }
                    Item {
                        implicitWidth: 0
                    }
                }
                RowLayout {
                    objectName: "waitingLine"
                    visible: panel.model.waitingCount > 0
                    width: parent.width
                    height: visible ? 52 : 0
                    spacing: 12
                    Item {
                        implicitWidth: 0
                    }
                    Symbol {
                        name: "externaldrive.badge.xmark"
                        size: 14
                        color: Scheme.palette.neutral.step9
                    }
                    Text {
                        textFormat: Text.PlainText
                        text: panel.model.countedText("%lld items wait on a disk that is not connected", panel.model.waitingCount)
                        font.pixelSize: 13
                        color: Scheme.palette.neutral.step11
                    }
                    Item {
                        Layout.fillWidth: true
                    }
                    Text {
                        textFormat: Text.PlainText
                        text: ByteUnitsStore.format(panel.model.waitingBytes)
                        font.pixelSize: 13
                        font.bold: true
                        color: Scheme.palette.neutral.step11
                    }
                    Item {
                        implicitWidth: 0
                    }
                }
                Text {
                    textFormat: Text.PlainText
                    objectName: "trashUnreadableNote"
                    visible: text.length > 0
                    leftPadding: 12
                    height: visible ? 32 : 0
                    verticalAlignment: Text.AlignVCenter
                    text: panel.model.unreadableNote
                    font.pixelSize: 13
                    color: Scheme.palette.neutral.step11
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: 8
            spacing: 12

            Text {
                textFormat: Text.PlainText
                visible: panel.hasOthers
                text: qsTr("Other items stay: empty them in Finder")
                font.pixelSize: 12
                color: Scheme.palette.neutral.step9
            }
            Item {
                Layout.fillWidth: true
            }
            Rectangle {
                id: deleteButton
                objectName: "deleteButton"
                readonly property bool hasDeletable: panel.model.deletableCount > 0
                enabled: hasDeletable && !panel.model.isDeleting
                opacity: hasDeletable ? 1 : 0.5
                implicitWidth: deleteLabel.implicitWidth + 32
                implicitHeight: 38
                radius: 19
                color: Scheme.palette.danger.step3
                Accessible.role: Accessible.Button
                Accessible.name: deleteText.text
                Accessible.onPressAction: if (enabled)
                    panel.model.isConfirming = true

                Row {
                    id: deleteLabel
                    x: 14
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 8
                    BusyDots {
                        anchors.verticalCenter: parent.verticalCenter
                        visible: panel.model.isDeleting
                    }
                    Symbol {
                        anchors.verticalCenter: parent.verticalCenter
                        visible: !panel.model.isDeleting
                        name: "trash"
                        size: 13
                        color: Scheme.palette.danger.step11
                    }
                    Text {
                        id: deleteText
                        textFormat: Text.PlainText
                        anchors.verticalCenter: parent.verticalCenter
                        text: panel.model.countedText("Delete %lld permanently", panel.model.deletableCount)
                        font.pixelSize: 13
                        font.bold: true
                        color: Scheme.palette.danger.step11
                    }
                }
                TapHandler {
                    enabled: deleteButton.enabled
                    onTapped: panel.model.isConfirming = true
                }
            }
        }
    }
}
