pragma ComponentBehavior: Bound

import Kelvarin.Explorer
import Kelvarin.HUD
import Kelvarin.Settings
import QtQuick
import QtQuick.Controls
import QtQuick.Shapes

// The scope island where the disk island stands: the disk or folder the Explorer shows, with its
// disk's used-share ring; a click opens the choices (the startup disk, Home, other disks) and
// "Choose Folder…". Entering it asks for the mounted disks again, so a disk just plugged in is
// listed.
IslandBackground {
    id: island

    required property ExplorerScopeModel scope
    property real usedShare: 0
    property bool isDisconnected: false
    readonly property var palette: Theme.darkPalette

    // The pointer entered: the owner reads the mounted volumes again.
    signal entered

    function openMenu() {
        scopePopup.open();
    }

    objectName: "explorerScopeMenu"
    implicitWidth: row.implicitWidth + 4 + 14
    implicitHeight: 38
    Accessible.role: Accessible.ButtonMenu
    Accessible.name: qsTr("Look in")
    Accessible.description: scope.title

    Row {
        id: row

        x: 4
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8

        Item {
            width: 30
            height: 30

            Shape {
                anchors.fill: parent

                ShapePath {
                    strokeWidth: island.isDisconnected ? 1.6 : 2.4
                    strokeStyle: island.isDisconnected ? ShapePath.DashLine : ShapePath.SolidLine
                    dashPattern: [3 / 1.6, 2.6 / 1.6]
                    fillColor: "transparent"
                    strokeColor: island.isDisconnected ? island.palette.neutral.step11 : island.palette.neutral.faded(12, 0.12)

                    PathAngleArc {
                        centerX: 15
                        centerY: 15
                        radiusX: 13.8
                        radiusY: 13.8
                        startAngle: 0
                        sweepAngle: 360
                    }
                }
                ShapePath {
                    strokeWidth: !island.isDisconnected && island.usedShare > 0 ? 2.4 : 0
                    capStyle: ShapePath.RoundCap
                    fillColor: "transparent"
                    strokeColor: island.palette.signal.step9

                    PathAngleArc {
                        centerX: 15
                        centerY: 15
                        radiusX: 13.8
                        radiusY: 13.8
                        startAngle: -90
                        sweepAngle: 360 * island.usedShare
                    }
                }
            }

            Symbol {
                anchors.centerIn: parent
                name: island.scope.symbol
                size: 10
                color: island.isDisconnected ? island.palette.neutral.step11 : island.palette.neutral.step12
            }
        }

        Text {
            objectName: "scopeName"
            anchors.verticalCenter: parent.verticalCenter
            text: island.scope.title
            font.pixelSize: 13
            font.weight: Font.Medium
            color: island.palette.neutral.step12
        }
    }

    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onEntered: island.entered()
        onClicked: island.openMenu()
    }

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

    // Folders only, starting in Home; the chosen path comes back as local bytes.
    FolderChooser {
        id: chooser

        acceptLabel: qsTr("Choose")
        startFolder: island.scope.homeURL
        onChosen: folders => {
            if (folders.length > 0)
                island.scope.chooseFolderURL(folders[0]);
        }
    }
}
