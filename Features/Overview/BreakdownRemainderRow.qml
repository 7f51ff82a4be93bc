import Kelvarin.Overview
import QtQuick
import Kelvarin.HUD

// The last row of a card's list: what the listed items leave out.
Item {
    id: root

    property string size
    property string count

    objectName: "remainder"
    implicitHeight: row.implicitHeight + 12
    Accessible.role: Accessible.StaticText
    Accessible.name: qsTr("Everything else") + ", " + (count !== "" ? count + ", " : "") + size

    Row {
        id: row

        x: 6
        y: 6
        width: parent.width - 12
        spacing: 10

        Item {
            width: 28
            height: 28

            Symbol {
                anchors.centerIn: parent
                name: "ellipsis.circle"
                size: 17
                color: Scheme.palette.neutral.step11
            }
        }

        Column {
            anchors.verticalCenter: parent.verticalCenter
            width: row.width - 28 - 20 - sizeText.implicitWidth
            spacing: 1

            Text {
                textFormat: Text.PlainText
                text: qsTr("Everything else")
                font: HUDType.system(13)
                color: Scheme.palette.neutral.step12
            }

            Text {
                textFormat: Text.PlainText
                objectName: "count"
                visible: root.count !== ""
                text: root.count
                font: HUDType.system(10)
                color: Scheme.palette.neutral.step11
            }
        }

        Text {
            id: sizeText
            textFormat: Text.PlainText

            anchors.verticalCenter: parent.verticalCenter
            text: root.size
            font: HUDType.system(13)
            color: Scheme.palette.neutral.step12
        }
    }
}
