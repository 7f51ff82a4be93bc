pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Kelvarin.HUD
import Kelvarin.Resources
import Kelvarin.Recovery

// The sessions as a timeline, newest first: a rail with one node per session and beside it a card
// with the day, the size and what became of the session's items. A click selects the session.
ListView {
    id: timeline
    objectName: "recoveryTimeline"

    property RowListModel entries: null
    property string selected: "" // empty: the first session looks selected
    signal select(string sessionID)

    model: entries
    clip: true
    boundsBehavior: contentHeight > height ? Flickable.DragAndOvershootBounds : Flickable.StopAtBounds
    leftMargin: 6
    ScrollBar.vertical: ScrollBar {
    }

    delegate: Item {
        id: row
        objectName: "recoveryTimelineRow"

        required property int index
        required property string sessionID
        required property string dayTitle
        required property string summary
        required property string node
        required property var bytes
        required property bool hasRestorable
        required property var ecosystems

        readonly property bool isSelected: timeline.selected === "" ? index === 0 : sessionID === timeline.selected
        readonly property bool isFirst: index === 0
        readonly property bool isLast: index === timeline.count - 1
        readonly property color textColor: hasRestorable ? Scheme.palette.neutral.step12 : Scheme.palette.neutral.step11

        width: timeline.width - timeline.leftMargin
        height: card.height + 14

        Accessible.role: Accessible.Button
        Accessible.name: dayTitle + ", " + ByteUnitsStore.format(bytes) + ", " + summary
        Accessible.selected: isSelected
        Accessible.onPressAction: timeline.select(sessionID)

        TapHandler {
            onTapped: timeline.select(row.sessionID)
        }

        // The rail: a segment above the node, the node, and one reaching into the next row.
        Item {
            id: rail
            width: 34
            height: parent.height
            Accessible.ignored: true
            Rectangle {
                x: (parent.width - 2) / 2
                width: 2
                height: 10
                color: Scheme.palette.neutral.step5
                opacity: row.isFirst ? 0 : 1
            }
            RecoveryNode {
                id: nodeView
                anchors.horizontalCenter: parent.horizontalCenter
                y: 10
                node: row.node
                isSelected: row.isSelected
            }
            Rectangle {
                x: (parent.width - 2) / 2
                y: 34
                width: 2
                height: parent.height - 34
                color: Scheme.palette.neutral.step5
                opacity: row.isLast ? 0 : 1
            }
        }

        Rectangle {
            id: card
            anchors.left: rail.right
            anchors.leftMargin: 14 - 5
            anchors.right: parent.right
            height: lines.implicitHeight + 20
            radius: 12
            color: row.isSelected ? Scheme.palette.neutral.step3 : "transparent"

            Column {
                id: lines
                x: 12
                y: 10
                width: parent.width - 24
                spacing: 8
                Item {
                    width: parent.width
                    height: Math.max(day.implicitHeight, size.implicitHeight)
                    Text {
                        id: day
                        textFormat: Text.PlainText
                        anchors.baseline: size.baseline
                        width: parent.width - size.implicitWidth - 8
                        elide: Text.ElideRight
                        text: row.dayTitle
                        font: HUDType.system(13, Font.DemiBold)
                        color: row.textColor
                    }
                    Text {
                        id: size
                        textFormat: Text.PlainText
                        anchors.right: parent.right
                        text: ByteUnitsStore.binary, ByteUnitsStore.format(row.bytes)
                        font: HUDType.mono(15)
                        color: row.textColor
                    }
                }
                Item {
                    width: parent.width
                    height: Math.max(summaryText.implicitHeight, icons.height)
                    Text {
                        id: summaryText
                        textFormat: Text.PlainText
                        objectName: "recoverySummary"
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width - (icons.visible ? icons.width + 8 : 0)
                        elide: Text.ElideRight
                        text: row.summary
                        font: HUDType.system(10)
                        color: Scheme.palette.neutral.step11
                    }
                    Row {
                        id: icons
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 4
                        visible: row.hasRestorable
                        Repeater {
                            model: row.ecosystems
                            RecoveryToolIcon {
                                required property var modelData
                                side: 22
                                symbol: modelData.symbol
                                tint: modelData.category !== "" ? Scheme.palette.category(modelData.category) : Scheme.palette.neutral.step9
                            }
                        }
                    }
                }
            }
        }
    }
}
