pragma ComponentBehavior: Bound

import Kelvarin.HUD
import Kelvarin.LargeFiles
import QtQuick
import QtQuick.Controls

// The listed files, largest first: a lazy list with a divider after each row, a context menu and
// the selection bar floating over its bottom edge. Space previews the selected row.
Item {
    id: root

    required property LargeFilesModel largeFiles
    // Asks the section to preview the file at a row.
    signal previewRequested(int row)

    property date now: new Date()

    objectName: "largeFilesList"

    Rectangle {
        anchors.fill: parent
        radius: 16
        color: Scheme.palette.neutral.step2
    }

    ListView {
        id: list

        objectName: "largeFilesListView"
        anchors.fill: parent
        clip: true
        focus: true
        model: root.largeFiles.rows
        bottomMargin: 80
        boundsBehavior: Flickable.StopAtBounds
        // Space is the list's only key: the view's own current row, which no click moves, would
        // take the arrows back to the first row.
        keyNavigationEnabled: false
        ScrollBar.vertical: ScrollBar {
            policy: ScrollBar.AsNeeded
        }

        // A fixed height, so the view knows each row's size before laying it out and makes only
        // the rows it shows.
        delegate: Column {
            id: entry

            required property int index
            required property var model

            width: ListView.view.width
            height: 61

            LargeFileRow {
                width: parent.width
                index: entry.index
                name: entry.model.name
                path: entry.model.path
                place: entry.model.place
                symbol: entry.model.symbol
                tint: entry.model.tint
                status: entry.model.status
                statusDetail: entry.model.statusDetail
                allocated: entry.model.allocated
                modified: entry.model.modified
                lastOpened: entry.model.lastOpened
                mayFreeLess: entry.model.mayFreeLess
                checked: entry.model.checked
                previewable: entry.model.previewable
                kind: entry.model.kind
                pathHex: entry.model.pathHex
                isPackage: entry.model.isPackage
                hasNode: entry.model.hasNode
                largest: root.largeFiles.largest
                now: root.now
                byLastOpened: root.largeFiles.byLastOpened
                isSelected: root.largeFiles.selectedRow === entry.index
                onToggled: checked => root.largeFiles.setRowChecked(entry.index, checked)
                onSelected: {
                    root.largeFiles.selectRow(entry.index);
                    list.forceActiveFocus();
                }
                onMenuRequested: (x, y) => {
                    menu.fileKey = entry.model.pathHex;
                    menu.previewable = entry.model.previewable;
                    menu.popup();
                }
            }

            Rectangle {
                width: parent.width
                height: 1
                color: Scheme.palette.neutral.step3
            }
        }

        Keys.onSpacePressed: event => {
            if (root.largeFiles.selectedRow < 0) {
                event.accepted = false;
                return;
            }
            root.previewRequested(root.largeFiles.selectedRow);
        }
    }

    Menu {
        id: menu

        // The file the menu opened on: rows shift while it is open, so each action finds its row
        // again when chosen.
        property string fileKey
        property bool previewable: false

        MenuItem {
            text: qsTr("Quick Look")
            enabled: menu.previewable
            onTriggered: {
                const row = root.largeFiles.rowOfFile(menu.fileKey);
                if (row >= 0)
                    root.previewRequested(row);
            }
        }
        MenuItem {
            text: qsTr("Show in Finder")
            onTriggered: root.largeFiles.revealRow(root.largeFiles.rowOfFile(menu.fileKey))
        }
        MenuSeparator {
        }
        MenuItem {
            text: qsTr("Don't Show Files in %1").arg(root.largeFiles.folderNameOfRow(root.largeFiles.rowOfFile(menu.fileKey)))
            onTriggered: root.largeFiles.excludeFolderOfRow(root.largeFiles.rowOfFile(menu.fileKey))
        }
    }

    LargeFilesSelectionBar {
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 16
        model: root.largeFiles
    }
}
