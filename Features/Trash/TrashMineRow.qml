import QtQuick
import QtQuick.Layouts
import Kelvarin.HUD
import Kelvarin.Resources
import Kelvarin.Review
import Kelvarin.Trash

// An item we moved to the Trash: check box, where it was sent from and when, put back, size. A
// click anywhere outside the buttons checks it; one that cannot be checked nor put back says why.
Item {
    id: row

    required property int index
    required property string name
    required property double bytes
    required property string sourceTitle
    required property string tint
    required property string symbol
    required property string day
    required property bool selectable
    required property bool checked
    required property string heldBack
    property TrashModel model: null

    objectName: "trashMineRow"
    implicitHeight: 46

    // A press on the put back button is the button's alone, also while it is dimmed: the button
    // watches the press as this handler does, so both would answer it.
    TapHandler {
        onTapped: eventPoint => {
            if (!putBackButton.contains(putBackButton.mapFromItem(row, eventPoint.position)))
                row.model.toggle(row.index);
        }
    }

    RowLayout {
        anchors {
            fill: parent
            leftMargin: 8
            rightMargin: 8
        }
        spacing: 12

        ReviewCheckBox {
            objectName: "mineCheck"
            enabled: row.selectable
            checkState: row.checked ? Qt.Checked : Qt.Unchecked
            label: qsTr("Select %1").arg(row.name)
            onToggled: row.model.toggle(row.index)
        }
        Rectangle {
            implicitWidth: 30
            implicitHeight: 30
            radius: 8
            color: Qt.alpha(row.tint !== "" ? Scheme.palette[row.tint] : Scheme.palette.neutral.step5, 0.18)
            Accessible.ignored: true
            Symbol {
                anchors.centerIn: parent
                name: row.symbol
                size: 14
                color: row.tint !== "" ? Scheme.palette[row.tint] : Scheme.palette.neutral.step5
            }
        }
        Column {
            Layout.fillWidth: true
            spacing: 1
            Text {
                width: parent.width
                text: row.name
                textFormat: Text.PlainText
                font.pixelSize: 13
                font.weight: Font.DemiBold
                color: Scheme.palette.neutral.step12
                elide: Text.ElideMiddle
            }
            Row {
                spacing: 6
                Text {
                    textFormat: Text.PlainText
                    text: row.sourceTitle
                    font.pixelSize: 11
                    color: Scheme.palette.neutral.step9
                }
                Text {
                    textFormat: Text.PlainText
                    text: row.day
                    font.pixelSize: 11
                    color: Scheme.palette.neutral.step9
                }
            }
            Text {
                objectName: "mineHeldBack"
                width: parent.width
                visible: row.heldBack !== ""
                textFormat: Text.PlainText
                text: row.heldBack
                elide: Text.ElideRight
                font.pixelSize: 11
                color: Scheme.palette.warning.step11
            }
        }
        Rectangle {
            id: putBackButton
            objectName: "putBackButton"
            implicitWidth: 30
            implicitHeight: 30
            radius: 15
            color: Scheme.palette.neutral.step3
            enabled: row.selectable && !row.model.recovery.isWorking
            opacity: enabled ? 1 : 0.4
            Accessible.role: Accessible.Button
            Accessible.name: qsTr("Put back %1").arg(row.name)
            Accessible.onPressAction: if (enabled)
                row.model.putBackRow(row.index)
            Symbol {
                anchors.centerIn: parent
                name: "arrow.uturn.backward"
                size: 12
                color: Scheme.palette.accent.step11
            }
            TapHandler {
                enabled: parent.enabled
                onTapped: row.model.putBackRow(row.index)
            }
        }
        Text {
            textFormat: Text.PlainText
            Layout.preferredWidth: 76
            horizontalAlignment: Text.AlignRight
            text: ByteUnitsStore.format(row.bytes)
            font.pixelSize: 13
            font.bold: true
            color: Scheme.palette.neutral.step12
        }
    }
}
