pragma ComponentBehavior: Bound

import Kelvarin.Explorer
import Kelvarin.HUD
import QtQuick
import QtQuick.Controls

// Over the outline: the breadcrumb, or the search line while a search is active, and the shown
// folder's size and item count; under them the stopped or partial scan's bar.
Column {
    id: header

    required property ExplorerModel model

    objectName: "explorerHeader"
    spacing: 12

    Row {
        width: parent.width
        spacing: 24

        Item {
            width: parent.width - facts.width - 24
            height: 40

            // The breadcrumb: every folder from the shown root to the focused item's folder.
            Row {
                objectName: "explorerBreadcrumb"
                visible: !header.model.isSearching
                anchors.bottom: parent.bottom
                spacing: 4
                Accessible.role: Accessible.Grouping
                Accessible.name: qsTr("Path")

                Repeater {
                    model: header.model.trailNames

                    Row {
                        id: crumb

                        required property int index
                        required property string modelData

                        spacing: 4

                        Symbol {
                            visible: crumb.index > 0
                            anchors.verticalCenter: parent.verticalCenter
                            name: "chevron.right"
                            size: 10
                            color: Scheme.palette.neutral.step11
                        }

                        Text {
                            text: crumb.modelData
                            color: Scheme.palette.accent.step11
                            font.pixelSize: 17
                            font.weight: Font.DemiBold

                            TapHandler {
                                onTapped: header.model.revealCrumb(crumb.index)
                            }
                        }
                    }
                }

                Symbol {
                    visible: header.model.focusedName !== ""
                    anchors.verticalCenter: parent.verticalCenter
                    name: "chevron.right"
                    size: 10
                    color: Scheme.palette.neutral.step11
                }

                Text {
                    visible: header.model.focusedName !== ""
                    text: header.model.focusedName
                    color: Scheme.palette.neutral.step12
                    font.pixelSize: 17
                    font.weight: Font.DemiBold
                    elide: Text.ElideMiddle
                }
            }

            // The search line: where the results come from and how many there are.
            Row {
                objectName: "explorerSearchLine"
                visible: header.model.isSearching
                anchors.bottom: parent.bottom
                spacing: 10

                Text {
                    text: qsTr("Results in ") + header.model.scope.title
                    color: Scheme.palette.neutral.step12
                    font.pixelSize: 17
                    font.weight: Font.DemiBold
                }

                BusyIndicator {
                    visible: header.model.isSearchRunning
                    width: 16
                    height: 16
                    anchors.verticalCenter: parent.verticalCenter
                    running: visible
                }

                Text {
                    visible: !header.model.isSearchRunning
                    anchors.verticalCenter: parent.verticalCenter
                    text: header.model.lines.count < header.model.searchTotal ? qsTr("%1 of %2 shown").arg(Number(header.model.lines.count).toLocaleString(Qt.locale(), "f", 0)).arg(Number(header.model.searchTotal).toLocaleString(Qt.locale(), "f", 0)) : qsTr("%n results", "", header.model.searchTotal)
                    color: Scheme.palette.neutral.step11
                    font.pixelSize: 13
                }
            }
        }

        Row {
            id: facts

            visible: header.model.headerSize !== ""
            spacing: 22

            Repeater {
                model: [{
                        "title": qsTr("Size"),
                        "value": header.model.headerSize
                    }, {
                        "title": qsTr("Files"),
                        "value": header.model.headerFiles
                    }]

                Column {
                    required property var modelData

                    spacing: 2
                    Accessible.role: Accessible.StaticText
                    Accessible.name: modelData.title + " " + modelData.value

                    Text {
                        text: parent.modelData.title
                        color: Scheme.palette.neutral.step9
                        font.pixelSize: 11
                    }
                    Text {
                        text: parent.modelData.value
                        color: Scheme.palette.neutral.step12
                        font.pixelSize: 15
                        font.weight: Font.DemiBold
                    }
                }
            }
        }
    }

    // The stopped or partial scan: the result may be short, and a new scan mends it.
    Rectangle {
        objectName: "explorerBanner"
        visible: header.model.banner === "stopped" || header.model.banner === "partial"
        width: parent.width
        height: visible ? 38 : 0
        radius: 10
        color: Scheme.palette.neutral.step3

        Row {
            anchors.left: parent.left
            anchors.leftMargin: 14
            anchors.verticalCenter: parent.verticalCenter
            spacing: 10

            Symbol {
                anchors.verticalCenter: parent.verticalCenter
                name: "exclamationmark.triangle.fill"
                size: 12
                color: Scheme.palette.warning.step11
            }

            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: header.model.banner === "stopped" ? qsTr("The scan was stopped, so some folders are missing or incomplete.") : qsTr("Some folders changed during the scan, so this result is incomplete.")
                color: Scheme.palette.neutral.step11
                font.pixelSize: 13
            }
        }

        Button {
            anchors.right: parent.right
            anchors.rightMargin: 14
            anchors.verticalCenter: parent.verticalCenter
            text: qsTr("Scan again")
            enabled: header.model.treeState !== "scanning"
            onClicked: header.model.scope.scanAgain()
        }
    }
}
