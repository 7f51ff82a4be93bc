import Kelvarin.HUD
import Kelvarin.LargeFiles
import QtQuick
import QtQuick.Controls

// The Large Files section: the gate until a report exists, the locked card for a failed scan,
// a message for an empty report, else the header, the list and the selected file's inspector.
// The content is always dark; the toolbar menus, the threshold sheet, the alert and the preview
// follow the window. The content's ground reaches under the toolbar. The model follows the scans while the section is shown.
SectionScreen {
    id: screen

    required property LargeFilesModel model
    readonly property alias section: filesSection

    objectName: "largeFilesScreen"
    toolbarControls: Component {
        LargeFilesToolbar {
            section: screen.section
        }
    }

    Component.onCompleted: model.running = true
    Component.onDestruction: model.running = false

    LargeFilesSection {
        id: filesSection

        model: screen.model
        isFinishing: finishing.active
        onEditThreshold: sheet.open()
    }

    ScanFinishing {
        id: finishing

        phase: filesSection.phase
    }

    Rectangle {
        objectName: "largeFilesContent"
        anchors.fill: parent
        Scheme.forced: Scheme.Dark
        color: Scheme.palette.neutral.step1
        // The section is dark in a light window too, and so are its check boxes and buttons.
        palette: darkControls

        ControlPalette {
            id: darkControls

            ramps: Theme.darkPalette
        }

        LargeFilesGate {
            objectName: "largeFilesGate"
            anchors.fill: parent
            anchors.topMargin: screen.topInset
            visible: filesSection.face === "gate"
            section: filesSection
        }

        LargeFilesLockedGate {
            objectName: "largeFilesLockedGate"
            anchors.fill: parent
            anchors.topMargin: screen.topInset
            visible: filesSection.face === "lockedGate"
            section: filesSection
        }

        DeveloperMessage {
            objectName: "largeFilesEmpty"
            anchors.fill: parent
            anchors.topMargin: screen.topInset
            visible: filesSection.face === "empty"
            symbol: "doc.badge.ellipsis"
            title: filesSection.emptyTitle
            detail: filesSection.stopped ? qsTr("The scan was stopped, so some folders were not looked at.") : ""
        }

        // The list layout: header, then the list and the inspector, or the no-match message.
        Loader {
            objectName: "largeFilesLayout"
            anchors.fill: parent
            anchors.leftMargin: 22
            anchors.rightMargin: 22
            anchors.topMargin: screen.topInset + 14
            anchors.bottomMargin: 16
            active: filesSection.face === "list"
            sourceComponent: Column {
                spacing: 16

                LargeFilesHeader {
                    id: header

                    width: parent.width
                    section: screen.section
                    onGrantAccess: screen.grantAccess()
                }

                Row {
                    width: parent.width
                    height: parent.height - header.height - 16
                    spacing: 16
                    visible: screen.model.rows.count > 0

                    LargeFilesList {
                        width: parent.width - (inspector.visible ? inspector.width + 16 : 0)
                        height: parent.height
                        largeFiles: screen.model
                        onPreviewRequested: row => filesSection.preview(row)
                    }

                    LargeFileInspector {
                        id: inspector

                        height: parent.height
                        visible: screen.model.selectedRow >= 0
                        row: filesSection.selectedRow
                        sizeTooltip: filesSection.selectedSizeTooltip
                        onPreviewRequested: filesSection.preview(screen.model.selectedRow)
                        onRevealRequested: screen.model.revealRow(screen.model.selectedRow)
                        onFolderRequested: filesSection.openFolderOfRow(screen.model.selectedRow)
                    }
                }

                DeveloperMessage {
                    objectName: "largeFilesNoMatch"
                    width: parent.width
                    height: parent.height - header.height - 16
                    visible: screen.model.rows.count === 0
                    // With no filter set, the header's lines say why the list is empty.
                    symbol: filesSection.filtersBlamed ? "line.3.horizontal.decrease" : "doc.badge.ellipsis"
                    title: filesSection.filtersBlamed ? qsTr("Nothing matches these filters") : filesSection.emptyTitle

                    Button {
                        objectName: "resetFilters"
                        visible: filesSection.filtersBlamed
                        text: qsTr("Reset Filters")
                        onClicked: filesSection.resetFilters()
                    }
                }
            }
        }
    }

    LargeFilesThresholdSheet {
        id: sheet

        section: filesSection
    }

    LargeFilesRefusedAlert {
        section: filesSection
    }

    LargeFilePreview {
        section: filesSection
    }
}
