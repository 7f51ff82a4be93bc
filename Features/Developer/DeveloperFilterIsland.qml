pragma ComponentBehavior: Bound

import QtQuick
import Kelvarin.HUD
import Kelvarin.Developer

// The section's filters among the toolbar's islands: which status class to show, how long ago
// entries last changed, which project and which use. Usable only while a report with tools
// exists; the project and usage menus only when the report has projects. They still show their
// values while disabled.
IslandBackground {
    id: island

    required property DeveloperSection section

    objectName: "developerFilterIsland"

    Row {
        x: 4
        height: 38
        spacing: 2

        IslandChoice {
            objectName: "statusChoice"
            anchors.verticalCenter: parent.verticalCenter
            enabled: island.section.controlsEnabled
            Accessible.name: qsTr("Show")
            options: island.section.statusOptions
            value: island.section.filter
            onChosen: value => island.section.setFilter(value)
        }

        Item {
            width: 9
            height: 16
            anchors.verticalCenter: parent.verticalCenter

            Rectangle {
                anchors.centerIn: parent
                width: 1
                height: 16
                color: Scheme.palette.neutral.step6
            }
        }

        IslandMenu {
            id: ageMenu

            objectName: "ageMenu"
            anchors.verticalCenter: parent.verticalCenter
            enabled: island.section.controlsEnabled
            symbol: "clock"
            label: qsTr("Last changed")
            value: island.section.ageValue
            isActive: island.section.ageActive

            IslandMenuItem {
                text: qsTr("Last changed")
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
            id: projectMenu

            objectName: "projectMenu"
            anchors.verticalCenter: parent.verticalCenter
            enabled: island.section.projectMenusEnabled
            symbol: "folder"
            label: qsTr("Project")
            value: island.section.projectTitle
            isActive: island.section.projectActive

            IslandMenuItem {
                text: qsTr("Project")
                isHeading: true
            }
            Repeater {
                model: island.section.projectOptions
                IslandMenuItem {
                    required property var modelData
                    menu: projectMenu
                    text: modelData.title
                    isChosen: modelData.chosen
                    onClicked: island.section.chooseProject(modelData.index)
                }
            }
        }

        IslandMenu {
            id: usageMenu

            objectName: "usageMenu"
            anchors.verticalCenter: parent.verticalCenter
            enabled: island.section.projectMenusEnabled
            symbol: "waveform.path.ecg"
            label: qsTr("Usage")
            value: island.section.usageValue
            isActive: island.section.usageActive

            IslandMenuItem {
                text: qsTr("Usage")
                isHeading: true
            }
            Repeater {
                model: island.section.usageOptions
                IslandMenuItem {
                    required property var modelData
                    menu: usageMenu
                    text: modelData.title
                    isChosen: modelData.chosen
                    onClicked: island.section.setUsage(modelData.value)
                }
            }
        }
    }
}
