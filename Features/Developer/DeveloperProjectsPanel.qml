pragma ComponentBehavior: Bound

import QtQuick
import Kelvarin.HUD
import Kelvarin.Developer
import Kelvarin.ToolCards

// A tool's projects: the time strip, the projects in use and inactive with their sizes and a
// Review button for the inactive ones, and the ignored folders behind a toggle. The panel keeps
// the threshold being dragged, so the strip and the groups follow the drag; the setting is
// written once, when the drag ends.
Column {
    id: panel

    required property DeveloperSection section
    // The threshold being dragged; -1 for none.
    property int dragged: -1
    property bool showsIgnored: false
    readonly property int shownThreshold: dragged >= 0 ? dragged : section.threshold
    // Read again on every change of the section too: the Review button follows the Review list.
    readonly property var summary: (section.face, section.dotCount, section.panelSummary(shownThreshold))

    objectName: "developerProjectsPanel"
    spacing: 12
    bottomPadding: 4

    DeveloperTimeStrip {
        width: panel.width
        visible: panel.section.dotCount > 0
        section: panel.section
        threshold: panel.shownThreshold
        onPreview: days => panel.dragged = days
        onCommit: days => {
            panel.dragged = -1;
            panel.section.setThreshold(days);
        }
    }

    Item {
        objectName: "projectsSummary"
        width: panel.width
        height: groups.implicitHeight
        visible: panel.section.dotCount > 0

        Row {
            id: groups

            anchors.verticalCenter: parent.verticalCenter
            spacing: 18

            Group {
                objectName: "inUseGroup"
                status: panel.section.statusLook("inUse")
                size: panel.summary.activeSize
                count: panel.summary.activeCount
            }

            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                width: 1
                height: 34
                color: Scheme.palette.neutral.step5
            }

            Group {
                objectName: "inactiveGroup"
                status: panel.section.statusLook("check")
                size: panel.summary.inactiveSize
                count: panel.summary.inactiveCount
            }
        }

        DeveloperReviewControl {
            objectName: "inactiveReview"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            review: panel.summary.review
            onActivated: panel.section.addInactive()
        }
    }

    Column {
        visible: panel.section.ignored.length > 0
        spacing: 6

        Rectangle {
            objectName: "ignoredToggle"
            width: toggleRow.implicitWidth + 20
            height: toggleRow.implicitHeight + 8
            radius: height / 2
            color: Scheme.palette.neutral.step3
            Accessible.role: Accessible.Button
            Accessible.name: toggleText.text
            Accessible.description: qsTr("Never suggested, not counted")
            Accessible.onPressAction: panel.showsIgnored = !panel.showsIgnored

            Row {
                id: toggleRow

                anchors.centerIn: parent
                spacing: 5

                Symbol {
                    anchors.verticalCenter: parent.verticalCenter
                    name: "eye.slash"
                    size: 11
                    width: 14
                    height: 12
                    color: Scheme.palette.neutral.step11
                }

                Text {
                    id: toggleText
                    textFormat: Text.PlainText

                    text: panel.section.ignoredToggleText
                    color: Scheme.palette.neutral.step11
                    font: HUDType.system(11, Font.DemiBold)
                }
            }

            TapHandler {
                onTapped: panel.showsIgnored = !panel.showsIgnored
            }
        }

        Repeater {
            model: panel.showsIgnored ? panel.section.ignored : []

            Item {
                id: ignoredRow

                required property var modelData
                required property int index

                objectName: "ignoredRow"
                width: panel.width
                height: Math.max(place.implicitHeight, stop.implicitHeight)

                Column {
                    id: place

                    anchors.left: parent.left
                    anchors.right: stop.left
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 1

                    Text {
                        textFormat: Text.PlainText
                        width: parent.width
                        text: ignoredRow.modelData.name
                        elide: Text.ElideRight
                        color: Scheme.palette.neutral.step12
                        font: HUDType.system(12, Font.DemiBold)
                    }

                    Text {
                        textFormat: Text.PlainText
                        width: parent.width
                        text: ignoredRow.modelData.path
                        elide: Text.ElideMiddle
                        maximumLineCount: 1
                        color: Scheme.palette.neutral.step11
                        font: HUDType.system(11)
                    }
                }

                Text {
                    id: stop
                    textFormat: Text.PlainText

                    objectName: "stopIgnoring"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    text: qsTr("Stop ignoring")
                    color: Scheme.palette.accent.step11
                    font: HUDType.system(12)
                    Accessible.role: Accessible.Link
                    Accessible.name: text
                    Accessible.onPressAction: panel.section.stopIgnoring(ignoredRow.index)

                    TapHandler {
                        onTapped: panel.section.stopIgnoring(ignoredRow.index)
                    }
                }
            }
        }
    }

    component Group: Column {
        id: group

        property var status
        property string size
        property string count

        spacing: 2
        Accessible.role: Accessible.StaticText
        Accessible.name: group.status.text + ", " + group.size + ", " + group.count

        DeveloperStatusLabel {
            status: group.status
        }

        Row {
            spacing: 8

            Text {
                id: sizeText
                textFormat: Text.PlainText

                text: group.size
                color: Scheme.palette.neutral.step12
                font: HUDType.system(13, Font.DemiBold)
            }

            Text {
                textFormat: Text.PlainText
                anchors.baseline: sizeText.baseline
                text: group.count
                color: Scheme.palette.neutral.step11
                font: HUDType.system(11)
            }
        }
    }
}
