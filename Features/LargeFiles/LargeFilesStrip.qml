pragma ComponentBehavior: Bound

import Kelvarin.HUD
import Kelvarin.LargeFiles
import Kelvarin.Resources
import QtQuick
import QtQuick.Controls

// The ten largest shown files as proportional segments, then one for all the others; a click on
// a file's segment selects it.
Item {
    id: root

    required property LargeFilesSection section
    // Read again whenever the rows, the selection or the width change.
    readonly property var segments: (section.model ? section.model.rows.count : 0, section.model ? section.model.selectedRow : -1, ByteUnitsStore.binary, section.stripSegments(width))

    objectName: "largeFilesStrip"
    Accessible.role: Accessible.Grouping
    Accessible.name: qsTr("Largest files by space on disk")

    Row {
        height: root.height
        spacing: 4

        Repeater {
            model: root.segments

            Rectangle {
                id: segment

                required property var modelData
                readonly property bool isMore: modelData.row < 0
                readonly property color tint: modelData.tint !== "" ? Scheme.palette[modelData.tint] : Scheme.palette.neutral.step9

                objectName: isMore ? "stripMore" : "stripSegment"
                width: modelData.width
                height: root.height
                radius: 12
                color: Qt.rgba(tint.r, tint.g, tint.b, 0.28)
                border.width: 2
                border.color: modelData.selected ? Scheme.palette.neutral.step12 : "transparent"
                Accessible.role: isMore ? Accessible.StaticText : Accessible.Button
                Accessible.name: modelData.tooltip ?? modelData.title

                Column {
                    anchors.fill: parent
                    anchors.margins: segment.modelData.isPadded ? 10 : 0
                    spacing: 2
                    clip: true

                    Symbol {
                        visible: segment.modelData.showsSymbol
                        name: segment.modelData.symbol
                        size: 13
                        color: segment.isMore ? Scheme.palette.neutral.step9 : segment.tint
                    }

                    Item {
                        width: 1
                        height: parent.height - parent.spacing * 2 - (segment.modelData.showsSymbol ? 15 : 0) - (segment.modelData.showsSize ? sizeText.height : 0) - (segment.modelData.showsName ? nameText.height : 0)
                    }

                    Text {
                        id: sizeText
                        textFormat: Text.PlainText

                        visible: segment.modelData.showsSize
                        width: parent.width
                        text: segment.modelData.size
                        elide: Text.ElideRight
                        font: HUDType.system(HUDType.callout.pointSize, Font.Bold)
                        color: Scheme.palette.neutral.step12
                    }

                    Text {
                        id: nameText
                        textFormat: Text.PlainText

                        visible: segment.modelData.showsName
                        width: parent.width
                        text: segment.modelData.title
                        elide: Text.ElideRight
                        font: HUDType.system(10)
                        color: Scheme.palette.neutral.step11
                    }
                }

                HoverHandler {
                    id: hover

                    enabled: !segment.isMore
                }

                TapHandler {
                    enabled: !segment.isMore
                    onTapped: root.section.selectSegment(segment.modelData.row)
                }

                ToolTip.visible: hover.hovered && !segment.isMore
                ToolTip.delay: Theme.toolTipDelay
                ToolTip.text: segment.modelData.tooltip ?? ""
            }
        }
    }
}
