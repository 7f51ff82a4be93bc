pragma ComponentBehavior: Bound

import QtQuick
import Kelvarin.HUD
import Kelvarin.Review

// The local snapshots in full: what they are, their count and oldest date, how to remove them by
// hand with a command to copy, and the way to Disk Utility. The program never runs the command.
// When the page found no group it first says there is nothing to clean.
Rectangle {
    id: root

    required property string count
    required property string oldest
    property bool isEmptyScan: false
    property string command: ""

    signal copy
    signal openDiskUtility

    objectName: "localSnapshotsCard"
    radius: 18
    color: Scheme.palette.neutral.step2

    Column {
        anchors {
            left: parent.left
            right: parent.right
            top: parent.top
            margins: 24
        }
        spacing: 14

        Row {
            objectName: "nothingToClean"
            visible: root.isEmptyScan
            spacing: 6

            Symbol {
                anchors.verticalCenter: parent.verticalCenter
                name: "checkmark.circle"
                size: 13
                width: 15
                height: 15
                color: Scheme.palette.success.step11
            }

            Text {
                textFormat: Text.PlainText
                text: qsTr("Nothing to clean in caches, logs, temporary files or installers.")
                color: Scheme.palette.success.step11
                font: HUDType.system(13, Font.DemiBold)
            }
        }

        Text {
            textFormat: Text.PlainText
            text: qsTr("Local snapshots")
            color: Scheme.palette.neutral.step12
            font: HUDType.system(22, Font.Bold)
        }

        Text {
            textFormat: Text.PlainText
            width: parent.width
            text: qsTr("Time Machine keeps these on the disk between backups, and macOS removes them on its own when space runs low.")
            wrapMode: Text.Wrap
            color: Scheme.palette.neutral.step11
            font: HUDType.system(13)
        }

        Row {
            spacing: 28

            Repeater {
                model: [{
                        "label": qsTr("Snapshots"),
                        "value": root.count
                    }, {
                        "label": qsTr("Oldest"),
                        "value": root.oldest
                    }, {
                        "label": qsTr("Size"),
                        "value": qsTr("Not measured")
                    }]

                delegate: Column {
                    id: figure

                    required property var modelData

                    objectName: "snapshotFigure"
                    spacing: 3
                    Accessible.role: Accessible.StaticText
                    Accessible.name: figure.modelData.label + " " + figure.modelData.value

                    Text {
                        textFormat: Text.PlainText
                        text: figure.modelData.label
                        color: Scheme.palette.neutral.step11
                        font: HUDType.system(11, Font.DemiBold)
                    }

                    Text {
                        textFormat: Text.PlainText
                        objectName: "snapshotFigureValue"
                        text: figure.modelData.value
                        color: Scheme.palette.neutral.step12
                        font: HUDType.system(22, Font.DemiBold)
                    }
                }
            }
        }

        Text {
            textFormat: Text.PlainText
            width: parent.width
            text: qsTr("To remove them yourself: Disk Utility, View, Show APFS Snapshots; or in Terminal:")
            wrapMode: Text.Wrap
            color: Scheme.palette.neutral.step12
            font: HUDType.system(13)
        }

        Rectangle {
            width: parent.width
            height: commandRow.implicitHeight + 24
            radius: 10
            color: Scheme.palette.neutral.step1

            Item {
                id: commandRow

                anchors.fill: parent
                anchors.margins: 12
                implicitHeight: Math.max(commandText.implicitHeight, copyButton.implicitHeight)

                TextEdit {
                    id: commandText

                    objectName: "snapshotCommand"
                    anchors.left: parent.left
                    anchors.right: copyButton.left
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    text: root.command
                    readOnly: true
                    selectByMouse: true
                    color: Scheme.palette.neutral.step12
                    selectionColor: Scheme.palette.accent.step8
                    font: HUDType.mono(13)
                }

                ReviewTextButton {
                    id: copyButton

                    objectName: "copyCommand"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    text: qsTr("Copy")
                    onClicked: root.copy()
                }
            }
        }

        ReviewTextButton {
            objectName: "openDiskUtility"
            text: qsTr("Open Disk Utility")
            onClicked: root.openDiskUtility()
        }

        Text {
            textFormat: Text.PlainText
            width: parent.width
            text: qsTr("KELVARIN never runs this for you; measuring their size needs administrator rights.")
            wrapMode: Text.Wrap
            color: Scheme.palette.neutral.step11
            font: HUDType.system(11)
        }
    }
}
