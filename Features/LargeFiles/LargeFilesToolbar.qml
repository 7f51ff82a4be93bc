pragma ComponentBehavior: Bound

import Kelvarin.HUD
import Kelvarin.LargeFiles
import Kelvarin.Resources
import Kelvarin.Settings
import QtQuick

// The section's filter island among the toolbar's islands: the size, age and place menus, usable
// only while a report of the shown scan exists.
IslandBackground {
    id: island

    required property LargeFilesSection section

    objectName: "largeFilesToolbar"

    Row {
        x: 4
        height: 38
        spacing: 2

        IslandMenu {
            id: sizeMenu

            objectName: "sizeMenu"
            anchors.verticalCenter: parent.verticalCenter
            enabled: island.section.menusEnabled
            symbol: "chart.bar.fill"
            label: qsTr("Size on disk")
            value: (ByteUnitsStore.binary, island.section.sizeValue)
            isActive: island.section.sizeActive

            IslandMenuItem {
                text: qsTr("At least")
                isHeading: true
            }
            Repeater {
                model: (ByteUnitsStore.binary, island.section.thresholdOptions)
                IslandMenuItem {
                    required property var modelData
                    menu: sizeMenu
                    text: modelData.title
                    isChosen: modelData.chosen
                    onClicked: island.section.setThreshold(modelData.value)
                }
            }
            IslandMenuItem {
                objectName: "customSize"
                menu: sizeMenu
                text: qsTr("Custom Size…")
                onClicked: island.section.editCustomThreshold()
            }
            IslandMenuItem {
                isDivider: true
            }
            IslandMenuItem {
                text: qsTr("At most")
                isHeading: true
            }
            Repeater {
                model: (ByteUnitsStore.binary, island.section.maximumOptions)
                IslandMenuItem {
                    required property var modelData
                    menu: sizeMenu
                    text: modelData.title
                    isChosen: modelData.chosen
                    onClicked: island.section.setMaximum(modelData.value)
                }
            }
        }

        IslandMenu {
            id: ageMenu

            objectName: "ageMenu"
            anchors.verticalCenter: parent.verticalCenter
            enabled: island.section.menusEnabled
            symbol: "clock"
            label: qsTr("Age")
            value: island.section.ageValue
            isActive: island.section.ageActive

            IslandMenuItem {
                text: qsTr("By")
                isHeading: true
            }
            Repeater {
                model: island.section.basisOptions
                IslandMenuItem {
                    required property var modelData
                    menu: ageMenu
                    text: modelData.title
                    isChosen: modelData.chosen
                    onClicked: island.section.setBasis(modelData.value)
                }
            }
            IslandMenuItem {
                isDivider: true
            }
            IslandMenuItem {
                text: qsTr("Age")
                isHeading: true
            }
            Repeater {
                model: island.section.ageOptions
                IslandMenuItem {
                    required property var modelData
                    menu: ageMenu
                    text: modelData.title
                    isChosen: modelData.chosen
                    onClicked: island.section.setAge(modelData.value)
                }
            }
        }

        IslandMenu {
            id: placeMenu

            objectName: "placeMenu"
            anchors.verticalCenter: parent.verticalCenter
            enabled: island.section.menusEnabled
            symbol: "folder"
            label: qsTr("Where to look")
            value: island.section.placeValue
            isActive: island.section.placeActive

            IslandMenuItem {
                text: qsTr("Where")
                isHeading: true
            }
            Repeater {
                model: island.section.scopeOptions
                IslandMenuItem {
                    required property var modelData
                    menu: placeMenu
                    text: modelData.title
                    isChosen: modelData.chosen
                    onClicked: island.section.setScope(modelData.value)
                }
            }
            IslandMenuItem {
                objectName: "chooseFolder"
                menu: placeMenu
                text: qsTr("Choose Folder…")
                onClicked: {
                    chooser.excluding = false;
                    chooser.choose();
                }
            }
            IslandMenuItem {
                isDivider: true
            }
            IslandMenuItem {
                objectName: "excludeFolder"
                menu: placeMenu
                text: qsTr("Exclude a Folder…")
                onClicked: {
                    chooser.excluding = true;
                    chooser.choose();
                }
            }
            Repeater {
                model: island.section.excludedOptions
                IslandMenuItem {
                    required property var modelData
                    menu: placeMenu
                    text: modelData.title
                    onClicked: island.section.showAgain(modelData.key)
                }
            }
        }
    }

    FolderChooser {
        id: chooser

        property bool excluding: false

        startFolder: island.section.folderPickerStartUrl()
        acceptLabel: excluding ? qsTr("Exclude") : qsTr("Choose")
        onChosen: folders => {
            if (folders.length === 0)
                return;
            // Both check the folder before it is used; a refusal shows below.
            if (excluding)
                island.section.model.excludeChosenFolder(folders[0]);
            else
                island.section.useFolder(folders[0]);
        }
    }

    ChosenFolderAlert {
        message: island.section.model ? island.section.model.chosenFolderRefusal : ""
        onDismissed: island.section.model.clearChosenFolderRefusal()
    }
}
