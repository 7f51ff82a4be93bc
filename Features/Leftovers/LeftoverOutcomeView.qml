import QtQuick
import Kelvarin.HUD
import Kelvarin.Leftovers

// After a move: how much of which app went to the Trash, what is still there, and Recovery.
Rectangle {
    id: root

    required property LeftoversSection section
    readonly property var outcome: section.outcome

    signal openRecovery

    objectName: "leftoverOutcome"
    visible: outcome.moved !== undefined
    implicitHeight: visible ? content.implicitHeight + 24 : 0
    radius: 10
    color: Scheme.palette.success.step3

    Row {
        id: content

        x: 12
        y: 12
        spacing: 12

        Symbol {
            name: "checkmark.circle.fill"
            size: 16
            color: Scheme.palette.success.step11
            Accessible.ignored: true
        }

        Column {
            spacing: 4

            Text {
                textFormat: Text.PlainText
                objectName: "outcomeMoved"
                text: root.outcome.moved ?? ""
                color: Scheme.palette.neutral.step12
                font.pixelSize: 14
                font.weight: Font.DemiBold
            }

            Text {
                textFormat: Text.PlainText
                objectName: "outcomeLeft"
                text: root.outcome.left ?? ""
                color: Scheme.palette.neutral.step11
                font.pixelSize: 14
            }

            Row {
                objectName: "outcomeRecovery"
                spacing: 4
                Accessible.role: Accessible.Button
                Accessible.name: recoveryText.text
                Accessible.onPressAction: root.openRecovery()

                Symbol {
                    anchors.verticalCenter: parent.verticalCenter
                    name: "arrow.uturn.backward"
                    size: 11
                    color: Scheme.palette.accent.step11
                }

                Text {
                    id: recoveryText
                    textFormat: Text.PlainText

                    text: qsTr("Recovery")
                    color: Scheme.palette.accent.step11
                    font.pixelSize: 12

                    MouseArea {
                        objectName: "openRecovery"
                        anchors.fill: parent
                        onClicked: root.openRecovery()
                    }
                }
            }
        }
    }
}
