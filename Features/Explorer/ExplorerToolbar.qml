pragma ComponentBehavior: Bound

import Kelvarin.Explorer
import Kelvarin.HUD
import Kelvarin.Settings
import QtQuick
import QtQuick.Controls

// The Explorer's islands among the toolbar's: where it looks (the startup disk, Home, other disks
// or a chosen folder), the order, the search field (always live) and a scan of the scope.
Row {
    id: toolbar

    required property ExplorerModel model
    readonly property bool ready: model.treeState === "ready"

    objectName: "explorerToolbar"
    spacing: 8

    IslandBackground {
        width: menus.width + 8
        height: 38

        Row {
            id: menus

            x: 4
            height: 38
            spacing: 2

            IslandMenu {
                id: scopeMenu

                objectName: "scopeMenu"
                anchors.verticalCenter: parent.verticalCenter
                symbol: toolbar.model.scope.symbol
                label: qsTr("Look in")
                value: toolbar.model.scope.title

                Repeater {
                    model: (toolbar.model.scope.title, scopeMenu.isOpen, toolbar.model.scope.choiceEntries())

                    IslandMenuItem {
                        required property int index
                        required property var modelData

                        menu: scopeMenu
                        text: modelData.title
                        isChosen: modelData.isCurrent
                        onClicked: toolbar.model.scope.chooseEntry(index)
                    }
                }
                IslandMenuItem {
                    isDivider: true
                }
                IslandMenuItem {
                    objectName: "chooseFolder"
                    menu: scopeMenu
                    text: qsTr("Choose Folder…")
                    onClicked: chooser.choose()
                }
            }

            IslandMenu {
                id: orderMenu

                objectName: "orderMenu"
                anchors.verticalCenter: parent.verticalCenter
                enabled: toolbar.ready
                symbol: "arrow.up.arrow.down"
                label: qsTr("Sort")
                value: {
                    const titles = {
                        "size": qsTr("Size"),
                        "name": qsTr("Name"),
                        "modified": qsTr("Modified"),
                        "files": qsTr("Files")
                    };
                    return titles[toolbar.model.orderKey];
                }

                Repeater {
                    model: [{
                            "key": "size",
                            "title": qsTr("Size")
                        }, {
                            "key": "name",
                            "title": qsTr("Name")
                        }, {
                            "key": "modified",
                            "title": qsTr("Modified")
                        }, {
                            "key": "files",
                            "title": qsTr("Files")
                        }]

                    IslandMenuItem {
                        required property var modelData

                        menu: orderMenu
                        text: modelData.title
                        isChosen: toolbar.model.orderKey === modelData.key
                        onClicked: toolbar.model.orderKey = modelData.key
                    }
                }
                IslandMenuItem {
                    isDivider: true
                }
                IslandMenuItem {
                    menu: orderMenu
                    text: qsTr("Ascending")
                    isChosen: toolbar.model.orderAscending
                    onClicked: toolbar.model.orderAscending = true
                }
                IslandMenuItem {
                    menu: orderMenu
                    text: qsTr("Descending")
                    isChosen: !toolbar.model.orderAscending
                    onClicked: toolbar.model.orderAscending = false
                }
            }
        }
    }

    IslandBackground {
        width: 250
        height: 38

        Row {
            x: 12
            anchors.verticalCenter: parent.verticalCenter
            spacing: 6

            Symbol {
                anchors.verticalCenter: parent.verticalCenter
                name: "magnifyingglass"
                size: 12
                color: Scheme.palette.signal.step11
            }

            TextField {
                objectName: "explorerSearch"
                width: 200
                anchors.verticalCenter: parent.verticalCenter
                background: null
                font.pixelSize: 13
                color: Scheme.palette.neutral.step12
                placeholderText: qsTr("Search names and paths")
                placeholderTextColor: Scheme.palette.neutral.step11
                Accessible.name: qsTr("Search names and paths")
                text: toolbar.model.searchText
                onTextEdited: toolbar.model.searchText = text
            }
        }
    }

    IslandBackground {
        width: 38
        height: 38

        RoundSymbolButton {
            objectName: "explorerScan"
            anchors.centerIn: parent
            symbol: "arrow.clockwise"
            help: qsTr("Scan again")
            enabled: toolbar.model.treeState !== "scanning"
            onActivated: toolbar.model.scope.scanAgain()
        }
    }

    FolderChooser {
        id: chooser

        acceptLabel: qsTr("Choose")
        startFolder: toolbar.model.scope.homeURL
        onChosen: folders => {
            if (folders.length > 0)
                toolbar.model.scope.chooseFolderURL(folders[0]);
        }
    }
}
