pragma ComponentBehavior: Bound

import Kelvarin.Overview
import QtQuick
import QtQuick.Controls
import Kelvarin.HUD

// List mode: the focused place as a plain list, its trail, header and facts first, then its items
// under "Inside", then whatever `extra` adds. Nothing without a place.
Item {
    id: root

    required property var place
    property Component extra: null

    signal go(int district)
    signal open(double node)

    readonly property bool isPresent: place.isPresent ?? false

    objectName: "overviewList"

    Flickable {
        id: flick

        anchors.fill: parent
        visible: root.isPresent
        topMargin: 52
        contentWidth: width
        contentHeight: body.implicitHeight + 24
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {
        }

        Column {
            id: body

            x: 28
            width: Math.min(720, flick.width - 56)
            spacing: 14

            Column {
                objectName: "listHeader"
                width: parent.width
                spacing: 10

                PlaceTrail {
                    visible: (root.place.trail ?? []).length > 0
                    trail: root.place.trail ?? []
                    escapes: root.visible
                    onGo: district => root.go(district)
                }

                Row {
                    spacing: 10

                    PlaceIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        side: 36
                        appIcon: root.place.appIcon ?? ""
                        categoryKey: root.place.categoryKey ?? "other"
                        symbol: root.place.categorySymbol ?? "folder.fill"
                    }

                    Text {
                        objectName: "listTitle"
                        anchors.verticalCenter: parent.verticalCenter
                        width: Math.min(implicitWidth, body.width - 50)
                        text: root.place.title ?? ""
                        elide: Text.ElideMiddle
                        font: HUDType.system(22, Font.DemiBold)
                        color: Scheme.palette.neutral.step12
                    }
                }

                PlaceFacts {
                    place: root.place
                }
            }

            Column {
                objectName: "insideSection"
                width: parent.width
                spacing: 2

                Text {
                    text: qsTr("Inside")
                    font: HUDType.system(13, Font.DemiBold)
                    color: Scheme.palette.neutral.step11
                    bottomPadding: 4
                }

                Repeater {
                    model: root.place.items ?? []

                    PlaceItemRow {
                        required property var modelData

                        width: body.width
                        item: modelData
                        onOpenNode: node => root.open(node)
                    }
                }
            }

            Loader {
                width: parent.width
                active: root.extra !== null
                sourceComponent: root.extra
            }
        }
    }
}
