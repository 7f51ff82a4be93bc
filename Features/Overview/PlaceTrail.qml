pragma ComponentBehavior: Bound

import Kelvarin.Overview
import QtQuick
import QtQuick.Controls
import Kelvarin.HUD

// The folders above a place, each a way back up: the last two by name, any earlier ones in a
// "Folders above" menu. Escape goes up one level.
Row {
    id: root

    property var trail: []
    property bool escapes: true

    signal go(int district)

    readonly property int count: trail.length
    readonly property var shown: count >= 3 ? trail.slice(count - 2) : trail

    objectName: "placeTrail"
    spacing: 4

    Item {
        objectName: "foldersAbove"
        visible: root.count >= 3
        width: 20
        height: 16
        anchors.verticalCenter: parent.verticalCenter
        Accessible.role: Accessible.ButtonMenu
        Accessible.name: qsTr("Folders above")

        Symbol {
            anchors.centerIn: parent
            name: "ellipsis"
            size: 13
            color: Scheme.palette.accent.step11
        }

        TapHandler {
            onTapped: above.open()
        }

        Menu {
            id: above

            y: parent.height

            Instantiator {
                model: root.count >= 3 ? root.trail.slice(0, root.count - 2) : []
                onObjectAdded: (index, object) => above.insertItem(index, object)
                onObjectRemoved: (index, object) => above.removeItem(object)

                MenuItem {
                    id: entry

                    required property var modelData

                    text: entry.modelData.name
                    onTriggered: root.go(entry.modelData.id)
                }
            }
        }
    }

    Symbol {
        visible: root.count >= 3
        anchors.verticalCenter: parent.verticalCenter
        name: "chevron.right"
        size: 8
        color: Scheme.palette.neutral.step11
        Accessible.ignored: true
    }

    Repeater {
        model: root.shown

        Row {
            id: crumb

            required property var modelData
            required property int index

            spacing: 4
            anchors.verticalCenter: parent.verticalCenter

            Symbol {
                visible: crumb.index > 0
                anchors.verticalCenter: parent.verticalCenter
                name: "chevron.right"
                size: 8
                color: Scheme.palette.neutral.step11
                Accessible.ignored: true
            }

            Text {
                textFormat: Text.PlainText
                objectName: "crumb"
                text: crumb.modelData.name
                elide: Text.ElideRight
                width: Math.min(implicitWidth, 120)
                font: HUDType.callout
                color: Scheme.palette.accent.step11
                Accessible.role: Accessible.Button
                Accessible.name: text

                TapHandler {
                    onTapped: root.go(crumb.modelData.id)
                }
            }
        }
    }

    KeyClaim {
        layer: KeyClaim.SectionOverlay
        keys: KeyClaim.Escape
        enabled: root.escapes && root.visible && root.count > 0
        onEscapePressed: root.go(root.trail[root.count - 1].id)
    }
}
