pragma ComponentBehavior: Bound

import QtQuick
import Kelvarin.HUD

// What cleaning an item would cost (DeveloperCardPresenter::detail): its tool's objects, the
// impact, why it is or is not offered, the rule's evidence, the facts as chips and its largest
// projects. A part without content takes no space.
Column {
    id: detail

    // "objectLines", "impact", "usageReason", "evidence", "chips", "projects".
    required property var detail

    objectName: "developerItemDetail"
    spacing: 10

    DeveloperObjectLines {
        width: detail.width
        visible: detail.detail.objectLines.length > 0
        lines: detail.detail.objectLines
    }

    Text {
        width: detail.width
        visible: text !== ""
        text: detail.detail.impact
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: Scheme.palette.neutral.step11
        font: HUDType.system(12)
    }

    Text {
        textFormat: Text.PlainText
        objectName: "usageReason"
        width: detail.width
        visible: text !== ""
        text: detail.detail.usageReason
        wrapMode: Text.Wrap
        color: Scheme.palette.neutral.step11
        font: HUDType.system(12)
    }

    Row {
        width: detail.width
        visible: detail.detail.evidence !== ""
        spacing: 5

        Symbol {
            name: "checkmark.seal"
            size: 10
            width: 12
            height: 12
            color: Scheme.palette.neutral.step9
        }

        Text {
            width: parent.width - 17
            text: detail.detail.evidence
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Scheme.palette.neutral.step9
            font: HUDType.system(10)
        }
    }

    Row {
        spacing: 8

        Repeater {
            model: detail.detail.chips

            Rectangle {
                id: chip

                required property var modelData

                objectName: "developerChip"
                width: chipRow.implicitWidth + 18
                height: chipRow.implicitHeight + 6
                radius: height / 2
                color: Scheme.palette.neutral.step3

                Row {
                    id: chipRow

                    anchors.centerIn: parent
                    spacing: 4

                    Symbol {
                        anchors.verticalCenter: parent.verticalCenter
                        name: chip.modelData.symbol
                        size: 9
                        width: 10
                        height: 10
                        color: Scheme.palette.neutral.step11
                    }

                    Text {
                        textFormat: Text.PlainText
                        text: chip.modelData.text
                        color: Scheme.palette.neutral.step11
                        font: HUDType.system(10)
                    }
                }
            }
        }
    }

    Column {
        width: detail.width
        visible: detail.detail.projects.length > 0
        spacing: 6

        Repeater {
            model: detail.detail.projects

            Item {
                id: project

                required property var modelData

                objectName: "developerProjectLine"
                width: detail.width
                height: projectName.implicitHeight

                Text {
                    id: projectName

                    anchors.left: parent.left
                    width: Math.max(0, date.x - 20)
                    text: project.modelData.name
                    textFormat: Text.PlainText
                    elide: Text.ElideMiddle
                    maximumLineCount: 1
                    color: Scheme.palette.neutral.step11
                    font: HUDType.system(10)
                }

                Text {
                    id: date
                    textFormat: Text.PlainText

                    anchors.right: size.left
                    anchors.rightMargin: 12
                    width: 104
                    text: project.modelData.date
                    maximumLineCount: 1
                    color: Scheme.palette.neutral.step11
                    font: HUDType.system(10)
                }

                Text {
                    id: size
                    textFormat: Text.PlainText

                    anchors.right: parent.right
                    anchors.rightMargin: 96 + 14 + 24
                    width: 104
                    horizontalAlignment: Text.AlignRight
                    text: project.modelData.size
                    color: Scheme.palette.neutral.step11
                    font: HUDType.system(10)
                }
            }
        }
    }
}
