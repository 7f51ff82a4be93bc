pragma ComponentBehavior: Bound

import Kelvarin.Overview
import QtQuick
import QtQuick.Layouts
import Kelvarin.HUD

// The groups that hold space with their sizes, four to a row; a group entry asks for its card,
// the "Not scanned" entry only explains.
GridLayout {
    id: root

    required property BreakdownPresenter presenter

    columns: 4
    columnSpacing: 0
    rowSpacing: 0

    Repeater {
        model: root.presenter.legend

        Item {
            id: entry

            required property var modelData
            readonly property bool isGroup: modelData.group !== ""
            readonly property string tooltip: isGroup ? qsTr("Show the largest places in %1").arg(modelData.title) : qsTr("Used space the scan could not count: folders it could not read, and other volumes on the same disk. Files that share blocks (APFS clones) count in full, so this is an estimate. Sizes can differ from Finder's: they count space on disk, a hard-linked file once, and purgeable space apart.")

            objectName: "legend-" + (isGroup ? modelData.group : "notScanned")
            // Equal columns: an entry's width never comes from its title, which elides to fit it.
            Layout.preferredWidth: root.width / root.columns
            Layout.maximumWidth: root.width / root.columns
            Layout.fillWidth: true
            Layout.minimumWidth: 10
            implicitHeight: label.implicitHeight + 8
            Accessible.role: isGroup ? Accessible.Button : Accessible.StaticText
            Accessible.name: modelData.title + ", " + modelData.size
            Accessible.description: isGroup ? qsTr("Opens the group") : ""

            Rectangle {
                anchors.fill: parent
                radius: 8
                color: entry.isGroup && hover.hovered ? Scheme.palette.neutral.step3 : "transparent"
            }

            Row {
                id: label

                x: 6
                y: 4
                spacing: 6

                Item {
                    width: 9
                    height: 9
                    y: 4

                    Rectangle {
                        anchors.fill: parent
                        visible: entry.isGroup
                        radius: 2.5
                        color: entry.modelData.group === "other" ? Scheme.palette.neutral.step9 : Scheme.palette.category(entry.modelData.group)
                    }

                    Hatch {
                        anchors.fill: parent
                        visible: !entry.isGroup
                        radius: 2.5
                    }
                }

                Column {
                    Text {
                        textFormat: Text.PlainText
                        objectName: "title"
                        text: entry.modelData.title
                        elide: Text.ElideRight
                        width: Math.max(10, entry.width - 27)
                        font: HUDType.callout
                        color: entry.modelData.isMuted ? Scheme.palette.neutral.step11 : Scheme.palette.neutral.step12
                    }

                    Text {
                        textFormat: Text.PlainText
                        objectName: "size"
                        text: entry.modelData.size
                        font.family: HUDType.callout.family
                        font.pointSize: HUDType.callout.pointSize
                        font.weight: Font.DemiBold
                        color: entry.modelData.isMuted ? Scheme.palette.neutral.step11 : Scheme.palette.neutral.step12
                    }
                }
            }

            HoverHandler {
                id: hover
            }

            TapHandler {
                enabled: entry.isGroup
                onTapped: root.presenter.selectGroup(entry.modelData.group)
            }

            ToolTipArea {
                text: entry.tooltip
                hovered: hover.hovered
            }
        }
    }
}
