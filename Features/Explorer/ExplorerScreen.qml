import Kelvarin.Explorer
import Kelvarin.HUD
import QtQuick
import QtQuick.Controls

// The Explorer section: the gate while the scope's map is missing, being made or being built
// from (and for 1.5 s after a scan completes), the locked gate for a failed scan, a message for a
// folder the scan lacks, otherwise the header, the outline (or its empty panel) with the selection
// bar, and the focused item's card. The content is always dark and reaches under the toolbar. The
// model follows the scans and Review while the section is shown.
SectionScreen {
    id: screen

    required property ExplorerModel model
    readonly property alias section: explorerSection
    readonly property string face: explorerSection.face

    objectName: "explorerScreen"
    Accessible.name: qsTr("Explorer")
    toolbarControls: Component {
        ExplorerToolbar {
            model: screen.model
        }
    }
    toolbarLeading: Component {
        ExplorerScopeMenu {
            scope: screen.model.scope
            usedShare: explorerSection.scopeUsedShare
            isDisconnected: explorerSection.disconnected
            onEntered: explorerSection.refreshVolumes()
        }
    }
    toolbarSession: explorerSection.session
    onScanRequested: explorerSection.scanAgain()

    Component.onCompleted: {
        model.running = true;
        explorerSection.refreshVolumes();
    }
    Component.onDestruction: model.running = false

    ExplorerSection {
        id: explorerSection

        model: screen.model
        isFinishing: finishing.active
    }

    ScanFinishing {
        id: finishing

        phase: explorerSection.phase
    }

    Rectangle {
        objectName: "explorerContent"
        anchors.fill: parent
        Scheme.forced: Scheme.Dark
        color: Scheme.palette.neutral.step1
        // The section is dark in a light window too, and so are its check boxes and buttons.
        palette: darkControls

        ControlPalette {
            id: darkControls

            ramps: Theme.darkPalette
        }

        Loader {
            anchors.fill: parent
            anchors.topMargin: screen.topInset
            active: screen.face === "gate"
            sourceComponent: ExplorerGate {
                objectName: "explorerGate"
                section: explorerSection
            }
        }

        Loader {
            anchors.fill: parent
            anchors.topMargin: screen.topInset
            active: screen.face === "lockedGate"
            sourceComponent: ExplorerLockedGate {
                objectName: "explorerLockedGate"
                section: explorerSection
            }
        }

        DeveloperMessage {
            objectName: "explorerNotInScan"
            anchors.fill: parent
            anchors.topMargin: screen.topInset
            visible: screen.face === "notInScan"
            symbol: "questionmark.folder"
            title: qsTr("This folder is not in the scan")
            detail: qsTr("It was created or moved after the scan. Scan again to see it.")

            Button {
                objectName: "notInScanScan"
                text: qsTr("Scan again")
                enabled: !explorerSection.disconnected
                onClicked: explorerSection.scanAgain()
            }
        }

        Loader {
            objectName: "explorerLayout"
            anchors.fill: parent
            anchors.leftMargin: 22
            anchors.rightMargin: 22
            anchors.topMargin: screen.topInset + 14
            anchors.bottomMargin: 16
            active: screen.face === "working"
            sourceComponent: Column {
                spacing: 12

                ExplorerHeader {
                    id: header

                    width: parent.width
                    model: screen.model
                    onGrantAccess: screen.grantAccess()
                }

                Row {
                    width: parent.width
                    height: parent.height - header.height - 12
                    spacing: 16

                    Item {
                        width: parent.width - 300 - 16
                        height: parent.height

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
                                readsDisk: explorerSection.isLive
                                iconGeneration: explorerSection.iconGeneration
                                onPreviewRequested: explorerSection.preview()
                            }
                        }

                        Rectangle {
                            objectName: "explorerEmptyPanel"
                            anchors.fill: parent
                            radius: 16
                            color: Scheme.palette.neutral.step2
                            visible: screen.model.lines.count === 0

                            BusyIndicator {
                                objectName: "explorerSearching"
                                anchors.centerIn: parent
                                width: 24
                                height: 24
                                // A search under way, or the shown folder's rows being sorted.
                                visible: screen.model.search.isRunning || screen.model.rowsPending
                                running: visible
                            }

                            DeveloperMessage {
                                objectName: "explorerNoMatch"
                                anchors.fill: parent
                                visible: screen.model.search.isActive && !screen.model.search.isRunning
                                symbol: "line.3.horizontal.decrease"
                                title: qsTr("Nothing matches")

                                Button {
                                    objectName: "resetFilters"
                                    text: qsTr("Reset Filters")
                                    onClicked: explorerSection.resetFilters()
                                }
                            }

                            DeveloperMessage {
                                objectName: "explorerEmptyFolder"
                                anchors.fill: parent
                                visible: !screen.model.search.isActive && !screen.model.rowsPending
                                symbol: screen.model.headerFacts.unreadableText === "" ? "folder" : "lock.fill"
                                title: screen.model.headerFacts.unreadableText === "" ? qsTr("This folder is empty.") : screen.model.headerFacts.unreadableText
                            }
                        }

                        ExplorerSelectionBar {
                            anchors.horizontalCenter: parent.horizontalCenter
                            anchors.bottom: parent.bottom
                            anchors.bottomMargin: 16
                            model: screen.model
                        }
                    }

                    Item {
                        width: 300
                        height: parent.height

                        ExplorerEmptyCard {
                            anchors.fill: parent
                            visible: !placeCardSlot.shows
                        }

                        // The card is made once, in the frames' idle time after the layout shows,
                        // and kept: a focus then only fills it in.
                        Loader {
                            id: placeCardSlot

                            objectName: "explorerCardSlot"

                            readonly property bool shows: explorerSection.hasCard && status === Loader.Ready

                            anchors.fill: parent
                            asynchronous: true
                            visible: shows
                            sourceComponent: placeCard
                        }
                    }
                }
            }
        }
    }

    Component {
        id: placeCard

        ExplorerPlaceCard {
            section: explorerSection
        }
    }

    FilePreviewWindow {
        isOpen: (explorerSection.previewValues.pathHex ?? "") !== ""
        pathHex: explorerSection.previewValues.pathHex ?? ""
        name: explorerSection.previewValues.name ?? ""
        sizeText: explorerSection.previewValues.sizeText ?? ""
        symbol: explorerSection.previewValues.symbol ?? "doc"
        tint: explorerSection.previewValues.tint ?? ""
        triesPicture: explorerSection.previewValues.isFile ?? false
        onCloseRequested: explorerSection.closePreview()
        onOpenRequested: explorerSection.openPreviewed()
    }
}
