pragma ComponentBehavior: Bound

import QtQuick
import Kelvarin.HUD
import Kelvarin.Duplicates

// What the extra copies of every current group take, the warning of a stopped or partly unreadable
// find, the kind chips with their counts, "Find again", and the strip of the shown groups. The
// chips sit beside the total while both fit, else below it.
Item {
    id: root

    required property DuplicatesModel model
    readonly property var look: model.header
    readonly property bool isWide: totals.implicitWidth + 24 + 12 + chips.implicitWidth <= width

    objectName: "duplicatesHeader"
    implicitHeight: summary.height + 16 + strip.height

    Item {
        id: summary

        width: parent.width
        height: root.isWide ? Math.max(totals.implicitHeight, chips.implicitHeight) : totals.implicitHeight + 14 + chips.implicitHeight

        Column {
            id: totals

            objectName: "headerTotals"
            spacing: 6
            Accessible.role: Accessible.StaticText
            Accessible.name: root.look.number + " " + root.look.unit + " " + inExtra.text

            Row {
                spacing: 4

                Text {
                    id: number
                    textFormat: Text.PlainText

                    objectName: "totalNumber"
                    text: root.look.number ?? ""
                    color: Scheme.palette.neutral.step12
                    font.pixelSize: 40
                    font.bold: true
                }

                Text {
                    textFormat: Text.PlainText
                    objectName: "totalUnit"
                    anchors.baseline: number.baseline
                    visible: text !== ""
                    text: root.look.unit ?? ""
                    color: Scheme.palette.neutral.step11
                    font.pixelSize: 22
                    font.weight: Font.DemiBold
                }

                Text {
                    id: inExtra
                    textFormat: Text.PlainText

                    anchors.baseline: number.baseline
                    text: qsTr("in extra copies")
                    color: Scheme.palette.neutral.step11
                    font.pixelSize: 16
                }
            }

            Text {
                textFormat: Text.PlainText
                objectName: "headerWarning"
                visible: text !== ""
                text: root.look.warning ?? ""
                color: Scheme.palette.warning.step11
                font.pixelSize: 12
            }
        }

        Row {
            id: chips

            objectName: "headerChips"
            x: root.isWide ? summary.width - width : 0
            y: root.isWide ? totals.implicitHeight - height : totals.implicitHeight + 14
            spacing: 6

            LargeFilesChip {
                objectName: "allChip"
                anchors.verticalCenter: parent.verticalCenter
                title: qsTr("All")
                symbol: "square.grid.2x2.fill"
                color: Scheme.palette.neutral.step12
                isOn: root.look.allOn ?? true
                isNeutral: true
                onClicked: root.model.chooseKind("")
            }

            Repeater {
                model: root.look.chips ?? []

                LargeFilesChip {
                    required property var modelData

                    objectName: "kindChip_" + modelData.kind
                    // Through the row's id: a chip the repeater lets go has no parent while it goes.
                    anchors.verticalCenter: chips.verticalCenter
                    title: modelData.title + "  " + modelData.count
                    symbol: modelData.symbol
                    color: modelData.tint !== "" ? Scheme.palette[modelData.tint] : Scheme.palette.neutral.step9
                    isOn: modelData.isOn
                    onClicked: root.model.chooseKind(modelData.kind)
                }
            }

            Rectangle {
                objectName: "findAgain"
                anchors.verticalCenter: parent.verticalCenter
                width: findLabel.implicitWidth + 24
                height: 30
                radius: height / 2
                color: findArea.containsMouse ? Scheme.palette.neutral.step4 : Scheme.palette.neutral.step3
                Accessible.role: Accessible.Button
                Accessible.name: findText.text
                Accessible.onPressAction: root.model.find()

                Row {
                    id: findLabel

                    anchors.centerIn: parent
                    spacing: 6

                    Symbol {
                        anchors.verticalCenter: parent.verticalCenter
                        name: "arrow.clockwise"
                        color: Scheme.palette.neutral.step12
                        size: 11
                    }

                    Text {
                        id: findText
                        textFormat: Text.PlainText

                        anchors.verticalCenter: parent.verticalCenter
                        text: qsTr("Find again")
                        color: Scheme.palette.neutral.step12
                        font.pixelSize: 12
                        font.weight: Font.Medium
                    }
                }

                MouseArea {
                    id: findArea

                    anchors.fill: parent
                    hoverEnabled: true
                    onClicked: root.model.find()
                }
            }
        }
    }

    DuplicatesStrip {
        id: strip

        anchors.top: summary.bottom
        anchors.topMargin: 16
        width: parent.width
        model: root.model
    }
}
