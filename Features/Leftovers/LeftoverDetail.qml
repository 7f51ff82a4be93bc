pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Kelvarin.HUD
import Kelvarin.Leftovers
import Kelvarin.Review

// The selected app: its title and identifier, why it counts as gone (or why its data is kept),
// "Reveal" and "Keep", and every folder it left.
Rectangle {
    id: root

    required property LeftoversSection section
    readonly property var app: section.detail

    objectName: "leftoverDetail"
    implicitHeight: column.implicitHeight + 36
    radius: 20
    color: Scheme.palette.neutral.step2

    Column {
        id: column

        x: 18
        y: 18
        width: parent.width - 36
        spacing: 12

        // The head: icon, title, why it counts as gone or is kept, then Reveal and Keep at the
        // far end, or under the rest when the card is too narrow for one row.
        Item {
            id: head

            readonly property bool fits: headLeading.implicitWidth + 12 + actions.implicitWidth <= width

            width: parent.width
            height: fits ? Math.max(headLeading.implicitHeight, actions.implicitHeight) : headLeading.implicitHeight + 12 + actions.implicitHeight

            Row {
                id: headLeading

                y: head.fits ? (head.height - height) / 2 : 0
                spacing: 18

                AppIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    side: 56
                    source: root.app.icon ?? ""
                    opacity: root.app.dimmed ? 0.55 : 1
                }

                Column {
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.max(180, implicitWidth)
                    spacing: 2

                    Text {
                        textFormat: Text.PlainText
                        objectName: "detailTitle"
                        text: root.app.title ?? ""
                        color: Scheme.palette.neutral.step12
                        font.pixelSize: 17
                        font.bold: true
                    }

                    TextEdit {
                        objectName: "detailIdentifier"
                        readOnly: true
                        selectByMouse: true
                        text: root.app.identifier ?? ""
                        color: Scheme.palette.neutral.step9
                        font.pixelSize: 12
                        font.family: "monospace"
                    }
                }

                Row {
                    objectName: "evidence"
                    anchors.verticalCenter: parent.verticalCenter
                    visible: root.app.isGone ?? false
                    spacing: 6
                    Accessible.role: Accessible.StaticText
                    Accessible.name: (root.app.evidence ?? []).join(", ")

                    Repeater {
                        model: root.app.evidence ?? []

                        Rectangle {
                            id: badge

                            required property string modelData

                            anchors.verticalCenter: parent.verticalCenter
                            width: 26
                            height: 26
                            radius: 13
                            color: Scheme.palette.success.step3

                            Symbol {
                                anchors.centerIn: parent
                                name: "checkmark"
                                size: 11
                                color: Scheme.palette.success.step11
                            }

                            MouseArea {
                                anchors.fill: parent
                                hoverEnabled: true
                                ToolTip.visible: containsMouse
                                ToolTip.text: badge.modelData
                            }
                        }
                    }

                    Text {
                        textFormat: Text.PlainText
                        anchors.verticalCenter: parent.verticalCenter
                        leftPadding: 4
                        text: qsTr("Not on this Mac")
                        color: Scheme.palette.success.step11
                        font.pixelSize: 12
                        font.weight: Font.DemiBold
                    }
                }

                Row {
                    objectName: "keptReason"
                    anchors.verticalCenter: parent.verticalCenter
                    visible: !(root.app.isGone ?? true)
                    spacing: 10

                    LeftoverReasonChip {
                        anchors.verticalCenter: parent.verticalCenter
                        title: root.app.reasonTitle ?? ""
                        symbol: root.app.reasonSymbol ?? ""
                        tooltip: root.app.reasonTooltip ?? ""
                    }

                    ReviewTextButton {
                        objectName: "detailCheckAgain"
                        anchors.verticalCenter: parent.verticalCenter
                        text: qsTr("Check again")
                        onClicked: root.section.checkAgain()
                    }
                }
            }

            Row {
                id: actions

                anchors.right: parent.right
                y: head.fits ? (head.height - height) / 2 : headLeading.height + 12
                spacing: 18

                Repeater {
                    model: [{
                            "name": "revealApp",
                            "title": qsTr("Finder"),
                            "symbol": "folder",
                            "tip": qsTr("Show in Finder")
                        }, {
                            "name": "keepApp",
                            "title": qsTr("Keep"),
                            "symbol": "hand.raised",
                            "tip": qsTr("Never offer these folders again. Undo in Settings, Ignored folders.")
                        }]

                    Button {
                        id: action

                        required property var modelData

                        objectName: modelData.name
                        ToolTip.visible: hovered
                        ToolTip.text: modelData.tip
                        Accessible.name: modelData.title
                        onClicked: modelData.name === "revealApp" ? root.section.revealApp() : root.section.keepApp()

                        background: Rectangle {
                            radius: 8
                            color: action.hovered ? Scheme.palette.neutral.step5 : Scheme.palette.neutral.step4
                        }
                        contentItem: Row {
                            spacing: 6

                            Symbol {
                                anchors.verticalCenter: parent.verticalCenter
                                name: action.modelData.symbol
                                size: 12
                                color: Scheme.palette.neutral.step12
                            }

                            Text {
                                textFormat: Text.PlainText
                                anchors.verticalCenter: parent.verticalCenter
                                text: action.modelData.title
                                color: Scheme.palette.neutral.step12
                                font.pixelSize: 13
                            }
                        }
                    }
                }
            }
        }

        Column {
            objectName: "detailItems"
            width: parent.width - 74
            x: 74
            spacing: 2

            Repeater {
                model: root.app.items ?? []

                LeftoverItemRow {
                    required property var modelData

                    width: parent.width
                    item: modelData
                    section: root.section
                }
            }
        }
    }
}
