pragma ComponentBehavior: Bound

import Kelvarin.Explorer
import Kelvarin.HUD
import QtQuick
import QtQuick.Controls

// The Explorer's island among the toolbar's: the kind, size, modified and sort menus, usable once
// the outline is ready, and the search field, which stays live in every state.
Row {
    id: toolbar

    required property ExplorerModel model
    readonly property bool ready: model.treeState === "ready"

    objectName: "explorerToolbar"
    height: 38
    spacing: 2

    ExplorerMenus {
        id: menus

        model: toolbar.model
    }

    IslandMenu {
        id: kindMenu

        objectName: "kindMenu"
        anchors.verticalCenter: parent.verticalCenter
        enabled: toolbar.ready
        symbol: "square.grid.2x2"
        label: qsTr("Kind")
        value: menus.kindValue
        isActive: menus.kindActive

        IslandMenuItem {
            objectName: "allKinds"
            menu: kindMenu
            text: qsTr("All kinds")
            onClicked: menus.chooseAllKinds()
        }
        IslandMenuItem {
            isDivider: true
        }
        Repeater {
            model: menus.kindEntries

            IslandMenuItem {
                required property int index
                required property var modelData

                objectName: "kindEntry"
                text: modelData.title
                symbol: modelData.symbol
                isChosen: modelData.isChecked
                onClicked: menus.toggleKind(index)
            }
        }
    }

    IslandMenu {
        id: sizeMenu

        objectName: "sizeMenu"
        anchors.verticalCenter: parent.verticalCenter
        enabled: toolbar.ready
        symbol: "chart.bar.fill"
        label: qsTr("Size on disk")
        value: menus.sizeValue
        isActive: menus.sizeActive

        Repeater {
            model: menus.sizeEntries

            IslandMenuItem {
                required property int index
                required property var modelData

                objectName: "sizeEntry"
                menu: sizeMenu
                text: modelData.title
                isChosen: modelData.isChecked
                onClicked: menus.chooseSize(index)
            }
        }
    }

    IslandMenu {
        id: modifiedMenu

        objectName: "modifiedMenu"
        anchors.verticalCenter: parent.verticalCenter
        enabled: toolbar.ready
        symbol: "clock"
        label: qsTr("Last modified")
        value: menus.modifiedValue
        isActive: menus.modifiedActive

        IslandMenuItem {
            isHeading: true
            text: qsTr("Modified")
        }
        Repeater {
            model: menus.modifiedEntries

            IslandMenuItem {
                required property int index
                required property var modelData

                objectName: "modifiedEntry"
                menu: modifiedMenu
                text: modelData.title
                isChosen: modelData.isChecked
                onClicked: menus.chooseModified(index)
            }
        }
    }

    IslandMenu {
        id: sortMenu

        objectName: "sortMenu"
        anchors.verticalCenter: parent.verticalCenter
        enabled: toolbar.ready
        symbol: "arrow.up.arrow.down"
        label: qsTr("Sort")
        value: menus.sortValue

        IslandMenuItem {
            isHeading: true
            text: qsTr("Sort by")
        }
        Repeater {
            model: menus.sortKeyEntries

            IslandMenuItem {
                required property int index
                required property var modelData

                objectName: "sortKeyEntry"
                menu: sortMenu
                text: modelData.title
                isChosen: modelData.isChecked
                onClicked: menus.chooseSortKey(index)
            }
        }
        IslandMenuItem {
            isDivider: true
        }
        IslandMenuItem {
            isHeading: true
            text: qsTr("Order")
        }
        Repeater {
            model: menus.sortDirectionEntries

            IslandMenuItem {
                required property int index
                required property var modelData

                objectName: "sortDirectionEntry"
                menu: sortMenu
                text: modelData.title
                isChosen: modelData.isChecked
                onClicked: menus.chooseAscending(index === 1)
            }
        }
    }

    // The search field: typed searches run after a pause, also while the gate shows.
    SearchIsland {
        id: search

        objectName: "explorerSearch"
        anchors.verticalCenter: parent.verticalCenter
        Component.onCompleted: text = toolbar.model.searchText
        onTextChanged: if (toolbar.model.searchText !== text)
            toolbar.model.searchText = text
    }

    Connections {
        target: toolbar.model

        function onSearchTextChanged() {
            if (search.text !== toolbar.model.searchText)
                search.text = toolbar.model.searchText;
        }
    }
}
