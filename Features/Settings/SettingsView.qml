pragma ComponentBehavior: Bound

import Kelvarin.Settings
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kelvarin.HUD

// The Settings window's content: the searchable pane list beside the selected pane.
Rectangle {
    id: view

    property SettingsModel model: SettingsModel {
    }
    property string query: ""
    // Tests hand the folder lists a chooser of their own.
    property QtObject chooser: null
    // The General pane's updater and crash reporter; the window hands over the application's.
    property QtObject updater: null
    property QtObject crashReporter: null
    // Folders the last scan of the startup disk could not read; -1 before a scan.
    property int unreadFolders: -1

    // The window's frame: never narrower or lower than these, ideally the larger pair.
    readonly property int minimumWidth: 780
    readonly property int minimumHeight: 560
    readonly property int idealWidth: 840
    readonly property int idealHeight: 620

    readonly property var listed: view.model.panesMatching(view.query)

    color: Theme.palette.neutral.step1
    // The controls take the kit's colours in both schemes, not the Basic style's light ones.
    palette: Theme.dark ? darkControls : lightControls
    ControlPalette {
        id: lightControls
        ramps: Theme.lightPalette
    }
    ControlPalette {
        id: darkControls
        ramps: Theme.darkPalette
    }
    onQueryChanged: view.model.followQuery(view.query)

    // Escape and Ctrl+W close the window; an open confirmation takes Escape first.
    Shortcut {
        sequences: [StandardKey.Close, "Escape"]
        context: Qt.WindowShortcut
        onActivated: view.Window.window.close()
    }

    RowLayout {
        anchors.fill: parent
        spacing: 0

        Rectangle {
            objectName: "sidebar"
            color: Theme.palette.neutral.step2
            Layout.fillHeight: true
            Layout.minimumWidth: 220
            Layout.preferredWidth: 250
            Layout.maximumWidth: 320

            ColumnLayout {
                anchors.fill: parent
                anchors.margins: 10
                spacing: 8

                TextField {
                    objectName: "searchField"
                    placeholderText: qsTr("Search")
                    text: view.query
                    Layout.fillWidth: true
                    onTextChanged: view.query = text
                }

                ListView {
                    objectName: "paneList"
                    model: view.listed
                    spacing: 2
                    interactive: false
                    Layout.fillWidth: true
                    Layout.fillHeight: true

                    delegate: ItemDelegate {
                        id: paneRow
                        required property string modelData
                        objectName: "paneRow_" + modelData
                        width: ListView.view.width
                        topPadding: 2 + 4
                        bottomPadding: 2 + 4
                        highlighted: view.model.pane === modelData
                        onClicked: view.model.pane = modelData
                        contentItem: RowLayout {
                            spacing: 8
                            SettingsTile {
                                symbol: view.model.symbolOf(paneRow.modelData)
                                tintName: view.model.tintOf(paneRow.modelData)
                                side: 22
                            }
                            Text {
                                textFormat: Text.PlainText
                                text: view.model.titleOf(paneRow.modelData)
                                color: Theme.palette.neutral.step12
                                font.pixelSize: 13
                                Layout.fillWidth: true
                            }
                        }
                        background: Rectangle {
                            radius: 6
                            color: paneRow.highlighted ? Theme.palette.accent.step5 : "transparent"
                        }
                    }
                }
            }
        }

        Rectangle {
            color: Theme.palette.neutral.step5
            width: 1
            Layout.fillHeight: true
        }

        // Each selection builds the pane anew, so its confirmations and answers start fresh. A
        // repeater of the selected pane, not a loader, so the panes stay bound to this file.
        Item {
            id: detail
            objectName: "paneDetail"
            Layout.fillWidth: true
            Layout.fillHeight: true

            Repeater {
                model: view.model.pane === "general" ? 1 : 0
                GeneralPane {
                    objectName: "generalPane"
                    anchors.fill: parent
                    model: view.model
                    updater: view.updater
                    crashReporter: view.crashReporter
                }
            }
            Repeater {
                model: view.model.pane === "scanning" ? 1 : 0
                ScanningPane {
                    objectName: "scanningPane"
                    anchors.fill: parent
                    model: view.model
                    chooser: view.chooser
                }
            }
            Repeater {
                model: view.model.pane === "history" ? 1 : 0
                HistoryPane {
                    objectName: "historyPane"
                    anchors.fill: parent
                    model: view.model
                }
            }
            Repeater {
                model: view.model.pane === "access" ? 1 : 0
                AccessPane {
                    objectName: "accessPane"
                    anchors.fill: parent
                    model: view.model
                    unreadFolders: view.unreadFolders
                }
            }
            Repeater {
                model: view.model.pane === "developer" ? 1 : 0
                DeveloperPane {
                    objectName: "developerPane"
                    anchors.fill: parent
                    model: view.model
                    chooser: view.chooser
                }
            }
        }
    }
}
