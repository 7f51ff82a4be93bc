pragma ComponentBehavior: Bound

import Kelvarin.Explorer
import Kelvarin.HUD
import Kelvarin.ScanSessions
import QtQuick
import QtQuick.Controls

// Over the outline: the breadcrumb, or the search line while a search is active, and the shown
// folder's size, item count and, for a whole disk, the space the scan did not count, which opens
// the folders it could not read; under them the banner of a stopped, partial or disconnected scan.
Column {
    id: header

    required property ExplorerModel model
    readonly property alias values: values

    // Asks for the settings where access to every file is granted.
    signal grantAccess

    objectName: "explorerHeader"
    spacing: 12

    ExplorerHeaderValues {
        id: values

        model: header.model
    }

    Row {
        width: parent.width
        spacing: 24

        Item {
            width: parent.width - facts.width - 24
            height: 40

            // The breadcrumb: every folder from the shown root to the focused item's folder.
            Row {
                objectName: "explorerBreadcrumb"
                visible: !header.model.search.isActive
                anchors.bottom: parent.bottom
                spacing: 4
                Accessible.role: Accessible.Grouping
                Accessible.name: qsTr("Path")

                Repeater {
                    model: header.model.trail.crumbs

                    Row {
                        id: crumb

                        required property int index
                        required property explorerCrumb modelData

                        spacing: 4

                        Symbol {
                            visible: crumb.index > 0
                            anchors.verticalCenter: parent.verticalCenter
                            name: "chevron.right"
                            size: 10
                            color: Scheme.palette.neutral.step11
                        }

                        Text {
                            textFormat: Text.PlainText
                            text: crumb.modelData.name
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
                    visible: header.model.details.isPresent
                    anchors.verticalCenter: parent.verticalCenter
                    name: "chevron.right"
                    size: 10
                    color: Scheme.palette.neutral.step11
                }

                Text {
                    textFormat: Text.PlainText
                    visible: header.model.details.isPresent
                    text: header.model.details.name
                    color: Scheme.palette.neutral.step12
                    font.pixelSize: 17
                    font.weight: Font.DemiBold
                    elide: Text.ElideMiddle
                }
            }

            // The search line: where the results come from and how many there are.
            Row {
                objectName: "explorerSearchLine"
                visible: header.model.search.isActive
                anchors.bottom: parent.bottom
                spacing: 10

                Text {
                    textFormat: Text.PlainText
                    text: values.searchTitle
                    color: Scheme.palette.neutral.step12
                    font.pixelSize: 17
                    font.weight: Font.DemiBold
                }

                BusyIndicator {
                    visible: header.model.search.isRunning
                    width: 16
                    height: 16
                    anchors.verticalCenter: parent.verticalCenter
                    running: visible
                }

                Text {
                    textFormat: Text.PlainText
                    visible: !header.model.search.isRunning
                    anchors.verticalCenter: parent.verticalCenter
                    objectName: "searchCount"
                    text: values.searchCount
                    color: Scheme.palette.neutral.step11
                    font.pixelSize: 13
                }
            }
        }

        Row {
            id: facts

            visible: header.model.headerFacts.isPresent
            anchors.bottom: parent.bottom
            spacing: 22

            Repeater {
                model: [{
                        "title": qsTr("Size"),
                        "value": header.model.headerFacts.sizeText
                    }, {
                        "title": qsTr("Files"),
                        "value": header.model.headerFacts.filesText
                    }]

                ExplorerHeaderFact {
                    required property var modelData

                    title: modelData.title
                    value: modelData.value
                }
            }

            // The space the scan did not count; it opens the folders the scan could not read.
            ExplorerHeaderFact {
                id: notScanned

                objectName: "notScannedFact"
                visible: values.showsNotScanned
                enabled: values.canOpenUnreadable
                title: qsTr("Not scanned")
                value: values.notScannedValue
                symbol: values.notScannedLocked ? "lock.fill" : ""
                help: qsTr("Used space the scan could not count: folders it could not read, and other volumes on the same disk. Files that share blocks (APFS clones) count in full, so this is an estimate. Sizes can differ from Finder's: they count space on disk, a hard-linked file once, and purgeable space apart.")
                onClicked: unreadable.open()

                Popup {
                    id: unreadable

                    objectName: "unreadablePopover"
                    y: notScanned.height + 8
                    x: notScanned.width - width
                    padding: 0

                    background: Rectangle {
                        radius: 12
                        color: Scheme.palette.neutral.step3
                        border.width: 1
                        border.color: Scheme.palette.neutral.step6
                    }

                    contentItem: UnreadableFoldersView {
                        values: values.unreadable
                        onGrantAccess: {
                            unreadable.close();
                            header.grantAccess();
                        }
                    }
                }
            }
        }
    }

    // Why the result is not the whole truth: a stopped scan, folders that changed during it, or a
    // disk that is gone.
    ExplorerBannerView {
        width: parent.width
        banner: header.model.banner
        message: values.bannerMessage
        disconnected: values.disconnected
        canScan: header.model.treeState !== "scanning"
        onScanAgain: header.model.scope.scanAgain()
    }
}
