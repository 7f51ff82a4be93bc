pragma ComponentBehavior: Bound

import Kelvarin.HUD
import Kelvarin.LargeFiles
import Kelvarin.Resources
import QtQuick
import QtQuick.Controls

// The selected file's pane: its picture, name and place, size on disk and dates, Preview, Finder
// and Folder, why it cannot go to Review when it cannot, and that cleaning moves it to the Trash.
Rectangle {
    id: root

    // The row's values by role name (LargeFilesRowList).
    property var row: ({})
    property string sizeTooltip
    readonly property var display: LargeFilesLook.statusDisplay(row.status ?? "available", row.statusDetail ?? "")
    readonly property color tintColor: (row.tint ?? "") !== "" ? Scheme.palette[row.tint] : Scheme.palette.neutral.step9

    signal previewRequested
    signal revealRequested
    signal folderRequested

    objectName: "largeFileInspector"
    width: 300
    radius: 16
    color: Scheme.palette.neutral.step2
    clip: true

    // The 300-point picture, its middle shown in a band 176 high; a tap previews.
    Item {
        id: band

        objectName: "inspectorPicture"
        width: parent.width
        height: 176
        clip: true

        LargeFileThumbnail {
            anchors.centerIn: parent
            side: 300
            symbol: root.row.symbol ?? "doc"
            tint: root.row.tint ?? ""
            kind: root.row.kind ?? ""
            pathHex: root.row.pathHex ?? ""
            isPackage: root.row.isPackage ?? false
            hasNode: root.row.hasNode ?? false
            previewable: root.row.previewable ?? false
        }

        Rectangle {
            objectName: "playBadge"
            anchors.centerIn: parent
            visible: root.row.kind === "video"
            width: 46
            height: 46
            radius: 23
            color: Scheme.palette.neutral.faded(1, 0.72)

            Symbol {
                anchors.centerIn: parent
                name: "play.fill"
                size: 20
                color: Scheme.palette.neutral.step12
            }
        }

        TapHandler {
            onTapped: root.previewRequested()
        }
    }

    Column {
        id: body

        anchors.top: band.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: 16
        spacing: 16

        Column {
            width: parent.width
            spacing: 4

            Text {
                textFormat: Text.PlainText
                objectName: "inspectorName"
                width: parent.width
                // Two lines at most, the middle cut so the extension stays in view.
                text: LargeFilesLook.middleElided(root.row.name ?? "", font, width, 2)
                font: HUDType.system(17, Font.Bold)
                color: Scheme.palette.neutral.step12
                maximumLineCount: 2
                wrapMode: Text.WrapAnywhere
            }

            Row {
                width: parent.width
                spacing: 6

                Rectangle {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 8
                    height: 8
                    radius: 4
                    color: root.tintColor
                }

                // A long place keeps to the pane, its middle cut, instead of running under the bar.
                Text {
                    textFormat: Text.PlainText
                    objectName: "inspectorPlace"
                    width: parent.width - 14
                    elide: Text.ElideMiddle
                    text: root.row.place ?? ""
                    font: HUDType.footnote
                    color: Scheme.palette.neutral.step9
                }
            }
        }

        Row {
            id: facts

            objectName: "inspectorFacts"
            width: parent.width
            spacing: 8

            Repeater {
                model: [{
                        "symbol": "internaldrive",
                        "value": (ByteUnitsStore.binary, ByteUnitsStore.format(root.row.allocated ?? 0)),
                        "label": qsTr("On disk")
                    }, {
                        "symbol": "pencil",
                        "value": root.row.modified ? LargeFilesLook.monthYear(root.row.modified) : "",
                        "label": qsTr("Modified")
                    }, {
                        "symbol": "eye",
                        "value": root.row.lastOpened ? LargeFilesLook.monthYear(root.row.lastOpened) : qsTr("Unknown"),
                        "label": qsTr("Opened")
                    }]

                Rectangle {
                    id: factTile

                    required property var modelData

                    width: (facts.width - 16) / 3
                    height: tile.implicitHeight + 20
                    radius: 10
                    color: Scheme.palette.neutral.step3
                    Accessible.role: Accessible.StaticText
                    Accessible.name: modelData.label + ": " + modelData.value

                    Column {
                        id: tile

                        x: 10
                        y: 10
                        width: parent.width - 20
                        spacing: 4

                        Symbol {
                            name: factTile.modelData.symbol
                            size: 11
                            color: Scheme.palette.neutral.step11
                        }

                        Text {
                            textFormat: Text.PlainText
                            width: parent.width
                            text: factTile.modelData.value
                            font: HUDType.system(HUDType.callout.pointSize, Font.Bold)
                            fontSizeMode: Text.HorizontalFit
                            minimumPointSize: HUDType.callout.pointSize * 0.8
                            elide: Text.ElideRight
                            color: Scheme.palette.neutral.step12
                        }

                        Text {
                            textFormat: Text.PlainText
                            text: factTile.modelData.label
                            font: HUDType.system(10)
                            color: Scheme.palette.neutral.step9
                        }
                    }
                }
            }

            HoverHandler {
                id: factsHover
            }
            ToolTip.visible: factsHover.hovered && root.sizeTooltip !== ""
            ToolTip.delay: Theme.toolTipDelay
            ToolTip.text: root.sizeTooltip
        }

        Row {
            id: actions

            width: parent.width
            spacing: 8

            Repeater {
                model: [{
                        "key": "preview",
                        "title": qsTr("Preview"),
                        "symbol": "eye",
                        "tip": "",
                        "enabled": root.row.previewable ?? false
                    }, {
                        "key": "finder",
                        "title": qsTr("Finder"),
                        "symbol": "folder",
                        "tip": qsTr("Show in Finder"),
                        "enabled": true
                    }, {
                        "key": "folder",
                        "title": qsTr("Folder"),
                        "symbol": "arrow.up.forward",
                        "tip": qsTr("Open Enclosing Folder"),
                        "enabled": true
                    }]

                AbstractButton {
                    id: action

                    required property var modelData

                    objectName: "inspector." + modelData.key
                    width: (actions.width - 16) / 3
                    height: 54
                    enabled: modelData.enabled
                    opacity: enabled ? 1 : 0.4
                    Accessible.name: modelData.title
                    onClicked: {
                        if (modelData.key === "preview")
                            root.previewRequested();
                        else if (modelData.key === "finder")
                            root.revealRequested();
                        else
                            root.folderRequested();
                    }

                    background: Rectangle {
                        radius: 12
                        color: Scheme.palette.neutral.step3
                    }

                    contentItem: Column {
                        spacing: 5
                        topPadding: 9

                        Symbol {
                            anchors.horizontalCenter: parent.horizontalCenter
                            name: action.modelData.symbol
                            size: 15
                            color: Scheme.palette.neutral.step12
                        }

                        Text {
                            textFormat: Text.PlainText
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: action.modelData.title
                            font: HUDType.system(10)
                            color: Scheme.palette.neutral.step12
                        }
                    }

                    ToolTip.visible: hovered && modelData.tip !== ""
                    ToolTip.delay: Theme.toolTipDelay
                    ToolTip.text: modelData.tip
                }
            }
        }

        Row {
            objectName: "statusNote"
            visible: root.display.symbol !== undefined
            width: parent.width
            spacing: 6

            Symbol {
                name: root.display.symbol ?? ""
                size: 11
                color: Scheme.palette.neutral.step11
            }

            Text {
                textFormat: Text.PlainText
                width: parent.width - 17
                text: root.display.detail ?? ""
                wrapMode: Text.WordWrap
                font: HUDType.footnote
                color: Scheme.palette.neutral.step11
            }
        }
    }

    // One verdict: the note only for a file that can go to Review; the others say why not above.
    Row {
        objectName: "trashNote"
        visible: ["available", "inReview"].includes(root.row.status ?? "available")
        anchors.left: parent.left
        anchors.bottom: parent.bottom
        anchors.margins: 16
        spacing: 6

        Symbol {
            anchors.verticalCenter: parent.verticalCenter
            name: "arrow.uturn.backward"
            size: 11
            color: Scheme.palette.neutral.step9
        }

        Text {
            textFormat: Text.PlainText
            text: qsTr("Goes to the Trash, can be put back")
            font: HUDType.footnote
            color: Scheme.palette.neutral.step9
        }
    }
}
