pragma ComponentBehavior: Bound

import QtQuick
import Kelvarin.HUD

// The catalog tools the scan found nothing of, under the list: "Not found" when the tool is on
// the computer, "Not installed" when it is not. Nothing at all without such tools.
Column {
    id: absent

    required property var rows

    objectName: "developerAbsentTools"
    visible: rows.count > 0
    spacing: 2

    Item {
        width: absent.width
        height: 17

        Rectangle {
            x: 12
            y: 8
            width: parent.width - 24
            height: 1
            color: Scheme.palette.neutral.step4
        }
    }

    Repeater {
        model: absent.rows

        Item {
            id: line

            required property string ecosystem
            required property string name
            required property string symbol
            required property string iconSource
            required property string status

            objectName: "developerAbsentTool"
            width: absent.width
            height: 46
            Accessible.role: Accessible.StaticText
            Accessible.name: line.name + ", " + line.status

            DeveloperToolIcon {
                id: lineIcon

                anchors.left: parent.left
                anchors.leftMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                side: 30
                opacity: 0.5
                symbol: line.symbol
                iconSource: line.iconSource
                tint: Scheme.palette.neutral.step9
            }

            Text {
                textFormat: Text.PlainText
                anchors.left: lineIcon.right
                anchors.leftMargin: 10
                anchors.right: state.left
                anchors.rightMargin: 6
                anchors.verticalCenter: parent.verticalCenter
                text: line.name
                elide: Text.ElideRight
                color: Scheme.palette.neutral.step11
                font: HUDType.system(13)
            }

            Row {
                id: state

                anchors.right: parent.right
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                spacing: 4

                Symbol {
                    anchors.verticalCenter: parent.verticalCenter
                    name: "minus.circle"
                    size: 11
                    width: 12
                    height: 12
                    color: Scheme.palette.neutral.step11
                }

                Text {
                    textFormat: Text.PlainText
                    objectName: "absentStatus"
                    text: line.status
                    color: Scheme.palette.neutral.step11
                    font: HUDType.system(12)
                }
            }
        }
    }
}
