pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Qt5Compat.GraphicalEffects
import Kelvarin.HUD
import Kelvarin.Shell

// The narrow dark column of sections, Ctrl+1…9 in rail order, the update pill while an update is
// on offer, and Settings at the bottom.
Item {
    id: rail
    objectName: "navigationRail"

    property var navigator: null
    property bool hasOffer: false
    property string offerVersion
    property bool offerIsDownloaded: false
    readonly property var sections: navigator ? navigator.sections : []
    signal openSettings
    signal checkForUpdates

    width: 72
    Accessible.role: Accessible.Pane
    Accessible.name: qsTr("Sections")

    function select(section) {
        if (navigator && navigator.selection !== section)
            navigator.selection = section;
    }

    // Backdrop: solid on its leading part, fading out towards the content and in and out over
    // the top and bottom 6 % of its height.
    Item {
        objectName: "railBackdrop"
        x: -8
        width: 104
        height: parent.height
        Accessible.ignored: true
        layer.enabled: true
        layer.effect: OpacityMask {
            maskSource: Rectangle {
                width: 104
                height: rail.height
                gradient: Gradient {
                    GradientStop {
                        position: 0
                        color: "transparent"
                    }
                    GradientStop {
                        position: 0.06
                        color: "black"
                    }
                    GradientStop {
                        position: 0.94
                        color: "black"
                    }
                    GradientStop {
                        position: 1
                        color: "transparent"
                    }
                }
            }
        }
        // Both layers fade out towards the content the same way.
        Item {
            anchors.fill: parent
            layer.enabled: !Theme.increasedContrast
            layer.effect: OpacityMask {
                maskSource: Rectangle {
                    width: 104
                    height: rail.height
                    gradient: Gradient {
                        orientation: Gradient.Horizontal
                        GradientStop {
                            position: 0
                            color: "black"
                        }
                        GradientStop {
                            position: 0.62
                            color: "black"
                        }
                        GradientStop {
                            position: 1
                            color: "transparent"
                        }
                    }
                }
            }
            UltraThinMaterial {
                objectName: "railMaterial"
                anchors.fill: parent
            }
            Rectangle {
                objectName: "railNeutral"
                anchors.fill: parent
                color: Theme.darkPalette.neutral.faded(1, Theme.reduceTransparency ? 1 : 0.62)
            }
        }
    }

    Column {
        id: items
        y: 12
        spacing: 4
        Repeater {
            model: rail.sections
            RailItem {
                id: railItem
                required property string modelData
                required property int index
                objectName: "railItem_" + modelData
                target: modelData
                title: rail.navigator ? rail.navigator.title(modelData) : ""
                isSelected: rail.navigator ? rail.navigator.selection === modelData : false
                tooltip: ShellTexts.railTooltip(title, index + 1)
                onActivated: rail.select(modelData)

                Shortcut {
                    sequence: "Ctrl+" + (railItem.index + 1)
                    context: Qt.WindowShortcut
                    // Not while the first-run screen covers the rail.
                    enabled: rail.visible
                    onActivated: rail.select(railItem.modelData)
                }
            }
        }
    }

    Column {
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 14
        spacing: 4
        RailUpdatePill {
            visible: rail.hasOffer
            version: rail.offerVersion
            isDownloaded: rail.offerIsDownloaded
            onActivated: rail.checkForUpdates()
        }
        RailItem {
            objectName: "railItem_settings"
            target: "settings"
            title: qsTr("Settings")
            tooltip: ShellTexts.settingsTooltip()
            onActivated: rail.openSettings()
        }
    }
}
