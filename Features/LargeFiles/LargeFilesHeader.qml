import Kelvarin.HUD
import Kelvarin.LargeFiles
import Kelvarin.Resources
import QtQuick

// Over the list: the shown files' total, their count over the threshold, what the scan missed,
// the kind chips (beside the title block when the width allows, else under it), then the strip
// of the largest files.
Column {
    id: root

    required property LargeFilesSection section
    readonly property LargeFilesModel model: section.model
    // Wide puts the chips beside the title block; both measured at their natural widths.
    readonly property bool isWide: titleBlock.implicitWidth + 24 + 12 + chips.implicitWidth <= width

    signal grantAccess

    objectName: "largeFilesHeader"
    spacing: 16

    Item {
        width: root.width
        height: root.isWide ? Math.max(titleBlock.height, chips.height) : titleBlock.height + 14 + chips.height

        Column {
            id: titleBlock

            objectName: "titleBlock"
            spacing: 6
            Accessible.role: Accessible.StaticText
            Accessible.name: sizeNumber.text + " " + sizeUnit.text + ", " + countLine.text

            Row {
                spacing: 4

                Text {
                    id: sizeNumber
                    textFormat: Text.PlainText

                    objectName: "sizeNumber"
                    text: (ByteUnitsStore.binary, root.section.sizeNumber)
                    font: HUDType.system(40, Font.Bold)
                    color: Scheme.palette.neutral.step12
                }

                Text {
                    id: sizeUnit
                    textFormat: Text.PlainText

                    objectName: "sizeUnit"
                    anchors.baseline: sizeNumber.baseline
                    visible: text !== ""
                    text: (ByteUnitsStore.binary, root.section.sizeUnit)
                    font: HUDType.system(22, Font.DemiBold)
                    color: Scheme.palette.neutral.step11
                }
            }

            Text {
                id: countLine
                textFormat: Text.PlainText

                objectName: "countLine"
                text: (ByteUnitsStore.binary, root.section.countLine)
                font: HUDType.callout
                color: Scheme.palette.neutral.step11
            }

            Text {
                textFormat: Text.PlainText
                objectName: "stoppedLine"
                visible: root.section.stopped
                text: qsTr("The scan was stopped, so some files may be missing.")
                font: HUDType.footnote
                color: Scheme.palette.neutral.step11
            }

            Row {
                objectName: "unreadableLine"
                visible: root.section.unreadableLine !== ""
                spacing: 8

                Text {
                    textFormat: Text.PlainText
                    anchors.verticalCenter: parent.verticalCenter
                    text: root.section.unreadableLine
                    font: HUDType.footnote
                    color: Scheme.palette.neutral.step11
                }

                FullDiskAccessLink {
                    objectName: "accessLink"
                    anchors.verticalCenter: parent.verticalCenter
                    visible: root.section.showsAccessLink
                    onActivated: root.grantAccess()
                }
            }

            Text {
                textFormat: Text.PlainText
                objectName: "undatedLine"
                visible: text !== ""
                text: root.section.undatedLine
                font: HUDType.footnote
                color: Scheme.palette.neutral.step11
            }
        }

        LargeFilesChips {
            id: chips

            x: root.isWide ? root.width - width : 0
            y: root.isWide ? titleBlock.height - height : titleBlock.height + 14
            chips: root.model ? root.model.chips : []
            onChosen: next => root.model.chips = next
        }
    }

    LargeFilesStrip {
        width: root.width
        height: 104
        section: root.section
    }
}
