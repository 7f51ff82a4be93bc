import Kelvarin.Explorer
import Kelvarin.HUD
import QtQuick
import QtQuick.Controls

// The Explorer section: while the scope's scan is missing, running or being prepared a message
// says so; a failed scan and a folder outside the scan say why; otherwise the header, the outline
// (or its empty panel) and the selection bar. The content is always dark and reaches under the
// toolbar. The model follows the scans and Review while the section is shown.
SectionScreen {
    id: screen

    required property ExplorerModel model
    readonly property string face: model.treeState

    objectName: "explorerScreen"
    Accessible.name: qsTr("Explorer")
    toolbarControls: Component {
        ExplorerToolbar {
            model: screen.model
        }
    }

    Component.onCompleted: model.running = true
    Component.onDestruction: model.running = false

    Rectangle {
        objectName: "explorerContent"
        anchors.fill: parent
        Scheme.forced: Scheme.Dark
        color: Scheme.palette.neutral.step1

        DeveloperMessage {
            objectName: "explorerWaiting"
            anchors.fill: parent
            anchors.topMargin: screen.topInset
            visible: screen.face === "noResult" || screen.face === "scanning" || screen.face === "building"
            symbol: "folder"
            title: screen.face === "noResult" ? qsTr("Not scanned yet") : screen.face === "scanning" ? qsTr("Scanning…") : qsTr("Preparing the folders…")
            detail: screen.face === "noResult" ? qsTr("Scan this disk to look through its folders.") : ""

            Button {
                visible: screen.face === "noResult"
                text: qsTr("Scan")
                onClicked: screen.model.scope.scanAgain()
            }
        }

        DeveloperMessage {
            objectName: "explorerFailed"
            anchors.fill: parent
            anchors.topMargin: screen.topInset
            visible: screen.face === "failed"
            symbol: "lock.fill"
            title: qsTr("The scan could not finish")

            Button {
                text: qsTr("Scan again")
                onClicked: screen.model.scope.scanAgain()
            }
        }

        DeveloperMessage {
            objectName: "explorerNotInScan"
            anchors.fill: parent
            anchors.topMargin: screen.topInset
            visible: screen.face === "notInScan"
            symbol: "questionmark.circle"
            title: qsTr("This folder is not in the scan")

            Button {
                text: qsTr("Scan again")
                onClicked: screen.model.scope.scanAgain()
            }
        }

        Loader {
            objectName: "explorerLayout"
            anchors.fill: parent
            anchors.leftMargin: 22
            anchors.rightMargin: 22
            anchors.topMargin: screen.topInset + 14
            anchors.bottomMargin: 16
            active: screen.face === "ready"
            sourceComponent: Column {
                spacing: 12

                ExplorerHeader {
                    id: header

                    width: parent.width
                    model: screen.model
                }

                Item {
                    width: parent.width
                    height: parent.height - header.height - 12

                    Rectangle {
                        anchors.fill: parent
                        radius: 16
                        color: Scheme.palette.neutral.step2
                        visible: screen.model.lines.count > 0

                        ExplorerOutlineView {
                            anchors.fill: parent
                            anchors.topMargin: 6
                            anchors.bottomMargin: 72
                            model: screen.model
                            focus: true
                        }
                    }

                    DeveloperMessage {
                        objectName: "explorerNoMatch"
                        anchors.fill: parent
                        visible: screen.model.lines.count === 0 && screen.model.isSearching && !screen.model.isSearchRunning
                        symbol: "line.3.horizontal.decrease"
                        title: qsTr("Nothing matches")

                        Button {
                            objectName: "resetFilters"
                            text: qsTr("Reset Filters")
                            onClicked: screen.model.resetFilters()
                        }
                    }

                    DeveloperMessage {
                        objectName: "explorerEmptyFolder"
                        anchors.fill: parent
                        visible: screen.model.lines.count === 0 && !screen.model.isSearching
                        symbol: "folder"
                        title: qsTr("This folder is empty.")
                    }

                    ExplorerSelectionBar {
                        anchors.horizontalCenter: parent.horizontalCenter
                        anchors.bottom: parent.bottom
                        anchors.bottomMargin: 16
                        model: screen.model
                    }
                }
            }
        }
    }
}
