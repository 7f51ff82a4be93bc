pragma ComponentBehavior: Bound

import Kelvarin.Explorer
import Kelvarin.HUD
import Kelvarin.Settings
import QtQuick
import QtQuick.Controls

// The scope island where the disk island stands: the disk or folder the Explorer shows, with its
// disk's used-share ring; a click opens the choices (the startup disk, Home, other disks) and
// "Choose Folder…". Entering it asks for the mounted disks again, so a disk just plugged in is
// listed.
DiskIslandView {
    id: island

    required property ExplorerScopeModel scope

    function openMenu() {
        scopePopup.open();
    }

    objectName: "explorerScopeMenu"
    name: scope.title
    symbol: scope.symbol
    implicitHeight: 38
    Accessible.role: Accessible.ButtonMenu
    Accessible.name: qsTr("Look in")
    Accessible.description: scope.title
    onClicked: island.openMenu()

    Popup {
        id: scopePopup

        objectName: "scopeMenu"
        y: island.height + 6
        padding: 6

        background: Rectangle {
            radius: 10
            color: Scheme.palette.neutral.step3
            border.width: 1
            border.color: Scheme.palette.neutral.step6
        }

        contentItem: Column {
            Repeater {
                model: (island.scope.title, scopePopup.visible, island.scope.choiceEntries())

                IslandMenuItem {
                    required property int index
                    required property var modelData

                    objectName: "scopeEntry"
                    menu: scopePopup
                    text: modelData.title
                    symbol: modelData.symbol
                    isChosen: modelData.isCurrent
                    onClicked: island.scope.chooseEntry(index)
                }
            }
            IslandMenuItem {
                isDivider: true
            }
            IslandMenuItem {
                objectName: "chooseFolder"
                menu: scopePopup
                text: qsTr("Choose Folder…")
                onClicked: chooser.choose()
            }
        }
    }

    // Folders only, starting in Home; the chosen path comes back as local bytes and is checked
    // before it is shown.
    FolderChooser {
        id: chooser

        acceptLabel: qsTr("Choose")
        startFolder: island.scope.homeURL
        onChosen: folders => {
            if (folders.length > 0)
                island.scope.chooseFolderURL(folders[0]);
        }
    }

    ChosenFolderAlert {
        message: island.scope.chosenFolderRefusal
        onDismissed: island.scope.clearChosenFolderRefusal()
    }
}
