pragma ComponentBehavior: Bound

import Kelvarin.Overview
import QtQuick
import Kelvarin.HUD

// The card of one System Data part: its size, what it is, where it lies and where to act on it.
Item {
    id: root

    property var card: ({})
    readonly property var places: card.places ?? []

    signal close
    signal openPlace(int index)
    signal followLink
    signal grantAccess

    objectName: "systemDataCard"
    width: 320
    implicitHeight: content.implicitHeight + 28
    Accessible.role: Accessible.Grouping
    Accessible.name: card.summary ?? ""

    CardSurface {
        anchors.fill: parent
        radius: 18
    }

    Column {
        id: content

        x: 8
        y: 16
        width: parent.width - 16
        spacing: 12

        Row {
            x: 10
            width: parent.width - 20
            spacing: 10

            SystemDataDisc {
                kind: root.card.kind ?? ""
                symbol: root.card.symbol ?? ""
                side: 36
                anchors.verticalCenter: parent.verticalCenter
            }
            // The title keeps room for two words a line; a long value text gives way.
            readonly property real room: width - 36 - closeButton.width - 30
            readonly property real valueWidth: root.card.hasBytes ? valueText.implicitWidth : valueLine.implicitWidth

            Text {
                id: titleText
                textFormat: Text.PlainText

                width: Math.max(100, parent.room - parent.valueWidth)
                anchors.verticalCenter: parent.verticalCenter
                text: root.card.title ?? ""
                wrapMode: Text.WordWrap
                maximumLineCount: 2
                font: HUDType.system(16, Font.DemiBold)
                color: Scheme.palette.neutral.step12
            }
            Row {
                id: valueText

                visible: root.card.hasBytes === true
                anchors.verticalCenter: parent.verticalCenter
                Text {
                    textFormat: Text.PlainText
                    text: root.card.bytesText ?? ""
                    font: HUDType.system(16, Font.DemiBold)
                    color: Scheme.palette.neutral.step12
                }
                Text {
                    textFormat: Text.PlainText
                    visible: root.card.needsPermission === true
                    text: "+"
                    font: HUDType.system(16, Font.DemiBold)
                    color: Scheme.palette.neutral.step11
                }
            }
            Text {
                id: valueLine
                textFormat: Text.PlainText

                visible: root.card.hasBytes !== true
                width: Math.min(implicitWidth, parent.room - titleText.width)
                anchors.verticalCenter: parent.verticalCenter
                text: root.card.value ?? ""
                elide: Text.ElideRight
                font: HUDType.callout
                color: Scheme.palette.neutral.step11
            }
            CardCloseButton {
                id: closeButton

                anchors.verticalCenter: parent.verticalCenter
                onActivated: root.close()
            }
        }

        Column {
            x: 10
            width: parent.width - 20
            spacing: 4

            Text {
                textFormat: Text.PlainText
                width: parent.width
                text: root.card.explanation ?? ""
                wrapMode: Text.Wrap
                font: HUDType.callout
                color: Qt.alpha(Scheme.palette.neutral.step12, 0.85)
            }
            Text {
                textFormat: Text.PlainText
                visible: text !== ""
                text: root.card.countText ?? ""
                font: HUDType.callout
                color: Qt.alpha(Scheme.palette.neutral.step12, 0.85)
            }
        }

        Column {
            visible: root.places.length > 0
            width: parent.width

            Text {
                textFormat: Text.PlainText
                leftPadding: 10
                bottomPadding: 4
                text: qsTr("Where").toUpperCase()
                font: HUDType.system(10, Font.DemiBold)
                color: Scheme.palette.neutral.step11
            }

            Repeater {
                model: root.places

                Item {
                    id: row

                    required property var modelData
                    required property int index

                    objectName: "placeRow"
                    width: parent.width
                    height: 44
                    Accessible.role: Accessible.Button
                    Accessible.name: modelData.path + ", " + modelData.size
                    Accessible.description: modelData.opensIn
                    Accessible.onPressAction: root.openPlace(index)

                    Rectangle {
                        anchors.fill: parent
                        radius: 10
                        color: Scheme.palette.neutral.step3
                        opacity: rowHover.hovered ? 1 : 0
                    }

                    Column {
                        x: 10
                        width: parent.width - 20 - sizeText.width - 30
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 5

                        Text {
                            textFormat: Text.PlainText
                            width: parent.width
                            text: row.modelData.path
                            elide: Text.ElideMiddle
                            font: HUDType.system(12, Font.Medium)
                            color: Scheme.palette.neutral.step12
                        }
                        Item {
                            width: parent.width
                            height: 4
                            Rectangle {
                                anchors.fill: parent
                                radius: 2
                                color: Scheme.palette.neutral.step3
                            }
                            Rectangle {
                                width: Math.max(4, parent.width * row.modelData.share)
                                height: 4
                                radius: 2
                                color: Scheme.palette.category("system")
                            }
                        }
                    }
                    Text {
                        id: sizeText
                        textFormat: Text.PlainText

                        x: parent.width - 30 - width
                        width: Math.max(64, implicitWidth)
                        anchors.verticalCenter: parent.verticalCenter
                        horizontalAlignment: Text.AlignRight
                        text: row.modelData.size
                        font: HUDType.callout
                        color: Scheme.palette.neutral.step12
                    }
                    Symbol {
                        x: parent.width - 20
                        anchors.verticalCenter: parent.verticalCenter
                        name: "chevron.right"
                        size: 10
                        color: Scheme.palette.neutral.step11
                    }

                    HoverHandler {
                        id: rowHover
                    }
                    TapHandler {
                        onTapped: root.openPlace(row.index)
                    }
                    ToolTipArea {
                        text: row.modelData.help
                        hovered: rowHover.hovered
                    }
                }
            }

            Text {
                textFormat: Text.PlainText
                objectName: "morePlaces"
                visible: text !== ""
                leftPadding: 10
                topPadding: 4
                text: root.card.more ?? ""
                font: HUDType.system(11)
                color: Scheme.palette.neutral.step11
            }
        }

        CardLink {
            x: 10
            visible: (root.card.link ?? "") !== ""
            title: root.card.link ?? ""
            onActivated: root.followLink()
        }

        Item {
            visible: root.card.needsPermission === true
            x: 10
            width: parent.width - 20
            height: notice.implicitHeight + 10

            Rectangle {
                width: parent.width
                height: 1
                color: Scheme.palette.neutral.step6
            }

            Row {
                id: notice

                y: 10
                spacing: 6

                Symbol {
                    name: "lock"
                    size: 10
                    anchors.verticalCenter: parent.verticalCenter
                    color: Scheme.palette.neutral.step11
                }
                Text {
                    textFormat: Text.PlainText
                    objectName: "accessNotice"
                    anchors.verticalCenter: parent.verticalCenter
                    text: root.card.notice ?? ""
                    font: HUDType.system(11)
                    color: Scheme.palette.neutral.step11
                }
                CardLink {
                    objectName: "grantAccessLink"
                    anchors.verticalCenter: parent.verticalCenter
                    title: qsTr("Grant access")
                    onActivated: {
                        accessExplanation.open();
                        root.grantAccess();
                    }
                    AccessExplanation {
                        id: accessExplanation
                    }
                }
            }
        }
    }

    // Escape closes the card before it reaches the lens under it.
    KeyClaim {
        layer: KeyClaim.SectionOverlay
        priority: 1
        keys: KeyClaim.Escape
        enabled: root.visible
        onEscapePressed: root.close()
    }
}
