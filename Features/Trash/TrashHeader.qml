pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Kelvarin.HUD
import Kelvarin.Resources
import Kelvarin.Trash

// The total in the Trash, the reminder that the space returns only when it is emptied, and one
// chip per Trash folder with its size or a lock.
RowLayout {
    id: header

    required property TrashModel model

    spacing: 16

    Rectangle {
        implicitWidth: 52
        implicitHeight: 52
        radius: 14
        color: Scheme.palette.neutral.step3
        Accessible.ignored: true
        Symbol {
            anchors.centerIn: parent
            name: "trash"
            size: 24
            color: Scheme.palette.accent.step11
        }
    }

    Column {
        spacing: 2
        Accessible.role: Accessible.StaticText
        Accessible.name: total.text + " " + inTrash.text

        Row {
            spacing: 10
            Text {
                id: total
                textFormat: Text.PlainText
                objectName: "trashTotal"
                text: ByteUnitsStore.format(header.model.trashBytes)
                font.pixelSize: 30
                font.bold: true
                color: Scheme.palette.neutral.step12
            }
            Text {
                id: inTrash
                textFormat: Text.PlainText
                anchors.baseline: total.baseline
                text: qsTr("in the Trash")
                font.pixelSize: 20
                color: Scheme.palette.neutral.step11
            }
        }
        Row {
            spacing: 6
            Symbol {
                anchors.verticalCenter: parent.verticalCenter
                name: "info.circle"
                size: 12
                color: Scheme.palette.warning.step11
            }
            Text {
                textFormat: Text.PlainText
                text: qsTr("Space returns only when the Trash is emptied")
                font.pixelSize: 12
                color: Scheme.palette.neutral.step9
            }
        }
    }

    Item {
        Layout.fillWidth: true
        Layout.minimumWidth: 12
    }

    Repeater {
        model: header.model.volumes
        delegate: Rectangle {
            id: volumeChip
            required property var modelData
            objectName: "volumeChip"
            implicitWidth: chip.implicitWidth + 26
            implicitHeight: 38
            radius: 19
            color: Scheme.palette.neutral.step2
            Accessible.role: Accessible.StaticText
            Accessible.name: modelData.name + (modelData.denied ? "" : ", " + ByteUnitsStore.format(modelData.bytes))

            Row {
                id: chip
                x: 12
                anchors.verticalCenter: parent.verticalCenter
                spacing: 9
                Symbol {
                    anchors.verticalCenter: parent.verticalCenter
                    name: volumeChip.modelData.denied ? "lock.fill" : "internaldrive"
                    size: 14
                    color: volumeChip.modelData.denied ? Scheme.palette.warning.step11 : Scheme.palette.accent.step11
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: volumeChip.modelData.name
                    textFormat: Text.PlainText
                    color: volumeChip.modelData.denied ? Scheme.palette.neutral.step11 : Scheme.palette.neutral.step12
                    font.pixelSize: 13
                }
                Text {
                    textFormat: Text.PlainText
                    anchors.verticalCenter: parent.verticalCenter
                    visible: !volumeChip.modelData.denied
                    text: ByteUnitsStore.format(volumeChip.modelData.bytes)
                    font.pixelSize: 13
                    font.bold: true
                    color: Scheme.palette.neutral.step12
                }
            }
        }
    }
}
