pragma ComponentBehavior: Bound

import QtQuick
import Kelvarin.HUD

// The head of the System Cleanup page: what the page found, split into what is safe to clean, what
// to check first and what is kept for now, and a warning when the scan behind it was stopped.
Column {
    id: root

    required property var facts

    objectName: "systemCleanupFacts"
    spacing: 10

    Row {
        spacing: 34

        Column {
            spacing: 2
            anchors.bottom: parent.bottom
            Accessible.role: Accessible.StaticText
            Accessible.name: qsTr("System cleanup") + " " + (root.facts.total ?? "")

            Text {
                textFormat: Text.PlainText
                text: qsTr("System cleanup")
                color: Scheme.palette.neutral.step11
                font.pixelSize: 13
            }

            Text {
                textFormat: Text.PlainText
                objectName: "systemCleanupTotal"
                text: root.facts.total ?? ""
                color: Scheme.palette.neutral.step12
                font.pixelSize: 44
                font.weight: Font.DemiBold
            }
        }

        Row {
            spacing: 22
            bottomPadding: 8
            anchors.bottom: parent.bottom

            Repeater {
                model: [{
                        "label": qsTr("Safe to clean"),
                        "value": root.facts.safe ?? "",
                        "safe": true
                    }, {
                        "label": qsTr("Check first"),
                        "value": root.facts.check ?? "",
                        "safe": false
                    }, {
                        "label": qsTr("Kept for now"),
                        "value": root.facts.keep ?? "",
                        "safe": false
                    }]

                delegate: Row {
                    id: factRow
                    required property var modelData
                    required property int index

                    spacing: 22

                    Rectangle {
                        visible: factRow.index > 0
                        width: 1
                        height: 40
                        color: Scheme.palette.neutral.step6
                    }

                    Column {
                        spacing: 3
                        Accessible.role: Accessible.StaticText
                        Accessible.name: factRow.modelData.label + " " + factRow.modelData.value

                        Text {
                            textFormat: Text.PlainText
                            text: factRow.modelData.label
                            color: Scheme.palette.neutral.step11
                            font.pixelSize: 11
                            font.weight: Font.DemiBold
                        }

                        Text {
                            textFormat: Text.PlainText
                            text: factRow.modelData.value
                            color: factRow.modelData.safe ? Scheme.palette.success.step11 : Scheme.palette.neutral.step12
                            font.pixelSize: 22
                            font.weight: Font.DemiBold
                        }
                    }
                }
            }
        }
    }

    Row {
        objectName: "systemCleanupIncomplete"
        visible: root.facts.isIncomplete === true
        spacing: 6

        Symbol {
            anchors.verticalCenter: parent.verticalCenter
            name: "exclamationmark.circle"
            size: 12
            width: 14
            height: 14
            color: Scheme.palette.neutral.step11
        }

        Text {
            textFormat: Text.PlainText
            text: qsTr("The scan was stopped, so these numbers are incomplete.")
            color: Scheme.palette.neutral.step11
            font.pixelSize: 13
        }
    }
}
