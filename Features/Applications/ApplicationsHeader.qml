pragma ComponentBehavior: Bound

import QtQuick
import Kelvarin.Applications
import Kelvarin.HUD

// The band on top: what the shown apps take (or what a scan has counted, or how many apps there
// are with an offer to scan), the five filter chips, and the scan's progress bar.
Column {
    id: header

    required property ApplicationsModel model
    readonly property var summary: model.summary
    readonly property bool scanning: model.scanning

    spacing: 12

    Item {
        width: parent.width
        height: Math.max(summary.implicitHeight, chips.implicitHeight)

        Column {
            id: summary
            objectName: "applicationsSummary"
            anchors.bottom: parent.bottom
            spacing: 6
            readonly property bool measured: header.summary.state !== "notMeasured"

            Row {
                spacing: header.summary.state === "notMeasured" ? 6 : 4
                Text {
                    id: number
                    textFormat: Text.PlainText
                    objectName: "summaryNumber"
                    text: header.summary.number ?? ""
                    font.pixelSize: 40
                    font.bold: true
                    color: Scheme.palette.neutral.step12
                }
                Text {
                    textFormat: Text.PlainText
                    anchors.baseline: number.baseline
                    text: header.summary.unit ?? ""
                    font.pixelSize: 22
                    font.weight: Font.DemiBold
                    color: Scheme.palette.neutral.step11
                }
            }
            Text {
                textFormat: Text.PlainText
                objectName: "summaryLine"
                visible: summary.measured
                text: header.summary.line ?? ""
                font.pixelSize: 14
                color: Scheme.palette.neutral.step11
            }
            Row {
                visible: !summary.measured
                spacing: 8
                Text {
                    textFormat: Text.PlainText
                    text: qsTr("Not measured yet.")
                    font.pixelSize: 14
                    color: Scheme.palette.neutral.step11
                }
                Text {
                    textFormat: Text.PlainText
                    objectName: "scanNow"
                    text: qsTr("Scan now")
                    font.pixelSize: 14
                    font.weight: Font.DemiBold
                    color: Scheme.palette.accent.step11
                    MouseArea {
                        id: scanHover
                        anchors.fill: parent
                        hoverEnabled: true
                        onClicked: header.model.scanNow()
                        ToolTipArea {
                            text: qsTr("Scan the disk to measure apps and their data")
                            hovered: scanHover.containsMouse
                        }
                    }
                }
            }
        }

        Row {
            id: chips
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            spacing: 6
            Repeater {
                model: [{
                        "label": qsTr("All"),
                        "symbol": "square.grid.2x2.fill",
                        "color": Scheme.palette.neutral.step12,
                        "neutral": true
                    }, {
                        "label": qsTr("Running"),
                        "symbol": "play.fill",
                        "color": Scheme.palette.success.step9,
                        "neutral": false
                    }, {
                        "label": qsTr("Applications"),
                        "symbol": "folder.fill",
                        "color": Scheme.palette.applications,
                        "neutral": false
                    }, {
                        "label": qsTr("User"),
                        "symbol": "person.fill",
                        "color": Scheme.palette.appData,
                        "neutral": false
                    }, {
                        "label": qsTr("System"),
                        "symbol": "gearshape.fill",
                        "color": Scheme.palette.system,
                        "neutral": false
                    }]
                LargeFilesChip {
                    required property var modelData
                    required property int index
                    objectName: "filterChip_" + index
                    anchors.verticalCenter: parent.verticalCenter
                    title: modelData.label + " " + (header.model.counts[index] ?? 0)
                    symbol: modelData.symbol
                    color: modelData.color
                    isNeutral: modelData.neutral
                    isOn: header.model.filter === index
                    onClicked: header.model.filter = index
                }
            }
        }
    }

    Item {
        objectName: "scanProgress"
        // The share counted, as a whole percentage: what assistive technology reads as its value.
        readonly property int value: Math.round(header.model.scanProgress * 100)
        readonly property int minimumValue: 0
        readonly property int maximumValue: 100
        width: parent.width
        height: 3
        opacity: header.scanning ? 1 : 0
        Accessible.ignored: !header.scanning
        Accessible.role: Accessible.ProgressBar
        Accessible.name: qsTr("Scan progress")
        Accessible.description: value + "%"
        Rectangle {
            anchors.fill: parent
            radius: 1.5
            color: Scheme.palette.neutral.step3
        }
        Rectangle {
            objectName: "scanProgressFill"
            height: parent.height
            radius: 1.5
            width: Math.max(parent.width * header.model.scanProgress, 6)
            color: Scheme.palette.accent.step9
            Behavior on width  {
                enabled: !Theme.reduceMotion
                NumberAnimation {
                    duration: 400
                    easing.type: Easing.OutCubic
                }
            }
        }
    }
}
