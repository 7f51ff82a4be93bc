import QtQuick
import QtQuick.Layouts
import Kelvarin.HUD
import Kelvarin.Resources
import Kelvarin.Trash

// An item in the Trash we did not move: shown, and revealed in the file manager, nothing more.
Item {
    id: row

    required property int index
    required property string name
    required property double bytes
    required property bool isDirectory
    property TrashModel model: null

    objectName: "trashOtherRow"
    implicitHeight: 40

    RowLayout {
        anchors {
            fill: parent
            leftMargin: 35
            rightMargin: 8
        }
        spacing: 12

        Rectangle {
            implicitWidth: 26
            implicitHeight: 26
            radius: 7
            color: Scheme.palette.neutral.step3
            Accessible.ignored: true
            Symbol {
                anchors.centerIn: parent
                name: row.isDirectory ? "folder.fill" : "doc.fill"
                size: 12
                color: Scheme.palette.neutral.step9
            }
        }
        Text {
            Layout.fillWidth: true
            text: row.name
            textFormat: Text.PlainText
            font.pixelSize: 13
            color: Scheme.palette.neutral.step11
            elide: Text.ElideMiddle
        }
        Item {
            objectName: "revealButton"
            implicitWidth: 30
            implicitHeight: 30
            Accessible.role: Accessible.Button
            Accessible.name: qsTr("Show %1 in Finder").arg(row.name)
            Accessible.onPressAction: row.model.revealOther(row.index)
            Symbol {
                anchors.centerIn: parent
                name: "arrow.up.forward.square"
                size: 14
                color: Scheme.palette.neutral.step9
            }
            TapHandler {
                onTapped: row.model.revealOther(row.index)
            }
        }
        Text {
            textFormat: Text.PlainText
            Layout.preferredWidth: 76
            horizontalAlignment: Text.AlignRight
            text: ByteUnitsStore.format(row.bytes)
            font.pixelSize: 13
            font.bold: true
            color: Scheme.palette.neutral.step11
        }
    }
}
